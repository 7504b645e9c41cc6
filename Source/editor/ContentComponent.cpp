/*
 * Builds the editor window and keeps its picture, boxes, buttons and status texts in step with the
 * workspace. The selection is held in the toggle states of the panel's buttons, with primaryId
 * telling which selected one the boxes describe. A click or arrow key changes the selection and
 * refills the boxes; a box's choice goes through the editing object, after which showEditState
 * refreshes the marks and history. When a whole map or mode changes, stabilizeControls brings the
 * panel and boxes up to date. Lists are set without notification, so a refresh is not taken for a
 * user's choice.
 */
#include "ContentComponent.h"
#include "AttributeBoxes.h"
#include "BinaryData.h"
#include "WindowSize.h"

#include <orvik_ui/orvik_ui.h>
#include <limits>

namespace
{
    juce::Image load (const char* data, int size)     { return juce::ImageCache::getFromMemory (data, size); }
}

// The callbacks given to commands and editing capture this before the body has run. Several of
// them reach the panel, which is null until the body makes it, so they must not be called from
// those members' constructors.
ContentComponent::ContentComponent (Zelmo& w)
    : workspace (w),
      commands (w, { *this, follower, statusLine,
                     [this] (int pid) { showModelOf (pid); },
                     [this] { showWorkspace(); },
                     [this] { followChosenDevice(); } }),
      editing (w, { statusLine,
                    [this] { auto* c = findSelectedControl(); return c != nullptr ? c->getCid() : 0; },
                    [this] { return selectedIds(); },
                    [this] (int mode, int control) { showStep (mode, control); } })
{
    orvik::WindowDialogs::install();

    panel = std::make_unique<MixerSection> (workspace);

    orvikLogo = load (BinaryData::OrvikLogo_png, BinaryData::OrvikLogo_pngSize);
    prodLogo = load (BinaryData::prod_png, BinaryData::prod_pngSize);
    for (const auto& model : orvik::KeyboardModels::all())
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (model.picture, size);
        // A missing picture still takes a place as an empty image, so that keyboards[i] stays the
        // picture of model i, as updPianoImg and the model list expect.
        keyboards.push_back (data != nullptr ? load (data, size) : juce::Image());
    }

    addAndMakeVisible (*panel);

    addAndMakeVisible (modelSelector);
    modelSelector.addListener (this);

    for (int i = 0; i < arrSerie.size(); ++i)
        modelSelector.addItem (arrSerie[i], i + 1);

    // Comes before the pid is read below, because picking a device can change it.
    if (workspace.getCurrentOutputDevice().isEmpty())
        commands.pickDeviceAutomatically();

    const auto pid = (int) workspace.getPID();
    updPianoImg (pid_conv2_isel (pid));
    modelSelector.setSelectedItemIndex (pid_conv2_isel (pid), juce::dontSendNotification);

    modeCaption.setText ("Control Mode", juce::dontSendNotification);
    modeCaption.setColour (juce::Label::textColourId, juce::Colours::black);
    modeCaption.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (modeCaption);
    attributes.addTo (*this);
    attributes.onChoice = [this] (AttributeBoxes::Which which, int item)
    {
        auto* control = findSelectedControl();

        if (control == nullptr)
            return;

        // The edit goes first, since describe reads the workspace: the value box would otherwise
        // be refilled from the old message type.
        editing.choose (which, item);

        // The value names follow the message type.
        if (which == AttributeBoxes::typeBox)
            updWith (AttributeBoxes::valueBox, *control);

        showEditState();
    };

    // Set before the listener is added and without notification, so opening the editor does not
    // count as a mode change.
    modeBox.setSelectedItemIndex ((int) workspace.getCurrentCtMode(), juce::dontSendNotification);
    addAndMakeVisible (modeBox);
    modeBox.addListener (this);

    // Each command's button runs its own command.
    const std::pair<CommandButton*, std::function<void()>> actions[] = {
        { &bar.connect, [this] { commands.connect(); } }, { &bar.send, [this] { commands.sendData(); showEditState(); } },
        { &bar.load, [this] { commands.loadFile(); } },   { &bar.save, [this] { commands.saveFile(); } },
        { &bar.upgrade, [this] { commands.firmwareUpgrade(); } },
        { &bar.undo, [this] { editing.undo(); } },        { &bar.redo, [this] { editing.redo(); } } };

    // The pair is copied into the lambda because the array ends with the constructor. The click
    // goes through runCommand, which gives the keyboard focus back to the button afterwards.
    for (const auto& [button, action] : actions)
        button->onClick = [this, button = button, action = action] { runCommand (*button, action); };

    bar.addTo (*this);

    // The editing commands, from the mouse as from their keys.
    editButton.setTooltip ("Undo, redo, copy and paste settings, number in series, put back to factory, another mode's map, "
                           "the library of maps, backups of every mode (Shift+F10)");
    editButton.onClick = [this]
    {
        editMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&editButton));
    };
    addAndMakeVisible (editButton);

    for (auto* child : panel->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->addListener (this);

    // Touching a control on the keyboard selects it here, as a click on the picture does.
    bar.follow.setToggleState (workspace.followsKeyboard(), juce::dontSendNotification);
    bar.follow.onClick = [this]
    {
        workspace.setFollowsKeyboard (bar.follow.getToggleState());
        followChosenDevice();
    };
    addAndMakeVisible (bar.follow);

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
    juce::Component* const tabOrder[] = { &modelSelector, panel.get(), &modeBox, &getTypeBox(), &getChannelBox(), &getValueBox(),
                                          &getOptionBox(), &bar.upgrade, &bar.connect, &bar.send, &bar.load, &bar.save, &bar.follow,
                                          &bar.undo, &bar.redo, &editButton };

    // Order numbers start at 1, as JUCE treats 0 as no explicit order; the 16 entries get 1 to 16.
    for (int i = 0; i < (int) std::size (tabOrder); ++i)
        tabOrder[i]->setExplicitFocusOrder (i + 1);

    setWantsKeyboardFocus (false);
    // setSize calls resized, which uses the panel, the logos and the boxes, so it must come after
    // they have been made.
    setSize (979, 473);
    stabilizeControls();
}

