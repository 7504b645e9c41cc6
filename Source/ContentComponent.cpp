#include "ContentComponent.h"
#include "AttributeBoxes.h"
#include "AboutComponent.h"
#include "BinaryData.h"

#include <orvik_firmware/orvik_firmware.h>

void ContentComponent::showResult (const juce::String& title, const juce::String& message)
{
    orvik::Dialogs::showMessageAsync (orvik::Dialogs::Kind::warning, title, message);
}

namespace
{
    enum CaptionIndex { modeCaption, valueCaption, channelCaption, typeCaption, optionCaption };

    juce::Image load (const char* data, int size)     { return juce::ImageCache::getFromMemory (data, size); }
}

ContentComponent::ContentComponent()
{
    for (auto& c : captions)
        c = std::make_unique<juce::Label>();

    panel = std::make_unique<MixerSection>();

    orvikLogo = load (BinaryData::OrvikLogo_png, BinaryData::OrvikLogo_pngSize);
    prodLogo = load (BinaryData::prod_png, BinaryData::prod_pngSize);
    keyboards[0] = load (BinaryData::kbd3_png, BinaryData::kbd3_pngSize);
    keyboards[1] = load (BinaryData::kbd4_png, BinaryData::kbd4_pngSize);
    keyboards[2] = load (BinaryData::kbd5_png, BinaryData::kbd5_pngSize);
    keyboards[3] = load (BinaryData::kbd6_png, BinaryData::kbd6_pngSize);
    keyboards[4] = load (BinaryData::kbd8_png, BinaryData::kbd8_pngSize);

    addAndMakeVisible (*panel);

    addAndMakeVisible (modelSelector);
    modelSelector.addListener (this);

    for (int i = 0; i < 5; ++i)
        modelSelector.addItem (arrSerie[i], i + 1);

    if (g_lastSelectedDevice.isEmpty())
        pickDeviceAutomatically();

    auto* z = Zelmo::getInstance();
    const auto pid = z != nullptr ? (int) z->getPID() : 133;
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

    addAndMakeVisible (modeBox);
    modeBox.addListener (this);

    for (auto* box : { &typeBox, &channelBox, &valueBox, &optionBox })
    {
        addAndMakeVisible (*box);
        box->addListener (this);
        box->setWantsKeyboardFocus (false);
    }

    for (auto* c : commands())
    {
        addAndMakeVisible (*c);
        c->addListener (this);
    }

    for (auto* child : panel->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->addListener (this);

    setWantsKeyboardFocus (true);
    setSize (979, 473);
}

ContentComponent::~ContentComponent() = default;

CommandButton& ContentComponent::getCommand (const juce::String& text)
{
    for (auto* c : commands())
        if (c->getButtonText() == text)
            return *c;

    jassertfalse;
    return saveButton;
}

//==============================================================================
void ContentComponent::resized()
{
    updLayoutOfComboBoxes();
    updLayoutOfCommandBtns();
    panel->setBounds (0, (int) prodLogoArea().getBottom(), getWidth(), getHeight());
}

void ContentComponent::updLayoutOfComboBoxes()
{
    const auto w = getWidth(), h = getHeight();

    modelSelector.setBounds ((int) ((double) w - 210.6 - 26.0), 16, 210, 22);

    modeBox.setBounds (45, h - 65, 200, 22);
    typeBox.setBounds (modeBox.getWidth() + 75, h - 65, 110, 22);
    channelBox.setBounds (modeBox.getWidth() + typeBox.getWidth() + 105, h - 65, 110, 22);
    valueBox.setBounds (modeBox.getWidth() + typeBox.getWidth() + channelBox.getWidth() + 135, h - 65, 200, 22);
    optionBox.setBounds (valueBox.getX() + valueBox.getWidth() + 30, h - 65, 110, 22);

    const std::pair<CaptionIndex, juce::Component*> captionBoxes[] = {
        { modeCaption, &modeBox }, { valueCaption, &valueBox }, { channelCaption, &channelBox },
        { typeCaption, &typeBox }, { optionCaption, &optionBox }
    };

    for (const auto& [index, box] : captionBoxes)
        captions[(size_t) index]->setBounds (box->getX(), h - 85, box->getWidth(), 22);
}

void ContentComponent::updLayoutOfCommandBtns()
{
    const auto h = getHeight();
    const auto width = 94;
    upgradeButton.setBounds (65, h - 33, width, 23);
    connectButton.setBounds (width + 249, h - 33, width, 23);
    sendButton.setBounds (width + 355, h - 33, width, 23);
    loadButton.setBounds (width + 461, h - 33, width, 23);
    saveButton.setBounds (width + 567, h - 33, width, 23);
}

juce::Rectangle<float> ContentComponent::orvikLogoArea() const
{
    return { 34.0f, 10.0f, (float) (orvikLogo.getWidth() / 2), (float) (orvikLogo.getHeight() / 2) };
}

juce::Rectangle<float> ContentComponent::prodLogoArea() const
{
    return { (float) (465 - prodLogo.getWidth() / 2), 8.0f, (float) prodLogo.getWidth(), (float) prodLogo.getHeight() };
}

void ContentComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    g.fillAll (juce::Colour (0xffeeeeee));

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

//==============================================================================
void ContentComponent::updPianoImg (int index)
{
    panel->getKeyboardPicture().setImage (keyboards[juce::jlimit (0, 4, index)]);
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

void ContentComponent::stabilizeControls()
{
    panel->setButtonTypes();

    if (auto* selected = findSelectedControl())
        updAttrBoxesWith (*selected);
}

void ContentComponent::updAttrBoxesWith (MappableButton& control)
{
    const auto id = control.getCid();
    const auto mode = Zelmo::getInstance() != nullptr ? (int) Zelmo::getInstance()->getCurrentCtMode() : 1;
    const bool isPiano = id == 31;
    const bool pedal = Defa::controlIsPedalOrWheel (id);

    captions[typeCaption]->setText (isPiano ? "Velocity Curve" : "Msg Type", juce::dontSendNotification);
    captions[valueCaption]->setText (isPiano ? "Octave" : "Message", juce::dontSendNotification);
    captions[optionCaption]->setText (isPiano ? "Trans" : (pedal ? "Sustain" : "Clockwise"), juce::dontSendNotification);

    bool type = false, channel = false, value = false, option = false;

    if (isPiano)
    {
        type = channel = value = option = true;
    }
    else if (pedal)
    {
        type = channel = true;
        value = id != 34;
        option = id == 32;
    }
    else if (isUsdf (mode))
    {
        type = id != 19 && id != 20;
        channel = id != 21;
        value = true;
        option = id == 18 || id == 20;
    }

    typeBox.setEnabled (type);
    channelBox.setEnabled (channel);
    valueBox.setEnabled (value);
    optionBox.setEnabled (option);

    // Where a mode fixes what a button sends, the boxes say so where the user looks.
    const auto fixed = ! isPiano && ! pedal && ! isUsdf (mode)
                           ? "Fixed in " + CtMode (mode).getName() + " mode - choose User Defined to edit"
                           : juce::String();

    for (auto* box : { &typeBox, &channelBox, &valueBox, &optionBox })
        box->setTooltip (box->isEnabled() ? juce::String() : fixed);

    updWith (channelBox, control);
    updWith (typeBox, control);
    updWith (valueBox, control);
    updWith (optionBox, control);
}

void ContentComponent::updWith (MapComboBox& box, MappableButton& control)
{
    box.clear (juce::dontSendNotification);
    box.get_values().clear();

    const auto id = control.getCid();
    const auto mode = Zelmo::getInstance() != nullptr ? (int) Zelmo::getInstance()->getCurrentCtMode() : 1;
    const AttributeBoxes::Context context { control, id, mode, id == 31, Defa::controlIsPedalOrWheel (id), mode != CtMode::proTools,
                               id == 31 ? 9 : control.getMsgType(), (int) control.getType(),
                               suExPiMo + mappCid2Ind (id) * rowSize };

    int selected = -1;

    if (&box == &typeBox)           selected = AttributeBoxes::fillType (box, context);
    else if (&box == &channelBox)   selected = AttributeBoxes::fillChannel (box, context);
    else if (&box == &valueBox)     selected = AttributeBoxes::fillValue (box, context);
    else if (&box == &optionBox)    selected = AttributeBoxes::fillOption (box, context);

    box.setSelectedItemIndex (selected, juce::dontSendNotification);
}

//==============================================================================
void ContentComponent::buttonClicked (juce::Button* button)
{
    if (auto* control = dynamic_cast<MappableButton*> (button))
    {
        clearToggleStates();
        control->setToggleState (true, juce::dontSendNotification);
        control->grabKeyboardFocus();
        updAttrBoxesWith (*control);
        return;
    }

    if (button == &connectButton)        chooseOutputDevice();
    else if (button == &sendButton)      sendData();
    else if (button == &loadButton)      loadFile();
    else if (button == &saveButton)      saveFile();
    else if (button == &upgradeButton)   doFirmwareUpgrade();
}

void ContentComponent::comboBoxChanged (juce::ComboBox* box)
{
    auto* z = Zelmo::getInstance();

    if (z == nullptr)
        return;

    if (box == &modelSelector)
    {
        const auto s = modelSelector.getSelectedId();

        if (s >= 1 && s <= 5)
        {
            updPianoImg (s - 1);
            z->setPID ((orvik::PID_S) (133 + s - 1));
        }

        return;
    }

    if (box == &modeBox)
    {
        z->setCtMode (modeBox.getSelectedMode());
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
        if (auto* z = Zelmo::getInstance())
        {
            // Resetting a map rewrites the live tables with the factory image; making the mode
            // current again brings them back into step with every map.
            z->getCurrentMap().reset();
            z->setCtMode (z->getCurrentCtMode());
            stabilizeControls();
        }
    }
    else if (key == juce::KeyPress::F1Key)
    {
        showAboutDlg();
    }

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
void ContentComponent::doFirmwareUpgrade()
{
    if (auto* z = Zelmo::getInstance())
        orvik::FirmwareUpgrade::runWizardDialogModal ((int) z->getPID(), this, true, true, false);
}

void ContentComponent::showAboutDlg() const
{
    orvik::Dialogs::showAsync (std::make_unique<AboutComponent>(), "About Tonvela S (Harmek III) Vask");
}

void ContentComponent::showModelOf (int pid)
{
    if (! isPidInRange (pid))
        return;

    if (auto* z = Zelmo::getInstance())
        z->setPID ((orvik::PID_S) pid);

    const auto index = pid_conv2_isel (pid);
    updPianoImg (index);
    modelSelector.setSelectedItemIndex (index, juce::dontSendNotification);
}

void ContentComponent::pickDeviceAutomatically()
{
    g_lastSelectedDevice = getFirstDevnamByPidRange (isPidInRange);
    const auto pid = (int) orvik::Product::pidFromDeviceName (g_lastSelectedDevice);

    if (isPidInRange (pid))
        if (auto* z = Zelmo::getInstance())
            z->setPID ((orvik::PID_S) pid);
}

void ContentComponent::chooseOutputDevice()
{
    if (g_lastSelectedDevice.isEmpty())
        g_lastSelectedDevice = getFirstDevnamByPidRange (isPidInRange);

    DeviceSelectComponent chooser;
    const auto result = orvik::Dialogs::runModal (chooser, "Select your device", this, true);

    if (result > 0)
        if (auto* z = Zelmo::getInstance())
            z->setCurrentOutputDevice (chooser.getLastSelectedDevice());

    showModelOf ((int) orvik::Product::pidFromDeviceName (g_lastSelectedDevice));
}

void ContentComponent::sendData()
{
    auto* z = Zelmo::getInstance();

    if (z == nullptr)
        return;

    if (g_lastSelectedDevice.isEmpty())
    {
        g_lastSelectedDevice = getFirstDevnamByPidRange (isPidInRange);
        showModelOf ((int) orvik::Product::pidFromDeviceName (g_lastSelectedDevice));
    }

    z->setCurrentOutputDevice (g_lastSelectedDevice);
    const auto result = z->sendCurrentMapping();
    showResult ("Send Mapping", result.failed() ? result.getErrorMessage() : juce::String ("Done!"));
}

juce::File ContentComponent::chooseMappingFile (bool forSaving)
{
    return forSaving ? orvik::Dialogs::chooseFileToSave ("Save Mapping", {}, "*.vask")
                     : orvik::Dialogs::chooseFileToOpen ("Load Mapping", {}, "*.vask");
}

void ContentComponent::loadFile()
{
    const auto file = chooseMappingFile (false);

    if (file == juce::File())
        return;

    auto* z = Zelmo::getInstance();

    if (z == nullptr)
        return;

    const auto result = z->openFile (file);

    modeBox.setSelectedItemIndex ((int) z->getCurrentMap().getCtMode(), juce::dontSendNotification);
    const auto index = pid_conv2_isel ((int) z->getPID());
    updPianoImg (index);
    modelSelector.setSelectedItemIndex (index, juce::dontSendNotification);
    stabilizeControls();

    if (result.failed())
        showResult ("Load Mapping", result.getErrorMessage());
}

void ContentComponent::saveFile()
{
    const auto file = chooseMappingFile (true);

    if (file == juce::File())
        return;

    if (auto* z = Zelmo::getInstance())
    {
        const auto result = z->saveCurrentMapping (file);

        if (result.failed())
            showResult ("Save Mapping", result.getErrorMessage());
    }
}
