/*
 * The wizard's window: five step buttons, a progress bar, instructions and some keyboard switches.
 * A button click is routed to one of the doStep methods; updateProgress records the step reached
 * and opens the buttons up to the next one. The MidiInputHandler made by ensureHandler reports
 * back through setHeading and setPartialProgress2. Several switches are process-wide variables
 * that outlive a wizard, so the constructor sets most of them anew, and the destructor sends units
 * out of upgrade mode.
 */
namespace orvik
{

bool bForAnyOrvik = false;
bool bResetTitle = true;
// While true, userTriedToCloseWindow ignores the request to close; protectUI sets it together with
// the buttons.
bool protectUiQ = false;
// Counts wizard runs that reached the last step while bAuto was on; getWindowName shows it in
// serial mode.
int _num_UpgradeSuccess = 0;

namespace
{
    const juce::String upgradeMarker { "Orvik firmware upgrade" };
    const juce::String makerSite { "www.orvik.example" };
    const juce::String leaveQuestion { "It looks like some of your units are already in firmware upgrade mode. \n Do you want to let them leave firmware upgrade mode?" };
    const juce::String notUpgradable { "This device may be not able to be upgraded by this software." };
    const juce::String onlyOne { "Connect ONLY the device you want to update." };

    bool recursionCheck = false;

    bool matchesTestPattern (const juce::String& name)   { return name.matchesWildcard ("ORVIK*Midi*", true); }

    /** Runs network work on a thread of its own while the message loop keeps running, so the
        window keeps repainting however long the server takes to answer or to time out. */
    juce::Result whileWaiting (std::function<juce::Result()> work)
    {
        // result is a plain field: the worker writes it before it sets finished, and the waiting
        // side reads it only after seeing finished, which is what orders the two.
        struct Shared
        {
            std::atomic<bool> finished { false };
            juce::Result result { juce::Result::ok() };
        };

        auto shared = std::make_shared<Shared>();
        // work is captured by reference, which holds because the thread is joined before this
        // function returns.
        std::thread worker ([shared, &work]
        {
            shared->result = work();
            shared->finished = true;
        });

        // Completion is noticed at the next look, so a short job can take up to one pause of 32 ms
        // longer.
        while (! shared->finished)
            sleep_ms (32);

        // Needed even though the work is done: destroying a std::thread that is still joinable
        // ends the program.
        worker.join();
        return shared->result;
    }