ContentComponent::~ContentComponent()
{
    // The desktop and the MIDI port notifier can outlive this window; left registered, they would
    // call a deleted object.
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    orvik::MidiPorts::removeListener (this);
}

void ContentComponent::globalFocusChanged (juce::Component* focused)
{
    // The outline lies partly outside the focused component, so the whole window repaints to
    // remove the old one and draw the new.
    repaint();

    // The focus is back in the editor after a box a command showed: it goes to the command.
    if (focusAfterCommand != nullptr && focused != nullptr && isParentOf (focused) && focused != focusAfterCommand.getComponent())
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ContentComponent> (this)]
        {
            // Runs after this focus change is finished; the window may be gone by then, hence the
            // safe pointer. The 10 is the number of retries returnFocusToCommand may make.
            if (safe != nullptr)
                safe->returnFocusToCommand (10);
        });
}

void ContentComponent::paintOverChildren (juce::Graphics& g)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused == nullptr || focused == this || ! isParentOf (focused) || ! focused->isShowing())
        return;

    // Converted to the window's coordinates, since the focused component may sit deeper, such as a
    // control in the panel. The area grows by 2.5 on each side: 94 by 23 becomes 99 by 28.
    const auto area = getLocalArea (focused, focused->getLocalBounds()).toFloat().expanded (2.5f);
    g.setColour (juce::Colour (0xff1e88e5));
    g.drawRoundedRectangle (area, 4.0f, 2.0f);
}

