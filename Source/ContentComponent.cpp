#include "ContentComponent.h"
#include "AttributeBoxes.h"
#include "BinaryData.h"

#include <orvik_ui/orvik_ui.h>
#include <limits>

namespace
{
    juce::Image load (const char* data, int size)     { return juce::ImageCache::getFromMemory (data, size); }
}

ContentComponent::ContentComponent (Zelmo& w) : workspace (w)
{
    orvik::WindowDialogs::install();

    for (auto& c : captions)
        c = std::make_unique<juce::Label>();

    panel = std::make_unique<MixerSection> (workspace);

    orvikLogo = load (BinaryData::OrvikLogo_png, BinaryData::OrvikLogo_pngSize);
    prodLogo = load (BinaryData::prod_png, BinaryData::prod_pngSize);
    for (const auto& model : orvik::KeyboardModels::all())
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (model.picture, size);
        keyboards.push_back (data != nullptr ? load (data, size) : juce::Image());
    }

    addAndMakeVisible (*panel);

    addAndMakeVisible (modelSelector);
    modelSelector.addListener (this);

    for (int i = 0; i < arrSerie.size(); ++i)
        modelSelector.addItem (arrSerie[i], i + 1);

    if (chosenPort().isEmpty())
        pickDeviceAutomatically();

    const auto pid = (int) workspace.getPID();
    updPianoImg (pid_conv2_isel (pid));
    modelSelector.setSelectedItemIndex (pid_conv2_isel (pid), juce::dontSendNotification);

    const std::pair<CaptionIndex, const char*> captionTexts[] = {
        { modeCaption, "Control Mode" }, { valueCaption, "Message" }, { channelCaption, "Channel" },
        { typeCaption, "Msg Type" }, { optionCaption, "Clockwise" }
    };

    for (const auto& [index, text] : captionTexts)
    {
        auto& label = *captions[(size_t) index];
        label.setText (text, juce::dontSendNotification);
        label.setColour (juce::Label::textColourId, juce::Colours::black);
        label.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (label);
    }

    modeBox.setSelectedItemIndex ((int) workspace.getCurrentCtMode(), juce::dontSendNotification);
    addAndMakeVisible (modeBox);
    modeBox.addListener (this);

    for (auto* box : { &typeBox, &channelBox, &valueBox, &optionBox })
    {
        addAndMakeVisible (*box);
        box->addListener (this);
    }

    for (auto* c : commands())
    {
        addAndMakeVisible (*c);
        c->addListener (this);
    }

    for (auto* child : panel->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->addListener (this);

    // Touching a control on the keyboard selects it here, as a click on the picture does.
    followToggle.setToggleState (workspace.followsKeyboard(), juce::dontSendNotification);
    followToggle.setTooltip ("Touch a control on the keyboard and the editor selects it");
    followToggle.setColour (juce::ToggleButton::textColourId, juce::Colours::black);
    followToggle.setColour (juce::ToggleButton::tickColourId, juce::Colours::black);
    followToggle.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (0xff555555));
    followToggle.onClick = [this]
    {
        workspace.setFollowsKeyboard (followToggle.getToggleState());
        followChosenDevice();
    };
    addAndMakeVisible (followToggle);

    follower.selectedControl = [this]
    {
        auto* selected = findSelectedControl();
        return selected != nullptr ? selected->getCid() : 0;
    };
    follower.onControls = [this] (const juce::Array<int>& reported, int toSelect) { showReported (reported, toSelect); };

    // What Send Data sends to, kept current as keyboards come and go.
    connectionStatus.setJustificationType (juce::Justification::centredRight);
    connectionStatus.setColour (juce::Label::textColourId, juce::Colour (0xff333333));
    connectionStatus.setFont (juce::Font (14.0f));
    addAndMakeVisible (connectionStatus);
    addAndMakeVisible (statusLine);

    // Above the boxes while they have nothing to show: what to do first.
    selectHint.setText ("Click a control on the keyboard picture to edit what it sends in these boxes.", juce::dontSendNotification);
    selectHint.setJustificationType (juce::Justification::centred);
    selectHint.setColour (juce::Label::textColourId, juce::Colour (0xff1f3f6f));
    selectHint.setFont (juce::Font (14.0f, juce::Font::italic));
    selectHint.setInterceptsMouseClicks (false, false);
    addChildComponent (selectHint);
    orvik::MidiPorts::addListener (this);
    followChosenDevice();

    // Wherever the keyboard focus goes, an outline shows it (see paintOverChildren).
    juce::Desktop::getInstance().addFocusChangeListener (this);

    // Tab goes through the window in reading order: the model, the panel (one stop, the
    // selected control; arrows move between its controls), the mode, the four boxes, the
    // commands and the switch. The window itself is no stop: giving it the focus gives it to
    // the first of these.
    juce::Component* const tabOrder[] = { &modelSelector, panel.get(), &modeBox, &typeBox, &channelBox, &valueBox, &optionBox,
                                          &upgradeButton, &connectButton, &sendButton, &loadButton, &saveButton, &followToggle };

    for (int i = 0; i < (int) std::size (tabOrder); ++i)
        tabOrder[i]->setExplicitFocusOrder (i + 1);

    setWantsKeyboardFocus (false);
    setSize (979, 473);
    stabilizeControls();
}