    juce::Result downloadWhileWaiting (const juce::URL& url, const juce::File& target)
    {
        return whileWaiting ([&url, &target] { return Network::downloadToFile (url, target); });
    }
}

//==============================================================================
juce::String UpgradeHelpers::buttonNameForStep (int index, bool online)
{
    switch (index)
    {
        case 0: return "Start";
        case 1: return "Enter";
        case 2: return "Activate";
        case 3: return online ? "Select Version" : "Load File";
        case 4: return "Upgrade";
        default: return "Invalid Step";
    }
}

// Four of the steps take the caption from buttonNameForStep, so text and button agree. The fourth
// spells its captions out, so renaming that button means changing both places.
juce::String UpgradeHelpers::descriptionForStep (int index, bool online)
{
    const auto button = buttonNameForStep (index, online);

    switch (index)
    {
        case 0: return "Please connect your Orvik device and click \"" + button + "\" button to create the connection.";
        case 1: return "Click \"" + button + "\" button to enter into \"Firmware upgrade mode\".";
        case 2: return "Click \"" + button + "\" button to activate the \"Firmware upgrade mode\".";
        case 3: return online ? juce::String ("Click \"Select Version\", the process will automatically \nsearch for the most up to date firmware for your device \nat our server.")
                              : "Download the latest firmware on \"" + makerSite + "\", then click the \"Load File\" button to browse the firmware file.";
        case 4: return "Click \"" + button + "\" to start the file upload process.";
        default: return {};
    }
}

//==============================================================================
FirmwareUpgradeComponent::FirmwareUpgradeComponent (int p, bool isOnline)
    : online (isOnline), onlineDefault (isOnline), product (p), pid (p), pidAtOpen (p), pidBefore (p)
{
    tooltips = std::make_unique<juce::TooltipWindow> (this, 700);
    tooltips->setMillisecondsBeforeTipAppears (0);

    g_forTargetDeviceQ = specialPidQ (pid) ? 1 : 0;
    blhostQ = blhostP (pid);

    // Products for which blhostP holds run in automatic mode from the start, and
    // userTriedToCloseWindow ignores close requests while that is on.
    if (blhostQ)
        ::bAuto = true;

    g_blhost = defaultBlhostPath;
    // These switches keep their values between wizards, so a new one must set them itself. bSerial
    // is not among them and keeps its last state.
    bTest_fwug = false;
    bEsc = false;
    _num_UpgradeSuccess = 0;
    bForAnyOrvik = true;
    bResetTitle = true;

    if (online)
        catalogue = juce::ValueTree ("firmwares");

    headingLabel.setText ("Upgrade Progress", juce::dontSendNotification);
    headingLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (headingLabel);
    progressBar.setPercentageDisplay (true);
    progressBar.setColour (juce::ProgressBar::foregroundColourId, juce::Colours::skyblue);
    addAndMakeVisible (progressBar);

    for (int i = 0; i < UpgradeHelpers::numSteps; ++i)
    {
        const auto title = "Step " + juce::String (i + 1);
        titles[(size_t) i] = std::make_unique<juce::Label> (juce::String(), title);
        titles[(size_t) i]->setJustificationType (juce::Justification::centred);
        captions[(size_t) i] = std::make_unique<juce::Label> (juce::String(), title + ":");
        captions[(size_t) i]->setJustificationType (juce::Justification::topLeft);
        descriptions[(size_t) i] = std::make_unique<juce::Label> (juce::String(), UpgradeHelpers::descriptionForStep (i, online));
        descriptions[(size_t) i]->setJustificationType (juce::Justification::topLeft);
        // A scale of 1 stops JUCE from squeezing long text horizontally to make it fit.
        descriptions[(size_t) i]->setMinimumHorizontalScale (1.0f);
        stepButtons[(size_t) i] = std::make_unique<juce::TextButton> (UpgradeHelpers::buttonNameForStep (i, online));
        stepButtons[(size_t) i]->addListener (this);

        for (auto* c : { titles[(size_t) i].get(), captions[(size_t) i].get(), descriptions[(size_t) i].get() })
        {
            c->setColour (juce::Label::textColourId, juce::Colours::black);
            addAndMakeVisible (*c);
        }

        addAndMakeVisible (*stepButtons[(size_t) i]);
    }

    noteLabel.setText ("Note:", juce::dontSendNotification);
    hintLabel.setText ("If your connected Orvik product model name does not appear on the pull-down menu, select \"USB Audio Device\" as the MIDI In/Out device",
                       juce::dontSendNotification);

    for (auto* l : { &noteLabel, &hintLabel, &headingLabel })
    {
        l->setColour (juce::Label::textColourId, juce::Colours::black);
        addAndMakeVisible (*l);
    }

    noteLabel.setJustificationType (juce::Justification::topLeft);
    hintLabel.setJustificationType (juce::Justification::topLeft);

    updateNameButton.setTooltip ("Click here to update the displaying name of your device.");
    updateNameButton.addListener (this);
    addAndMakeVisible (updateNameButton);

    // -1 means no step is done yet, so the call below enables Start alone.
    currentStep = -1;
    progressValue = 0;
    updateButtonEnablement();
    setWantsKeyboardFocus (true);
    // Comes last because setting the size calls resized, which uses the labels and buttons made
    // above without checking them for null.
    setSize (514, 491);
}

// Closing the wizard takes units out of upgrade mode whether or not the upgrade ran, through the
// boot loader's own reset for blhostQ products and the MIDI broadcast for the others.
FirmwareUpgradeComponent::~FirmwareUpgradeComponent()
{
    if (blhostQ)
        BootLoaderSteps::resetOnClose();
    else
        leaveUpgradeModeBroadcast();

    // The handler holds a reference to this component as its listener, so it is dropped while the
    // component is still whole.
    midiHandler = nullptr;

    // An empty File means that no download is waiting to be removed.
    if (downloadedForTool != juce::File())
        downloadedForTool.deleteFile();
}

bool FirmwareUpgradeComponent::isFwugDevice (const juce::String& name)
{
    // The marker may stand anywhere in the name, so text that the system adds around it does no
    // harm.
    return name.containsIgnoreCase (upgradeMarker);
}

//==============================================================================
void FirmwareUpgradeComponent::resized()
{
    const auto w = getWidth();
    headingLabel.setBounds (0, 10, w, 20);
    progressBar.setBounds (40, 36, w - 80, 24);

    // Five columns of 90 pixels at a spacing of 96 take 474 in all. At the width of 514 they run
    // from 17 to 491.
    const auto firstX = w / 2 - 240;

    for (int i = 0; i < 5; ++i)
    {
        const auto x = firstX + i * 96;
        titles[(size_t) i]->setBounds (x, progressBar.getBottom() + 6, 90, 20);
        stepButtons[(size_t) i]->setBounds (x, titles[(size_t) i]->getBottom() + 6, 90, 20);
    }

    auto y = stepButtons[0]->getBottom() + 18;
    // The note about the MIDI device belongs to the first step, so its row comes between steps 1
    // and 2. Each row moves y on by 56.
    const std::pair<juce::Label*, juce::Label*> rows[] = {
        { captions[0].get(), descriptions[0].get() }, { &noteLabel, &hintLabel },
        { captions[1].get(), descriptions[1].get() }, { captions[2].get(), descriptions[2].get() },
        { captions[3].get(), descriptions[3].get() }, { captions[4].get(), descriptions[4].get() }
    };

    for (const auto& [left, right] : rows)
    {
        left->setBounds (firstX, y, 70, 20);
        right->setBounds (firstX + 76, y, w - left->getRight() - 20, 50);
        y = right->getBottom() + 6;
    }

    // Lies over the lower part of the last description's box: with y starting at 130 that box ends
    // at 460, and the button takes 438 to 458.
    updateNameButton.setBounds ((w - 120) / 2, descriptions[4]->getBottom() - 22, 120, 20);
}

// A negative step starts the wizard over. Otherwise step counts from 0 and is the one just
// completed: step 0 fills the bar to 0.2 and step 4 to 1.0, which in automatic mode also counts as
// a success.
void FirmwareUpgradeComponent::updateProgress (int step)
{
    if (step < 0)
    {
        currentStep = -1;
        progressValue = 0;
    }
    else
    {
        const juce::ScopedLock sl (progressLock);
        progressValue = (step + 1) / 5.0;
        currentStep = step;
    }

    updateButtonEnablement();

    if (::bAuto && step == 4)
        ++_num_UpgradeSuccess;
}

void FirmwareUpgradeComponent::updateButtonEnablement()
{
    // The number of buttons to enable: completed steps can be repeated and one new step is open.
    // After step 0 that is 2; after step 4 it is 6, which enables all five.
    const auto n = currentStep == -1 ? 1 : currentStep + 2;

    for (int i = 0; i < 5; ++i)
        stepButtons[(size_t) i]->setEnabled (i < n);
}

void FirmwareUpgradeComponent::protectUI (bool protect)
{
    protectUiQ = protect;

    // Lifting the protection enables all five buttons whatever step was reached. A caller that
    // wants the step limit back must call updateButtonEnablement afterwards.
    for (auto& b : stepButtons)
        b->setEnabled (! protect);
}

void FirmwareUpgradeComponent::setHeading (const juce::String& text)
{
    headingLabel.setText (text, juce::dontSendNotification);
}

void FirmwareUpgradeComponent::setPartialProgress2 (int step, int done, int total)
{
    // Each step owns a fifth of the bar: step 4 at half its total gives 0.8 + 0.1 = 0.9. jmax
    // prevents a division by zero when the total is 0.
    progressValue = step / 5.0 + 0.2 * (double) done / (double) juce::jmax (1, total);
}

// Serial mode shows the successes out of 20; otherwise a trailing full stop marks test mode.
juce::String FirmwareUpgradeComponent::getWindowName() const
{
    if (bSerial)
        return juce::String::formatted ("Firmware Upgrade[%d/%d]", _num_UpgradeSuccess, 20);

    return bTest_fwug ? "Firmware Upgrade." : "Firmware Upgrade";
}

void FirmwareUpgradeComponent::SetTitle (juce::String text, bool keepWindowName)
{
    titleText = text;
    auto name = getWindowName();

    if (text.isNotEmpty())
        name << ": " << text;

    // titleText has changed by now even when the window keeps its name.
    if (keepWindowName)
        return;

    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->setName (name);
    else if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->setName (name);
}

// Changes pid and product together so they name the same device; pidAtOpen and pidBefore keep
// their values.
void FirmwareUpgradeComponent::setPidAndProd (int p)
{
    pid = p;
    product = Product (p);
}

void FirmwareUpgradeComponent::showAboutDlg()
{
    Dialogs::showMessage (Dialogs::Kind::plain, "\n\n" + getProjName() + "\n\nV" + getProjVersion() + "  Build 02",
                          "Copyright " + getProjYear() + " Orvik. All rights reserved.");
}

void FirmwareUpgradeComponent::quit()
{
    // Goes through the close button's handler instead of hiding the window, so a GuardedDialog can
    // still ask its guard.
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->closeButtonPressed();
}

void FirmwareUpgradeComponent::userTriedToCloseWindow()
{
    // Automatic mode and a protected interface both refuse the close, which keeps the window up
    // while a step is at work.
    if (! ::bAuto && ! protectUiQ)
        quit();
}

bool FirmwareUpgradeComponent::keyPressed (const juce::KeyPress& key)
{
    // Letters as the keys show them: with or without Shift or Caps Lock.
    const auto typed = key.getKeyCode();
    // For example, 'm' is 109, and 109 - 97 + 65 = 77 is 'M'. Codes outside a to z pass unchanged,
    // so Escape still compares equal.
    const auto code = typed >= 'a' && typed <= 'z' ? typed - 'a' + 'A' : typed;

    if (code == juce::KeyPress::escapeKey)
    {
        // Escape also ends serial mode, and switching serial mode with S clears bEsc again.
        bEsc = true;
        ::bSerial = false;
    }
    else if (code == 'A')
    {
        ::bAuto = ! ::bAuto;
    }
    else if (code == 'M')
    {
        // Switches between the online and the local-file way of working; [M] in the title marks
        // the latter.
        online = ! online;
        auto name = getWindowName();

        if (bTest_fwug)
            name << ".";

        if (! online)
            name << " [M]";

        if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
            dialog->setName (name);
    }
    else if (code == 'O')
    {
        bForAnyOrvik = ! bForAnyOrvik;
    }
    else if (code == 'S')
    {
        ::bSerial = ! ::bSerial;
        bEsc = false;
    }
    else if (code == 'T')
    {
        bTest_fwug = ! bTest_fwug;

        // Entering test mode sets the product back to the one pid names; leaving it changes
        // nothing but the flag and the title.
        if (bTest_fwug)
            product = Product (pid);

        if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
            dialog->setName (juce::String ("Firmware Upgrade") + (bTest_fwug ? "." : ""));
    }
    else if (key == juce::KeyPress::F1Key)
    {
        showAboutDlg();
    }

    // The base class returns false, so even a handled key travels on to the window. GuardedDialog
    // hands it back only when nothing in the content has the focus; otherwise a toggle such as A
    // would flip twice and end where it began.
    return juce::Component::keyPressed (key);
}

void FirmwareUpgradeComponent::buttonClicked (juce::Button* button)
{
    if (button == &updateNameButton)
    {
       #if JUCE_MAC
        // JUCE numbers the systems upward from MacOSX, so more than 14 means macOS 10.15 or later,
        // where the utilities live under /System/Applications.
        const auto modern = juce::SystemStats::getOperatingSystemType() - juce::SystemStats::MacOSX > 14;
        juce::ignoreUnused (getCmdResult (modern ? "open /System/Applications/Utilities/Audio\\ MIDI\\ Setup.app"
                                                 : "open /Applications/Utilities/Audio\\ MIDI\\ Setup.app"));
       #elif JUCE_LINUX || JUCE_BSD
        // The desktop's MIDI connection tool, where one is installed.
        for (auto* tool : { "/usr/bin/qjackctl", "/usr/bin/aconnectgui" })
            if (juce::File (tool).existsAsFile())
            {
                juce::ChildProcess p;
                // Only the first tool found is started. It keeps running after p goes out of
                // scope, because destroying a ChildProcess does not end the process.
                p.start (juce::StringArray { tool }, 0);
                break;
            }
       #endif

        Dialogs::showMessage (Dialogs::Kind::plain, {},
                              "After \"Audio MIDI Setup\" opened.\n\n1. Check \"Show MIDI Studio\" \non \"Window\" pull-down menu, \nat the top task-bar.\n\n2. Drag the sroll-bar to find out your device\nand click to select it.\nThen turn off your device.\n\n3. Click \"Remove Device\" (or press Backspace).\n\nThen turn on your device again. \nThe displaying name of your device \nwill be updated!");
        return;
    }

    for (int i = 0; i < 5; ++i)
    {
        if (button == stepButtons[(size_t) i].get())
        {
            switch (i)
            {
                case 0: doStep1(); break;
                case 1: doStep2(); break;
                case 2: doStep3(); break;
                case 3: doStep4(); break;
                case 4: doStep5(); break;
                default: break;
            }
        }
    }
}

// Makes the handler on first need and keeps it for later steps. It copies the PID when it is made,
// so setPidAndProd must come before this call to have an effect on it.
void FirmwareUpgradeComponent::ensureHandler()
{
    if (midiHandler == nullptr)
        midiHandler = std::make_unique<MidiInputHandler> (*this);
}

// Sets these two buttons without regard to the step reached; the next updateButtonEnablement
// overrides it.
void FirmwareUpgradeComponent::enableStartAndEnter (bool enable)
{
    stepButtons[0]->setEnabled (enable);
    stepButtons[1]->setEnabled (enable);
}

} // namespace orvik