CommandButton& ContentComponent::getCommand (const juce::String& text)
{
    if (auto* command = bar.find (text))
        return *command;

    // An unknown text stops a debug build; otherwise Save's button is returned, because a
    // reference must refer to something.
    jassertfalse;
    return bar.save;
}

juce::Label& ContentComponent::getCaption (int i)
{
    switch (i)
    {
        case 1:  return attributes.caption (AttributeBoxes::valueBox);
        case 2:  return attributes.caption (AttributeBoxes::channelBox);
        case 3:  return attributes.caption (AttributeBoxes::typeBox);
        case 4:  return attributes.caption (AttributeBoxes::optionBox);
        default: return modeCaption;
    }
}

//==============================================================================
void ContentComponent::updPianoImg (int index)
{
    // The index is clamped to the pictures there are: with four pictures, 9 shows the last and -1
    // the first.
    panel->getKeyboardPicture().setImage (keyboards[(size_t) juce::jlimit (0, (int) keyboards.size() - 1, index)]);
}

MappableButton* ContentComponent::findSelectedControl()
{
    // The primary control wins while it is still switched on; otherwise the first switched-on
    // control in the panel's child order is taken. A primaryId left over from a control since
    // deselected is thus passed over.
    if (auto* primary = panel->findControl (primaryId); primary != nullptr && primary->getToggleState())
        return primary;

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

// Lets at most one panel control take the focus by Tab: the selected one, or else the first that
// is enabled and visible. The arrow keys lead on from there. Call it after a change of selection,
// or Tab still stops at the old control.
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
        // along is the distance in the direction asked for and across the distance to the side;
        // for right, (1, 0), they are offset.x and the size of offset.y.
        const auto along = offset.x * (float) dx + offset.y * (float) dy;
        const auto across = std::abs (offset.x * (float) dy) + std::abs (offset.y * (float) dx);

        // Only what lies that way; straight ahead counts more than off to the side.
        if (along <= 0.5f)
            continue;

        // Going right, a control 40 ahead in line scores 40, while one 30 ahead and 10 to the side
        // scores 30 + 2 * 10 = 50, so the first is chosen. On equal scores the earlier child
        // stays.
        if (const auto score = along + 2.0f * across; score < bestScore)
        {
            bestScore = score;
            best = b;
        }
    }

    return best;
}

// Full refresh after the mode or the map as a whole has changed, where updWith and
// updAttrBoxesWith renew just the boxes of one control. With no selection the hint shows and the
// boxes are emptied.
void ContentComponent::stabilizeControls()
{
    panel->setButtonTypes();
    updatePanelTabStop();
    showEditState();
    selectHint.setVisible (findSelectedControl() == nullptr);

    if (auto* selected = findSelectedControl())
    {
        updAttrBoxesWith (*selected);
        return;
    }

    // With no control selected there is nothing for the boxes to show or change.
    attributes.showNothing ("Click a control on the keyboard picture to edit what it sends");
}

void ContentComponent::updAttrBoxesWith (MappableButton& control)
{
    attributes.show (AttributeBoxes::describe (workspace, control.getCid()));
}

void ContentComponent::updWith (AttributeBoxes::Which box, MappableButton& control)
{
    // Describes the whole control but shows a single box, so the box the user has just chosen in
    // is not refilled.
    attributes.show (box, AttributeBoxes::describe (workspace, control.getCid())[(size_t) box]);
}

void ContentComponent::selectControl (MappableButton& control)
{
    clearToggleStates();
    control.setToggleState (true, juce::dontSendNotification);
    selectHint.setVisible (false);
    primaryId = control.getCid();
    updatePanelTabStop();
    updAttrBoxesWith (control);
}