ContentComponent::~ContentComponent()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    orvik::MidiPorts::removeListener (this);
}

void ContentComponent::globalFocusChanged (juce::Component* focused)
{
    repaint();

    // The focus is back in the editor after a box a command showed: it goes to the command.
    if (focusAfterCommand != nullptr && focused != nullptr && isParentOf (focused) && focused != focusAfterCommand.getComponent())
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ContentComponent> (this)]
        {
            if (safe != nullptr)
                safe->returnFocusToCommand (10);
        });
}

void ContentComponent::paintOverChildren (juce::Graphics& g)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused == nullptr || focused == this || ! isParentOf (focused) || ! focused->isShowing())
        return;

    const auto area = getLocalArea (focused, focused->getLocalBounds()).toFloat().expanded (2.5f);
    g.setColour (juce::Colour (0xff1e88e5));
    g.drawRoundedRectangle (area, 4.0f, 2.0f);
}

CommandButton& ContentComponent::getCommand (const juce::String& text)
{
    for (auto* c : commands())
        if (c->getButtonText() == text)
            return *c;

    jassertfalse;
    return saveButton;
}

//==============================================================================
void ContentComponent::updPianoImg (int index)
{
    panel->getKeyboardPicture().setImage (keyboards[(size_t) juce::jlimit (0, (int) keyboards.size() - 1, index)]);
}

MappableButton* ContentComponent::findSelectedControl()
{
    for (auto* child : panel->getChildren())
        if (auto* b = dynamic_cast<MappableButton*> (child))
            if (b->getToggleState())
                return b;

    return nullptr;
}

void ContentComponent::clearToggleStates()
{
    for (auto* child : panel->getChildren())
        if (auto* b = dynamic_cast<MappableButton*> (child))
            b->setToggleState (false, juce::dontSendNotification);
}

void ContentComponent::updatePanelTabStop()
{
    auto* stop = findSelectedControl();

    for (auto* child : panel->getChildren())
        if (auto* b = dynamic_cast<MappableButton*> (child); b != nullptr && stop == nullptr && b->isEnabled() && b->isVisible())
            stop = b;

    for (auto* child : panel->getChildren())
        if (auto* b = dynamic_cast<MappableButton*> (child))
            b->setWantsKeyboardFocus (b == stop);
}

MappableButton* ContentComponent::neighbourOf (const MappableButton& from, int dx, int dy) const
{
    const auto origin = from.getBounds().getCentre().toFloat();
    MappableButton* best = nullptr;
    auto bestScore = std::numeric_limits<float>::max();

    for (auto* child : panel->getChildren())
    {
        auto* b = dynamic_cast<MappableButton*> (child);

        if (b == nullptr || b == &from || ! b->isEnabled() || ! b->isVisible())
            continue;

        const auto offset = b->getBounds().getCentre().toFloat() - origin;
        const auto along = offset.x * (float) dx + offset.y * (float) dy;
        const auto across = std::abs (offset.x * (float) dy) + std::abs (offset.y * (float) dx);

        // Only what lies that way; straight ahead counts more than off to the side.
        if (along <= 0.5f)
            continue;

        if (const auto score = along + 2.0f * across; score < bestScore)
        {
            bestScore = score;
            best = b;
        }
    }

    return best;
}

void ContentComponent::stabilizeControls()
{
    panel->setButtonTypes();
    updatePanelTabStop();

    selectHint.setVisible (findSelectedControl() == nullptr);

    if (auto* selected = findSelectedControl())
    {
        updAttrBoxesWith (*selected);
        return;
    }

    // With no control selected there is nothing for the boxes to show or change.
    for (auto* box : { &typeBox, &channelBox, &valueBox, &optionBox })
    {
        box->clear (juce::dontSendNotification);
        box->setEnabled (false);
        box->setTooltip ("Click a control on the keyboard picture to edit what it sends");
    }
}

