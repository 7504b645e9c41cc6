/*
 * Drives the five steps of a firmware upgrade for one view and keeps the state that view shows.
 * run() stores the request, performs a step through runOne() and lets following() pick the next
 * from the step's result, the automatic and serial switches and any stop request, until it gives
 * 0. decide() is the table of what an action gets while a run is under way or not. The switches
 * are references into the context, so keys pressed during a run take effect between steps.
 * closeDown() makes the unit leave upgrade mode, once per session.
 */
namespace orvik
{

namespace
{
    const juce::String makerSite { "www.orvik.example" };
    const juce::String deviceNameHelp { "After \"Audio MIDI Setup\" opened.\n\n1. Check \"Show MIDI Studio\" \non \"Window\" pull-down menu, \nat the top task-bar.\n\n2. Drag the sroll-bar to find out your device\nand click to select it.\nThen turn off your device.\n\n3. Click \"Remove Device\" (or press Backspace).\n\nThen turn on your device again. \nThe displaying name of your device \nwill be updated!" };
}

//==============================================================================
UpgradeSession::Response UpgradeSession::decide (Action action, State state)
{
    // Only a running step changes an answer; every other state is treated alike.
    const bool running = state == State::running;

    switch (action)
    {
        case Action::stepButton:            return running ? Response::ignore : Response::perform;
        case Action::close:                 return running ? Response::refuse : Response::perform;
        // The reverse of the buttons: Escape means something only while there is a run to stop.
        case Action::escape:                return running ? Response::perform : Response::ignore;
        case Action::automaticOrSerialKey:  return Response::perform;
        case Action::modeKey:               return running ? Response::refuse : Response::perform;
        case Action::about:                 return Response::perform;
        case Action::updateDeviceName:      return running ? Response::refuse : Response::perform;
        case Action::openAnotherWizard:     return Response::refuse;
        case Action::quitByUser:            return running ? Response::refuse : Response::perform;
        // The one action that can be put off: requestQuit() keeps the callback and run() posts it
        // when the run has ended.
        case Action::quitBySystem:          return running ? Response::later : Response::perform;
    }

    return Response::ignore;
}

UpgradeSession::UpgradeSession (Context& c, int p, bool isOnline, UpgradeView& v)
    : UpgraderNames (c.upgrader), context (c),
      view (v), online (isOnline), onlineDefault (isOnline), product (p), pid (p), pidAtOpen (p), pidBefore (p)
{
    g_forTargetDeviceQ = specialPidQ (pid) ? 1 : 0;
    blhostQ = blhostP (pid);

    // A boot-loader product switches automatic mode on. The switch belongs to the context, so it
    // stays on after this session unless something turns it off.
    if (blhostQ)
        bAuto = true;

    // What belongs to one wizard starts afresh from here on, although the state outlives it;
    // bSerial and g_manualSelectQ keep what an earlier session left.
    g_blhost = defaultBlhostPath;
    bTest_fwug = false;
    bEsc = false;
    protectUiQ = false;
    _num_UpgradeSuccess = 0;
    bForAnyOrvik = true;
    bResetTitle = true;

    if (online)
        catalogue = juce::ValueTree ("firmwares");

    currentStep = -1;
    progressValue = 0;
    buttonEnabled = { true, false, false, false, false };
}

UpgradeSession::~UpgradeSession()
{
    closeDown();
}

void UpgradeSession::closeDown()
{
    // Both run() and the destructor can come here; the second call must not send the reset again
    // or touch the file.
    if (std::exchange (closedDown, true))
        return;

    if (blhostQ)
        BootLoaderSteps::resetOnClose (context.upgrader);
    else
        leaveUpgradeModeBroadcast();

    midiHandler = nullptr;

    // A default File means that nothing was downloaded for the tool, so there is nothing to
    // delete.
    if (downloadedForTool != juce::File())
        downloadedForTool.deleteFile();
}

//==============================================================================
UpgradeOutcome UpgradeSession::run (UpgradeRequest asked)
{
    // First steps 1 to 5 are taken; 0 and 6 give an empty outcome and leave the session untouched,
    // as does a call that recursionCheck() turns down.
    if (recursionCheck() || ! juce::isPositiveAndBelow (asked.firstStep - 1, 5))
        return {};

    // Kept as a member for the length of the run, because automatic(), serial() and progressed()
    // read it.
    request = std::move (asked);

    if (request.product != 0)
        setPidAndProd (request.product);

    // The request's image becomes the session's, without another copy of its bytes.
    if (request.image.has_value())
    {
        givenImage = std::move (request.image);
        // An optional that was moved from still counts as holding a value, so it is emptied
        // explicitly.
        request.image.reset();
    }

    // An Escape pressed before this run has nothing to stop.
    bEsc = false;
    // The boxes already open before the run; requestQuit() takes a higher number as a sign that
    // the run itself waits for an answer.
    answersAwaitedOutside = Dialogs::answersAwaited();
    runFailure = {};
    runBytesWritten = 0;
    // An earlier run may have brought the unit into upgrade mode already: currentStep counts from
    // 0, so 1 means that step 2 is done.
    runReachedUpgradeMode = currentStep >= 1;
    runStoppedBeforeErase = false;

    StepEnd last;

    for (auto step = request.firstStep; step != 0;)
    {
        runningStep = step;
        lastStarted = step;

        // Cleared at the start of each write, so that in serial mode a failed write cannot pass
        // for the successful one before it.
        if (step == 5)
            lastWriteSucceeded = false;

        state = State::running;
        view.showSessionState();

        if (onStepStarted)
            onStepStarted (step);

        last = runOne (step);
        step = following (step, last);
    }

    // Zero means that no step runs; keyPressed() compares it with 5 to tell whether a write is
    // under way.
    runningStep = 0;

    // A stop request belongs to the run it interrupted.
    bEsc = false;
    state = settledState();
    view.showSessionState();

    auto outcome = outcomeOfRun (last);

    // Only a unit that is in upgrade mode and did not get its firmware is let go here; after a
    // successful write the session stays open.
    if (request.letGoAtEnd && outcome.kind != UpgradeOutcome::Kind::written && outcome.wasInUpgradeMode)
    {
        closeDown();
        outcome.unitLetGo = true;

        // A failure stays a failure and only gets unitLetGo set; a run that merely wrote nothing
        // is reported as letGo instead.
        if (outcome.kind == UpgradeOutcome::Kind::nothingWritten)
            outcome.kind = UpgradeOutcome::Kind::letGo;
    }

    // With the request gone, the keys alone decide about automatic and serial mode again.
    request = {};

    // The unit is in a safe state now: a quit the system asked for during the run goes ahead.
    if (auto quit = std::exchange (quitWhenSafe, nullptr))
        juce::MessageManager::callAsync (std::move (quit));

    return outcome;
}

UpgradeSession::StepEnd UpgradeSession::runOne (int step)
{
    switch (step)
    {
        case 1:  return step1();
        case 2:  return step2();
        case 3:  return step3();
        case 4:  return step4();
        case 5:  return step5();
        default: return StepEnd::stopped();
    }
}

int UpgradeSession::following (int step, const StepEnd& end)
{
    // A stop asked for (tonsel-cli's Ctrl+C) or a program that quits ends the run before the
    // next step.
    const auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (MidiInputHandler::wasStopRequested() || (mm != nullptr && mm->hasStopMessageBeenSent()))
        return 0;

    // Serial mode counts the upgrades written (updateProgress does) and starts over after
    // each write, whatever it ended with, until twenty have been written.
    if (step == 5)
    {
        if (! automatic() || bEsc || ! serial())
            return 0;

        // With 19 written the run goes back to step 1; with 20 it ends and the count returns to 0
        // for the next series.
        if (_num_UpgradeSuccess < 20)
            return 1;

        _num_UpgradeSuccess = 0;
        return 0;
    }

    // Without automatic mode even a successful step ends the run, and the user's next button
    // starts another.
    return end.kind == StepEnd::Kind::next && automatic() ? end.nextStep : 0;
}

bool UpgradeSession::automatic() const
{
    return request.mode == UpgradeRequest::Mode::automatic || bAuto;
}

bool UpgradeSession::serial() const
{
    // A request that asks for automatic mode itself is not repeated, even when the serial key is
    // on.
    return request.mode == UpgradeRequest::Mode::asTheKeysSay && bSerial;
}

UpgradeSession::State UpgradeSession::settledState() const
{
    // A write is judged by its own flag, since the position in the steps does not tell whether it
    // succeeded.
    if (lastStarted == 5)
        return lastWriteSucceeded ? State::finished : State::failed;

    // currentStep counts from 0 and lastStarted from 1: step 3 leaves currentStep at 2 when it
    // succeeds, while a 1 left there means that it failed.
    if (currentStep < lastStarted - 1)
        return State::failed;

    return currentStep < 0 ? State::idle : State::waitingForUser;
}

UpgradeOutcome UpgradeSession::outcomeOfRun (const StepEnd& last) const
{
    UpgradeOutcome outcome;
    outcome.bytesWritten = runBytesWritten;
    outcome.wasInUpgradeMode = runReachedUpgradeMode;
    outcome.stoppedBeforeErase = runStoppedBeforeErase;

    // Why the run ended, in the words of the step that ended it; else the warning it showed.
    outcome.text = last.kind == StepEnd::Kind::failed && last.text.isNotEmpty() ? last.text : runFailure;

    // A completed write comes first: a warning shown during the run can still be in the text, but
    // does not turn the outcome into a failure.
    if (lastStarted == 5 && lastWriteSucceeded)
        outcome.kind = UpgradeOutcome::Kind::written;
    else if (runFailure.isNotEmpty())
        outcome.kind = UpgradeOutcome::Kind::failed;
    else
        outcome.kind = UpgradeOutcome::Kind::nothingWritten;

    return outcome;
}

void UpgradeSession::enableStart (bool enable)
{
    buttonEnabled[0] = enable;
    view.showSessionState();
}

// The user's buttons: a run from that step, the keys deciding what follows.
void UpgradeSession::doStep1()              { run (UpgradeRequest::startingAt (1)); }
void UpgradeSession::doStep2()              { run (UpgradeRequest::startingAt (2)); }
void UpgradeSession::doStep3()              { run (UpgradeRequest::startingAt (3)); }
void UpgradeSession::doStep4()              { run (UpgradeRequest::startingAt (4)); }
void UpgradeSession::doStep5()              { run (UpgradeRequest::startingAt (5)); }

bool UpgradeSession::isStepButtonEnabled (int index) const
{
    // The index is checked before the array is read, so an index outside 0 to 4 simply gives
    // false.
    return state != State::running && ! protectUiQ && juce::isPositiveAndBelow (index, 5) && buttonEnabled[(size_t) index];
}

// False means that the window has to stay; the user has been told why by then.
bool UpgradeSession::requestClose()
{
    if (mayCloseNow())
        return true;

    sayUpgradeIsUnderWay();
    return false;
}

void UpgradeSession::sayUpgradeIsUnderWay()
{
    view.bringToFront();
    // Shown without waiting for an answer, so the write goes on behind the box.
    Dialogs::showMessageAsync (Dialogs::Kind::warning, "Firmware Upgrade",
                               "The firmware upgrade is under way. Quitting now could leave the keyboard unusable: "
                               "quit once the upgrade has ended.");
}

bool UpgradeSession::requestQuit (bool bySystem, std::function<void()> whenSafe)
{
    switch (respondTo (bySystem ? Action::quitBySystem : Action::quitByUser))
    {
        case Response::perform:
            return true;

        case Response::later:
            // A run stopped at a box or chooser does nothing to the unit until it is answered,
            // and quitting answers it with Cancel: the system's quit goes ahead at once.
            if (Dialogs::answersAwaited() > answersAwaitedOutside)
                return true;

            // Handed over to run(), which posts it to the message loop at its end. A second
            // request replaces the callback of the first.
            quitWhenSafe = std::move (whenSafe);
            std::cerr << "The firmware upgrade is under way: the program quits as soon as it has ended." << std::endl;
            view.setQuitNote ("quitting once the firmware upgrade has ended");
            return false;

        case Response::refuse:
        case Response::ignore:
        default:
            sayUpgradeIsUnderWay();
            return false;
    }
}

//==============================================================================
void UpgradeSession::updateProgress (int step)
{
    if (step < 0)
    {
        currentStep = -1;
        progressValue = 0;
    }
    else
    {
        const juce::ScopedLock sl (progressLock);
        // The step counts from 0 and is finished by now: 2 gives 0.6, and 4 gives the full 1.0.
        progressValue = (step + 1) / 5.0;
        currentStep = step;
    }

    // Stays set for the rest of the run, even if a later step goes back to -1, so that run() still
    // knows to let the unit go.
    if (step >= 1)
        runReachedUpgradeMode = true;

    updateButtonEnablement();

    // Step 4 is the write. Only automatic mode counts, which is the count following() compares
    // with 20.
    if (automatic() && step == 4)
        ++_num_UpgradeSuccess;
}

void UpgradeSession::updateButtonEnablement()
{
    // The finished steps can be repeated and the next one started: -1 enables one button, 1
    // enables three. After step 4 this is 6, which the loop over five buttons takes as all.
    const auto n = currentStep == -1 ? 1 : currentStep + 2;

    for (int i = 0; i < 5; ++i)
        buttonEnabled[(size_t) i] = i < n;

    view.showSessionState();
}

void UpgradeSession::protectUI (bool protect)
{
    protectUiQ = protect;

    // Lifting the protection enables all five buttons whatever has been reached; a caller that
    // wants fewer has to narrow them down afterwards.
    if (! protect)
        buttonEnabled.fill (true);

    view.showSessionState();
}

void UpgradeSession::enableStartAndEnter (bool enable)
{
    buttonEnabled[0] = enable;
    buttonEnabled[1] = enable;
    view.showSessionState();
}

void UpgradeSession::setHeading (const juce::String& text)
{
    // With a note the trailing dots give way to it: "Installing..." becomes "Installing: " and the
    // note. A text without dots is kept whole.
    view.setHeadingText (keptImageNote.isEmpty() ? text : text.upToLastOccurrenceOf ("...", false, false) + ": " + keptImageNote);
}

void UpgradeSession::describeStep4 (bool serverUnreachable)
{
    view.setStepDescription (3, ! serverUnreachable ? UpgradeHelpers::descriptionForStep (3, onlineDefault)
                                                    : "Download the latest firmware on \"" + makerSite + "\", then click the \""
                                                          + UpgradeHelpers::buttonNameForStep (3, onlineDefault)
                                                          + "\" button to browse the firmware file: the firmware server cannot be reached.");
}

void UpgradeSession::setPartialProgress2 (int step, int done, int total)
{
    // Each step owns a fifth of the bar: step 4 with 512 of 1027 done gives 0.8 + 0.2 * 0.4985,
    // about 0.9. A total of 0 is taken as 1, so there is no division by zero.
    progressValue = step / 5.0 + 0.2 * (double) done / (double) juce::jmax (1, total);
}

void UpgradeSession::progressed (const UpgradeProgress& progress)
{
    // Overwritten, not added up: a new write reports 0 while connecting, so the outcome tells the
    // bytes of the last write only.
    runBytesWritten = progress.bytesDone;

    if (request.onProgress)
        request.onProgress (progress);
}

juce::String UpgradeSession::getWindowName() const
{
    if (bSerial)
        return juce::String::formatted ("Firmware Upgrade[%d/%d]", _num_UpgradeSuccess, 20);

    return bTest_fwug ? "Firmware Upgrade." : "Firmware Upgrade";
}

void UpgradeSession::SetTitle (juce::String text, bool keepWindowName)
{
    // Remembered even when the window keeps its name.
    titleText = text;
    auto name = getWindowName();

    if (text.isNotEmpty())
        name << ": " << text;

    if (! keepWindowName)
        view.setWindowName (name);
}

void UpgradeSession::setPidAndProd (int p)
{
    pid = p;
    product = Product (p);
}

void UpgradeSession::ensureHandler()
{
    // The handler takes the pid once, when it is built; one that exists already is kept with the
    // pid it has.
    if (midiHandler == nullptr)
        midiHandler = std::make_unique<MidiInputHandler> (*this);
}

//==============================================================================
bool UpgradeSession::keyPressed (Key key)
{
    // Letters as the keys show them: with or without Shift or Caps Lock.
    const auto typed = key.character;
    const auto code = typed >= 'a' && typed <= 'z' ? typed - 'a' + 'A' : typed;

    if (key.special == Key::Special::escape)
    {
        // Nothing stops a write once it has begun: Escape then gets the answer a close gets.
        if (runningStep == 5)
            sayUpgradeIsUnderWay();
        else if (respondTo (Action::escape) == Response::perform)
            bEsc = true;

        // Cleared even during a write: that write runs to its end, but following() then starts no
        // further one.
        bSerial = false;
        return true;
    }

    // Taken during a run as well, without asking decide(): the switches are read after each step,
    // so a change decides whether the next one starts.
    if (code == 'A' || code == 'S')
    {
        if (code == 'A')
        {
            bAuto = ! bAuto;
        }
        else
        {
            bSerial = ! bSerial;
            // Pressing S, on or off, also takes back an Escape that has not been acted on yet.
            bEsc = false;
        }

        return true;
    }

    if (code == 'M' || code == 'O' || code == 'T')
    {
        // A refused key still counts as taken, so the caller does not look for another use for it.
        if (respondTo (Action::modeKey) != Response::perform)
            return true;

        if (code == 'M')
        {
            online = ! online;
            auto name = getWindowName();

            if (bTest_fwug)
                name << ".";

            // "[M]" marks that step 4 loads a file instead of asking the server.
            if (! online)
                name << " [M]";

            view.setWindowName (name);
        }
        else if (code == 'O')
        {
            bForAnyOrvik = ! bForAnyOrvik;
        }
        else
        {
            bTest_fwug = ! bTest_fwug;

            if (bTest_fwug)
                product = Product (pid);

            view.setWindowName (juce::String ("Firmware Upgrade") + (bTest_fwug ? "." : ""));
        }

        return true;
    }

    // Keys are taken without looking at modifiers (after Alt+F4 the window manager can keep
    // the release of Alt from the program, which would then see every key with Alt held).
    if (key.special == Key::Special::f1)
    {
        showAbout();
        return true;
    }

    return false;
}

void UpgradeSession::showAbout()
{
    // Never waited for: a step that is running goes on while the box is up.
    Dialogs::showMessageAsync (Dialogs::Kind::plain,
                               "\n\n" + juce::String (upgraderName) + "\n\nV" + juce::String (upgraderVersion) + "  Build 02",
                               "Copyright " + juce::String (upgraderYears) + " Orvik. All rights reserved.");
}

// Gives a reference into the current context's list, so a change made through it also reaches
// explainDeviceNames() in a session on that context.
juce::StringArray& UpgradeSession::deviceNameTools()
{
    // The desktop's MIDI connection tools, where one is installed.
    return Context::current().upgrader.deviceNameTools;
}

void UpgradeSession::explainDeviceNames()
{
    if (respondTo (Action::updateDeviceName) != Response::perform)
        return;

   #if JUCE_MAC
    // JUCE numbers macOS 10.15 as MacOSX plus 15; from that release on the system's utilities are
    // found under /System/Applications.
    const auto modern = juce::SystemStats::getOperatingSystemType() - juce::SystemStats::MacOSX > 14;
    juce::ignoreUnused (getCmdResult (modern ? "open /System/Applications/Utilities/Audio\\ MIDI\\ Setup.app"
                                             : "open /Applications/Utilities/Audio\\ MIDI\\ Setup.app"));

    Dialogs::showMessage (Dialogs::Kind::plain, {}, deviceNameHelp);
   #else
    for (const auto& tool : context.upgrader.deviceNameTools)
    {
        if (juce::File (tool).existsAsFile())
        {
            // Started through a shell that leaves at once, so the tool belongs to the system
            // from then on and this program never keeps a finished child behind. The path is
            // one of ours, quoted; nothing of the user's reaches the shell.
            juce::ChildProcess starter;

            // The shell gets the argument after its script as $0, so a path with spaces stays one
            // word. The wait of at most 5 seconds is for the shell, not for the tool.
            if (starter.start (juce::StringArray { "/bin/sh", "-c", "\"$0\" >/dev/null 2>&1 &", tool }, 0))
                starter.waitForProcessToFinish (5000);

            // One tool is enough: the first in the list that exists is tried, and the rest are
            // left alone even if it does not start.
            break;
        }
    }

    // The help as the upgrader gives it everywhere, then what differs here: there is no such
    // utility, and the ports' names come from the system.
    Dialogs::showMessage (Dialogs::Kind::plain, {},
                          deviceNameHelp
                              + "\n\nOn Linux there is no \"Audio MIDI Setup\": the keyboard's MIDI ports carry the name\nthe system gives them when the keyboard is plugged in.\n"
                                "To see the ports and their names, run \"aconnect -l\" in a terminal\n(or open your MIDI connection tool). "
                                "If the name is out of date, turn the device off\nor unplug it, wait for 5 seconds and turn it on again.");
   #endif
}

//==============================================================================
juce::String UpgradeHelpers::buttonNameForStep (int index, bool online)
{
    // Indexes count from 0, so step 4 is index 3, the only one whose name depends on online.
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

juce::String UpgradeHelpers::descriptionForStep (int index, bool online)
{
    // The name is put into the texts from the same source as the button, so a renamed button stays
    // in step with most descriptions; those of index 3 spell it out and need changing by hand.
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


} // namespace orvik