void ContentComponent::toggleInSelection (MappableButton& control)
{
    const auto adding = ! control.getToggleState();
    control.setToggleState (adding, juce::dontSendNotification);

    // A newly added control becomes the primary one and fills the boxes. Taking one away hands
    // them to whichever findSelectedControl gives: with 5 and 7 selected and 7 primary, removing 7
    // leaves 5, while removing 5 keeps 7 as primary.
    if (adding)
        primaryId = control.getCid();
    else if (auto* other = findSelectedControl())
        primaryId = other->getCid();

    updatePanelTabStop();

    // Taking away the last selected control leaves nothing to show, so the full refresh brings
    // back the hint and empties the boxes.
    if (auto* shown = findSelectedControl())
        updAttrBoxesWith (*shown);
    else
        stabilizeControls();

    if (const auto ids = selectedIds(); ids.size() > 1)
        statusLine.say (juce::String (ids.size()) + " controls selected: a box's choice goes to each that takes it.");
}

juce::Array<int> ContentComponent::selectedIds() const
{
    juce::Array<int> ids;

    // The ids come in the order of the control table, not in the order of selection.
    for (const auto& row : Controls::table())
        if (auto* control = panel->findControl (row.id); control != nullptr && control->getToggleState())
            ids.add (row.id);

    return ids;
}

void ContentComponent::showEditState()
{
    // Shows what follows from an edit without refilling the boxes: the marks on changed controls,
    // the dot on Send Data and the Undo and Redo texts.
    panel->showChanged (workspace.controlsChangedFromFactory());
    const auto unsent = workspace.currentMapUnsent();
    bar.send.setMarked (unsent);
    bar.send.setTooltip (unsent ? "The keyboard has not been sent the latest changes of this map" : juce::String());
    const auto& history = workspace.history();
    bar.showHistory (history.nextUndo(), history.canUndo(), history.nextRedo(), history.canRedo());
}

void ContentComponent::showStep (int mode, int control)
{
    // Without notification the list does not call setCtMode, so the workspace must already be in
    // this mode when the refresh below reads it.
    modeBox.setSelectedItemIndex (mode, juce::dontSendNotification);
    stabilizeControls();

    if (auto* shown = panel->findControl (control); shown != nullptr && shown->isEnabled())
    {
        // A control already in the selection keeps the others selected with it; any other replaces
        // the selection.
        if (! shown->getToggleState())
            selectControl (*shown);
        else
            updAttrBoxesWith (*shown);
    }
}

juce::PopupMenu ContentComponent::editMenu()
{
    const auto& history = workspace.history();
    const auto selected = selectedIds();
    juce::PopupMenu menu;
    menu.addItem ("Undo " + history.nextUndo() + "\tCtrl+Z", history.canUndo(), false, [this] { editing.undo(); });
    menu.addItem ("Redo " + history.nextRedo() + "\tCtrl+Shift+Z", history.canRedo(), false, [this] { editing.redo(); });
    menu.addSeparator();
    menu.addItem ("Copy Settings\tCtrl+C", ! selected.isEmpty(), false, [this] { editing.copy(); });
    menu.addItem ("Paste Settings\tCtrl+V", editing.hasCopy() && ! selected.isEmpty(), false, [this] { editing.paste(); showEditState(); });
    menu.addItem ("Number in Series\tCtrl+Shift+N", selected.size() > 1, false, [this] { editing.numberInSeries(); });
    menu.addItem ("Put Back to Factory\tDelete", ! selected.isEmpty(), false, [this] { editing.putBackToFactory(); });

    juce::PopupMenu modes;

    // Offers the other modes as sources; m is captured by value because the loop has ended when an
    // item is chosen.
    for (int m = 0; m < CtMode::count(); ++m)
        if (m != (int) workspace.getCurrentCtMode())
            modes.addItem (CtMode (m).getName(), [this, m] { editing.copyMapFrom (CtMode (m)); });

    menu.addSubMenu ("Copy Map From", modes);
    menu.addSubMenu ("Window Size", WindowSize::menu (workspace.windowSize(), [this] (int size) { statusLine.say (WindowSize::choose (*this, workspace, size)); }));
    menu.addSeparator();
    menu.addItem ("Library of Maps...\tCtrl+L", [this] { commands.library(); });
    menu.addItem ("Save Backup of Every Mode...", [this] { commands.saveBackup(); });
    menu.addItem ("Restore Backup...", [this] { commands.restoreBackup(); showEditState(); });
    return menu;
}