void ContentComponent::updAttrBoxesWith (MappableButton& control)
{
    const auto description = AttributeBoxes::describe (workspace, control.getCid());
    const std::pair<CaptionIndex, AttributeBoxes::Which> captioned[] = {
        { typeCaption, AttributeBoxes::typeBox }, { channelCaption, AttributeBoxes::channelBox },
        { valueCaption, AttributeBoxes::valueBox }, { optionCaption, AttributeBoxes::optionBox } };

    for (const auto& [caption, which] : captioned)
        captions[(size_t) caption]->setText (description[(size_t) which].caption, juce::dontSendNotification);

    // One description fills all four boxes, in the order updWith fills them.
    for (auto* box : { &channelBox, &typeBox, &valueBox, &optionBox })
        show (*box, description[(size_t) whichBox (*box)]);
}

AttributeBoxes::Which ContentComponent::whichBox (const MapComboBox& box) const
{
    return &box == &typeBox      ? AttributeBoxes::typeBox
         : &box == &channelBox   ? AttributeBoxes::channelBox
         : &box == &valueBox     ? AttributeBoxes::valueBox
                                 : AttributeBoxes::optionBox;
}

void ContentComponent::updWith (MapComboBox& box, MappableButton& control)
{
    show (box, AttributeBoxes::describe (workspace, control.getCid())[(size_t) whichBox (box)]);
}

void ContentComponent::show (MapComboBox& box, const AttributeBoxes::Box& description)
{
    box.clear (juce::dontSendNotification);
    box.get_values() = description.values;

    for (int i = 0; i < description.items.size(); ++i)
        box.addItem (description.items[i], i + 1);

    box.setEnabled (description.enabled);
    box.setTooltip (description.tooltip);
    box.setSelectedItemIndex (description.selected, juce::dontSendNotification);
}

void ContentComponent::selectControl (MappableButton& control)
{
    clearToggleStates();
    control.setToggleState (true, juce::dontSendNotification);
    selectHint.setVisible (false);
    updatePanelTabStop();
    updAttrBoxesWith (control);
}

void ContentComponent::followChosenDevice()
{
    follower.follow (workspace.followsKeyboard() ? chosenPort() : juce::String());
    showConnectionStatus();
}

// A keyboard came or went. The chosen port is kept while it exists; when it does not and
// exactly one keyboard is there, that one is chosen with its model, as at the start; with
// none, or several (no guess between them), the choice stays, shown as disconnected, until
// the user connects.
void ContentComponent::midiPortsChanged()
{
    if (! orvik::MidiPorts::getOutputNames().contains (chosenPort()))
    {
        const auto connected = DeviceSelectHelper::getKeyboardNames();

        if (connected.size() == 1)
        {
            workspace.setCurrentOutputDevice (connected[0]);
            showModelOf ((int) orvik::Product::pidFromDeviceName (chosenPort()));
        }
    }

    followChosenDevice();
}

void ContentComponent::showConnectionStatus()
{
    juce::String text ("No keyboard connected");
    const auto problem = orvik::MidiPorts::serviceProblem();
    connectionStatus.setTooltip (problem ? problem.describe ({})
                                         : (chosenPort().isEmpty() ? juce::String (Zelmo::noKeyboardText) : juce::String()));

    // A MIDI service this user may not open shows no keyboard: the cause is what to say.
    if (problem)
        text = problem.summary();
    else if (chosenPort().isNotEmpty())
        text = orvik::MidiPorts::getOutputNames().contains (chosenPort())
                   ? chosenPort()
                   : chosenPort() + juce::String::fromUTF8 (" \u2014 disconnected");

    connectionStatus.setText (text, juce::dontSendNotification);
}

void ContentComponent::showReported (const juce::Array<int>& reported, int toSelect)
{
    for (auto id : reported)
        panel->showActivity (id);

    // A control the panel shows greyed out glows but is not selected, as a click on it does nothing.
    if (auto* control = panel->findControl (toSelect))
        if (control->isEnabled() && ! control->getToggleState())
            selectControl (*control);
}

//==============================================================================
void ContentComponent::buttonClicked (juce::Button* button)
{
    if (auto* control = dynamic_cast<MappableButton*> (button))
    {
        selectControl (*control);
        control->grabKeyboardFocus();
        return;
    }

    const juce::Component::SafePointer<juce::Button> pressed (button);

    if (button == &connectButton)        chooseOutputDevice();
    else if (button == &sendButton)      sendData();
    else if (button == &loadButton)      loadFile();
    else if (button == &saveButton)      saveFile();
    else if (button == &upgradeButton)   doFirmwareUpgrade();

    // After a chooser or the upgrader the focus is back on the command, so the keyboard goes on
    // from where it was (a box still up keeps it until it is answered).
    focusAfterCommand = pressed;
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ContentComponent> (this)]
    {
        if (safe != nullptr)
            safe->returnFocusToCommand (10);
    });
}

