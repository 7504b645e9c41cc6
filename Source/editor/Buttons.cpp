#include "Buttons.h"

namespace
{
    void setLowNibble (juce::uint8& b, int v)   { b = (juce::uint8) ((b & 0xF0) | (v & 0x0F)); }
    void setHighNibble (juce::uint8& b, int v)  { b = (juce::uint8) ((b & 0x0F) | ((v & 0x0F) << 4)); }

    void bind (juce::Value& value, juce::ValueTree& node, const juce::Identifier& name)
    {
        value.referTo (node.getPropertyAsValue (name, nullptr, false));
    }
}

int ModIdForSel::operator[] (int index) const noexcept
{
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
    bind (typeValue, control, Tags::type);
    bind (chanValue, control, Tags::chan);

    if (isPiano())
    {
        bind (octaveValue, control, Tags::ocva);
        bind (transpositionValue, control, Tags::tranva);
        bind (curveValue, control, Tags::cvva);
        return;
    }

    bind (valueValue, control, Tags::value);

    if (cid == 32)
        bind (sustainValue, control, Tags::susva);
    else if (cid == 18 || cid == 20)
        bind (clockwiseValue, control, Tags::cwva);
}

bool MappableButton::inUserDefined() const
{
    return isUsdf (workspace.getCurrentCtMode());
}

juce::uint8* MappableButton::row() const
{
    if (isPedalOrWheel())
        return workspace.tables().pedalRow (cid);

    if (! isPiano() && inUserDefined())
        return workspace.tables().userDefinedRow (cid);

    return nullptr;
}

void MappableButton::setMsgType (int code)
{
    if (! isPiano())
    {
        if (auto* r = row())
        {
            setLowNibble (r[0], code);
            setHighNibble (r[1], code);
        }
    }

    const auto type = Defa::selForMsgType (code);
    typeValue = type >= 0 ? CtType (type).getSlug() : juce::String();
}

void MappableButton::setChan (int channel)
{
    if (isPiano())
        setLowNibble (workspace.tables().piano[0], channel - 1);
    else if (auto* r = row())
        setLowNibble (r[1], channel - 1);

    chanValue = channel;
}

void MappableButton::setValue (int value)
{
    if (! isPiano())
        if (auto* r = row())
            r[2] = (juce::uint8) value;

    valueValue = value;
}

void MappableButton::setCvValue (int curve)
{
    workspace.tables().piano[3] = (juce::uint8) curve;
    curveValue = curve;
}

void MappableButton::setOcValue (int octaveByte)
{
    workspace.tables().piano[1] = (juce::uint8) octaveByte;
    octaveValue = octaveByte;
}

namespace
{
    /** A table row's on/off pair: bytes 3 and 4 hold the "on" value and 0, or 0 and it. */
    void writeSwitch (juce::uint8* row, bool on, juce::uint8 onValue)
    {
        row[3] = on ? onValue : 0;
        row[4] = on ? 0 : onValue;
    }
}

void MappableButton::setTranValue (int transposition)
{
    workspace.tables().piano[2] = (juce::uint8) (transposition + 4);
    transpositionValue = transposition;
}

void MappableButton::setSusValue (int sustain)
{
    if (isPedalOrWheel())
        writeSwitch (workspace.tables().pedalRow (cid), sustain != 0, 127);

    sustainValue = sustain;
}

void MappableButton::setCwValue (int clockwise)
{
    if (inUserDefined())
        writeSwitch (workspace.tables().userDefinedRow (cid), clockwise != 0, 64);

    clockwiseValue = clockwise;
}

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
