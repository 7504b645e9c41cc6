/*
 * Carries the editor's clickable controls and lists. What a panel button reports is read from
 * values bound to a map node, while its setters send an edit to the workspace instead of writing
 * the node. setMapping must come before an edit, since it supplies the control's id. The combo
 * boxes turn a selected index into a number or a mode, and the command button paints a mark over
 * its normal look.
 */
#include "Buttons.h"

int ModIdForSel::operator[] (int index) const noexcept
{
    // An index outside the table, such as -1 for no selection, falls back to Cubase's identifier.
    return juce::isPositiveAndBelow (index, size()) ? index : (int) CtMode::cubase;
}

int ModIdForSel::size() const noexcept     { return CtMode::count(); }

const ModIdForSel modIdForSel {};

//==============================================================================
MappableButton::MappableButton (const juce::String& name, Zelmo& w)
    : juce::TextButton (name), workspace (w)
{
    setColour (juce::TextButton::buttonOnColourId, juce::Colours::greenyellow);
}

void MappableButton::setMapping (juce::ValueTree control)
{
    cid = (int) control[Tags::id];

    // Binding again replaces the earlier node, so the getters then follow the new one. The null
    // undo manager would leave writes through these values out of an undo history; here they are
    // just read.
    for (auto [value, name] : { std::pair { &typeValue, &Tags::type }, std::pair { &sustainValue, &Tags::susva },
                                std::pair { &clockwiseValue, &Tags::cwva } })
        value->referTo (control.getPropertyAsValue (*name, nullptr, false));
}

void MappableButton::edit (const juce::Identifier& attribute, int value)
{
    workspace.apply ({ cid, attribute, value });
}

// The message code is stored as a type selection; getMsgType maps the bound type's text back to a
// code.
void MappableButton::setMsgType (int code)              { edit (Tags::type, Defa::selForMsgType (code)); }
void MappableButton::setChan (int channel)              { edit (Tags::chan, channel); }
void MappableButton::setValue (int value)               { edit (Tags::value, value); }
void MappableButton::setCvValue (int curve)             { edit (Tags::cvva, curve); }
void MappableButton::setOcValue (int octaveByte)        { edit (Tags::ocva, octaveByte); }
void MappableButton::setTranValue (int transposition)   { edit (Tags::tranva, transposition); }
void MappableButton::setSusValue (int sustain)          { edit (Tags::susva, sustain); }
void MappableButton::setCwValue (int clockwise)         { edit (Tags::cwva, clockwise); }

int MappableButton::getMsgType() const
{
    return Defa::getMstyForSel (CtType (typeValue.getValue().toString()));
}

//==============================================================================
int MapComboBox::getMappedValue() const
{
    const auto index = getSelectedItemIndex();
    return juce::isPositiveAndBelow (index, values.size()) ? values[index] : 0;
}

//==============================================================================
CtModeComboBox::CtModeComboBox()
{
    for (int i = 0; i < CtMode::count(); ++i)
    {
        const auto name = CtMode::nameForType (i);

        if (name.isNotEmpty())
            addItem (juce::String (i + 1) + ") " + name, i + 1);
    }
}

CtMode CtModeComboBox::getSelectedMode() const
{
    const auto index = getSelectedItemIndex();
    return juce::isPositiveAndBelow (index, modIdForSel.size()) ? CtMode (modIdForSel[index]) : CtMode (CtMode::cubase);
}

//==============================================================================
void CommandButton::setMarked (bool shouldBeMarked)
{
    if (marked != shouldBeMarked)
    {
        marked = shouldBeMarked;
        repaint();
    }
}

void CommandButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    juce::TextButton::paintButton (g, highlighted, down);

    if (marked)
    {
        // On a button 94 wide the dot spans x 85 to 92, 2 from the right and top edges.
        const auto dot = juce::Rectangle<float> (7.0f, 7.0f).withPosition ((float) getWidth() - 9.0f, 2.0f);
        g.setColour (juce::Colour (0xffff8000));
        g.fillEllipse (dot);
        g.setColour (juce::Colours::white);
        g.drawEllipse (dot, 1.0f);
    }
}

bool MapComboBox::keyPressed (const juce::KeyPress& key)
{
    // Type-ahead gets the key first; a key it does not take goes to the combo box's own handling.
    return typeAhead.keyPressed (*this, key) || juce::ComboBox::keyPressed (key);
}

bool CtModeComboBox::keyPressed (const juce::KeyPress& key)
{
    return typeAhead.keyPressed (*this, key) || juce::ComboBox::keyPressed (key);
}