void ContentComponent::returnFocusToCommand (int triesLeft)
{
    if (focusAfterCommand == nullptr)
        return;

    // A box is modal until it has been answered and has gone, however long that takes; then
    // the window manager hands the window its focus back a moment later: looked at again until
    // both have happened. A focus that never comes back leaves the command alone, so no later
    // move of the focus is taken back.
    auto* peer = getPeer();
    const auto boxUp = juce::Component::getNumCurrentlyModalComponents() > 0;

    if (boxUp || peer == nullptr || ! peer->isFocused())
    {
        if (boxUp || triesLeft > 0)
        {
            focusRetry.onTime = [this, triesLeft, boxUp] { returnFocusToCommand (boxUp ? triesLeft : triesLeft - 1); };
            focusRetry.startTimer (100);
        }
        else
        {
            focusAfterCommand = nullptr;
        }

        return;
    }

    if (auto* command = focusAfterCommand.getComponent(); command->isShowing())
    {
        focusAfterCommand = nullptr;
        command->grabKeyboardFocus();
    }
}

void ContentComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &modelSelector)
    {
        const auto s = modelSelector.getSelectedId();

        if (s >= 1 && s <= arrSerie.size())
        {
            updPianoImg (s - 1);
            workspace.setPID ((orvik::PID_S) orvik::KeyboardModels::all()[(size_t) (s - 1)].pid);
        }

        return;
    }

    if (box == &modeBox)
    {
        workspace.setCtMode (modeBox.getSelectedMode());
        stabilizeControls();
        return;
    }

    auto* control = findSelectedControl();

    if (control == nullptr)
        return;

    const auto s = box->getSelectedId();

    if (s <= 0)
        return;

    const auto id = control->getCid();
    const bool isPiano = id == 31;

    if (box == &typeBox)
    {
        if (isPiano)
            control->setCvValue (s - 1);
        else if (s <= 4)
            control->setMsgType (valOfSele[s - 1]);

        // the value names follow the message type
        updWith (valueBox, *control);
    }
    else if (box == &channelBox)
    {
        control->setChan (s);
    }
    else if (box == &valueBox)
    {
        if (isPiano)
            control->setOcValue (s + 3);
        else
            control->setValue (valueBox.getMappedValue());
    }
    else if (box == &optionBox)
    {
        if (isPiano)
            control->setTranValue (s - 1);
        else if (id == 32)
            control->setSusValue (s - 1);
        else if (id == 18 || id == 20)
            control->setCwValue (s - 1);
    }
}

bool ContentComponent::keyPressed (const juce::KeyPress& key)
{
    // The letter as the key shows it: with or without Shift or Caps Lock.
    if (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode()) == 'R')
    {
        workspace.resetCurrentMap();
        stabilizeControls();
    }
    else if (key == juce::KeyPress::F1Key)
    {
        showAboutDlg();
    }
    else if (auto* control = dynamic_cast<MappableButton*> (juce::Component::getCurrentlyFocusedComponent());
             control != nullptr && isParentOf (control))
    {
        // Arrows move between the panel's controls, selecting as a click does.
        const std::pair<int, juce::Point<int>> ways[] = { { juce::KeyPress::leftKey, { -1, 0 } }, { juce::KeyPress::rightKey, { 1, 0 } },
                                                          { juce::KeyPress::upKey, { 0, -1 } }, { juce::KeyPress::downKey, { 0, 1 } } };

        for (const auto& [code, way] : ways)
            if (key.getKeyCode() == code && ! key.getModifiers().isAnyModifierKeyDown())
            {
                if (auto* next = neighbourOf (*control, way.x, way.y))
                {
                    selectControl (*next);
                    next->grabKeyboardFocus();
                }

                return true;
            }
    }

    // Space presses the focused button or switches "Follow keyboard", as Return does.
    if (orvik::KeyboardUse::pressFocusedButton (key))
        return true;

    return juce::Component::keyPressed (key);
}

void ContentComponent::mouseMove (const juce::MouseEvent& e)
{
    lastMousePosition = e.position;
    logoHover = orvikLogoArea().contains (e.position);
    repaint();
}

void ContentComponent::mouseExit (const juce::MouseEvent&)
{
    logoHover = false;
    repaint();
}

void ContentComponent::mouseDown (const juce::MouseEvent& e)
{
    if (prodLogoArea().contains (e.position))
    {
        repaint();
        return;
    }

    if (orvikLogoArea().contains (e.position))
    {
        logoHover = false;
        repaint();
        showAboutDlg();
    }
}

//==============================================================================