void ContentComponent::showModelOf (int pid)
{
    if (! isPidInRange (pid))
        return;

    workspace.setPID ((orvik::PID_S) pid);

    const auto index = pid_conv2_isel (pid);
    updPianoImg (index);
    modelSelector.setSelectedItemIndex (index, juce::dontSendNotification);
}

void ContentComponent::showWorkspace()
{
    // The workspace is the source here: a notification would run comboBoxChanged, which writes the
    // mode or pid back to it.
    modeBox.setSelectedItemIndex ((int) workspace.getCurrentMap().getCtMode(), juce::dontSendNotification);
    const auto index = pid_conv2_isel ((int) workspace.getPID());
    updPianoImg (index);
    modelSelector.setSelectedItemIndex (index, juce::dontSendNotification);
    stabilizeControls();
}

void ContentComponent::followChosenDevice()
{
    // With the switch off, an empty name takes the place of the port. The status text is renewed
    // in both cases, so a change of port needs just this one call.
    follower.follow (workspace.followsKeyboard() ? workspace.getCurrentOutputDevice() : juce::String());
    showConnectionStatus();
}

// A keyboard came or went. The chosen port is kept while it exists; when it does not and
// exactly one keyboard is there, that one is chosen with its model, as at the start; with
// none, or several (no guess between them), the choice stays, shown as disconnected, until
// the user connects.
void ContentComponent::midiPortsChanged()
{
    if (! orvik::MidiPorts::getOutputNames().contains (workspace.getCurrentOutputDevice()))
    {
        const auto connected = DeviceSelectHelper::getKeyboardNames();

        if (connected.size() == 1)
        {
            workspace.setCurrentOutputDevice (connected[0]);
            showModelOf ((int) orvik::Product::pidFromDeviceName (workspace.getCurrentOutputDevice()));
        }
    }

    // Also runs when the chosen port is there, since it may have just come back: the text then
    // loses its "disconnected".
    followChosenDevice();
}

void ContentComponent::showConnectionStatus()
{
    juce::String text ("No keyboard connected");
    const auto problem = orvik::MidiPorts::serviceProblem();
    // A service problem outranks the port for both text and tooltip. The no-keyboard tooltip
    // appears when no port is chosen, not when the chosen one is disconnected.
    connectionStatus.setTooltip (problem ? problem.describe ({})
                                         : (workspace.getCurrentOutputDevice().isEmpty() ? juce::String (Zelmo::noKeyboardText) : juce::String()));

    // A MIDI service this user may not open shows no keyboard: the cause is what to say.
    if (problem)
        text = problem.summary();
    else if (workspace.getCurrentOutputDevice().isNotEmpty())
        text = orvik::MidiPorts::getOutputNames().contains (workspace.getCurrentOutputDevice())
                   ? workspace.getCurrentOutputDevice()
                   : workspace.getCurrentOutputDevice() + juce::String::fromUTF8 (" \u2014 disconnected");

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
        const auto mods = juce::ModifierKeys::currentModifiers;

        // Shift or the command key (Ctrl on Windows and Linux) adds or removes a control. With
        // nothing selected yet, the click is treated as a plain one.
        if ((mods.isShiftDown() || mods.isCommandDown()) && findSelectedControl() != nullptr)
            toggleInSelection (*control);
        else
            selectControl (*control);

        control->grabKeyboardFocus();
        return;
    }

    if (button != nullptr && button->onClick != nullptr)
        button->onClick();
}

void ContentComponent::runCommand (juce::Button& button, const std::function<void()>& action)
{
    const juce::Component::SafePointer<juce::Button> pressed (&button);
    // The button is noted for the focus after the action has returned, so focus moves during the
    // action do not yet start a return to it.
    action();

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
            // The tries count down at 100 ms each while no box is up, so once the box has gone 10
            // of them give about one second. While a box is up the count stands still.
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
        // Cleared before the grab, because grabbing changes the focus and globalFocusChanged would
        // otherwise run with a return still pending.
        focusAfterCommand = nullptr;
        command->grabKeyboardFocus();
    }
}

void ContentComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &modelSelector)
    {
        // The id is 0 with nothing selected and otherwise the model's index plus 1: id 2 stands
        // for index 1 among the pictures and in KeyboardModels.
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
}

bool ContentComponent::keyPressed (const juce::KeyPress& key)
{
    // The letter as the key shows it: with or without Shift or Caps Lock.
    const auto letter = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
    const auto mods = key.getModifiers();

    if (mods.isCommandDown() && ! mods.isAltDown())
    {
        const std::pair<juce::juce_wchar, std::function<void()>> shortcuts[] = {
            { 'Z', [this, mods] { if (mods.isShiftDown()) editing.redo(); else editing.undo(); } },
            { 'Y', [this] { editing.redo(); } },
            { 'C', [this] { editing.copy(); } },
            { 'V', [this] { editing.paste(); } },
            { 'N', [this, mods] { if (mods.isShiftDown()) editing.numberInSeries(); } },
            { 'L', [this] { commands.library(); } } };

        for (const auto& [shortcut, action] : shortcuts)
            if (letter == shortcut)
            {
                // A listed letter counts as used even when its action does nothing, such as Ctrl+N
                // without Shift.
                action();
                showEditState();
                return true;
            }
    }

    if (key == juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0))
    {
        editMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&editButton));
        return true;
    }

    // With nothing selected, Delete is not taken here and falls through to the steps below.
    if (key == juce::KeyPress::deleteKey && findSelectedControl() != nullptr)
    {
        editing.putBackToFactory();
        return true;
    }

    if (letter == 'R')
    {
        workspace.resetCurrentMap();
        stabilizeControls();
        editing.sayReset();
    }
    else if (key == juce::KeyPress::F1Key)
    {
        commands.about();
    }
    else if (auto* control = dynamic_cast<MappableButton*> (juce::Component::getCurrentlyFocusedComponent());
             control != nullptr && isParentOf (control))
    {
        // Arrows move between the panel's controls, selecting as a click does.
        const std::pair<int, juce::Point<int>> ways[] = { { juce::KeyPress::leftKey, { -1, 0 } }, { juce::KeyPress::rightKey, { 1, 0 } },
                                                          { juce::KeyPress::upKey, { 0, -1 } }, { juce::KeyPress::downKey, { 0, 1 } } };

        for (const auto& [code, way] : ways)
            if (key.getKeyCode() == code && (! mods.isAnyModifierKeyDown() || mods == juce::ModifierKeys::shiftModifier))
            {
                // The step starts from the focused control, which need not be the primary one.
                // With no neighbour that way the selection stays, yet the key still counts as
                // used.
                if (auto* next = neighbourOf (*control, way.x, way.y))
                {
                    // With Shift the selection grows to take the next control in.
                    if (mods.isShiftDown())
                    {
                        // Stepping with Shift onto a control already selected moves just the
                        // focus, since toggling would take it out.
                        if (! next->getToggleState())
                            toggleInSelection (*next);
                    }
                    else
                    {
                        selectControl (*next);
                    }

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
    // Kept because the About hint is drawn beside the pointer, which is also why a move repaints
    // even without a change of logoHover.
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
        // The hint is taken down before the About box opens, so it does not stay painted behind
        // it.
        logoHover = false;
        repaint();
        commands.about();
    }
}

//==============================================================================
// Where the editor's parts sit, and what it draws itself: the background, the panel's frame
// and outline, the logos and the "About.." hint over the maker's logo.

void ContentComponent::resized()
{
    const auto w = getWidth(), h = getHeight();

    modelSelector.setBounds ((int) ((double) w - 210.6 - 26.0), 16, 210, 22);
    editButton.setBounds (130, 16, 70, 22);
    // At the size of 979 by 473 this runs from x 593 to 953, and the status line gets 593 - 45 -
    // 12 = 536, ending 12 short of it.
    connectionStatus.setBounds (w - 26 - 360, 340, 360, 20);
    statusLine.setBounds (45, 340, connectionStatus.getX() - 45 - 12, 20);

    modeBox.setBounds (45, h - 65, 200, 22);
    modeCaption.setBounds (modeBox.getX(), h - 85, modeBox.getWidth(), 22);
    // The row starts at 45 + 200 + 30 = 275. The hint below takes its place from the boxes' bounds
    // and so must come after.
    attributes.layOut (modeBox.getRight() + 30, h - 65);
    selectHint.setBounds (getTypeBox().getX(), h - 108, getOptionBox().getRight() - getTypeBox().getX(), 20);
    bar.layOut (h - 33);
    // The panel hangs from the product logo's lower edge, so a picture of another height moves the
    // controls, while the outline in paint stays put.
    panel->setBounds (0, (int) prodLogoArea().getBottom(), getWidth(), getHeight());
}

juce::Rectangle<float> ContentComponent::orvikLogoArea() const
{
    return { 34.0f, 10.0f, (float) (orvikLogo.getWidth() / 2), (float) (orvikLogo.getHeight() / 2) };
}

juce::Rectangle<float> ContentComponent::prodLogoArea() const
{
    // Centred on x = 465 at full size: a width of 200 gives x 365 to 565.
    return { (float) (465 - prodLogo.getWidth() / 2), 8.0f, (float) prodLogo.getWidth(), (float) prodLogo.getHeight() };
}

void ContentComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    g.fillAll (juce::Colour (0xffeeeeee));

    // At width 979 the frame runs from x 26 to 953 and ends at y 336, just above the status texts
    // at 340.
    const juce::Rectangle<float> frame (26.0f, 50.0f, w - 52.0f, 286.0f);
    g.setColour (juce::Colour (0xffc8c8c8));
    g.fillRoundedRectangle (frame, 15.0f);
    g.setColour (juce::Colour (0xffbbbbbb));
    g.drawRoundedRectangle (frame, 15.0f, 2.0f);

    juce::Path outline;
    outline.startNewSubPath (242.0f, 219.0f);
    outline.lineTo (242.0f, 88.0f);
    outline.lineTo (947.0f, 88.0f);
    outline.lineTo (947.0f, 330.0f);
    outline.lineTo (138.0f, 330.0f);
    outline.lineTo (138.0f, 219.0f);
    outline.closeSubPath();
    g.setColour (juce::Colour (0xff999999));
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    paintLogos (g);

    if (logoHover)
    {
        // Lifted by 10, half its height, to stand level with the pointer: at (60, 30) it covers y
        // 20 to 40 and starts at x 60.
        const juce::Rectangle<float> box (lastMousePosition.x, lastMousePosition.y - 10.0f, 51.8f, 20.0f);
        g.setColour (juce::Colour (0xdfffffff));
        g.fillRoundedRectangle (box, 5.0f);
        g.setColour (juce::Colours::black);
        g.drawText ("About..", juce::Rectangle<int> ((int) box.getX(), (int) box.getY(), 51, 20),
                    juce::Justification::centred, true);
    }
}

void ContentComponent::paintLogos (juce::Graphics& g)
{
    g.drawImage (orvikLogo, orvikLogoArea(), juce::RectanglePlacement::stretchToFit);
    g.drawImage (prodLogo, prodLogoArea(), juce::RectanglePlacement::stretchToFit);
}
