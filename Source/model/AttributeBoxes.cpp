#include "AttributeBoxes.h"

namespace AttributeBoxes
{

juce::String Box::selectedText() const
{
    return juce::isPositiveAndBelow (selected, items.size()) ? items[selected] : juce::String();
}

namespace
{
    /** What filling a box needs to know of the control. */
    struct Context
    {
        int id, mode;
        bool isPiano, pedal, mackie;
        int code, kind;
        const juce::uint8* keys;        // the live keys' bytes
        const juce::uint8* pedalRow;
        int factoryValue;       // the control's factory value byte in the current map's mode
        int sustain, clockwise;
    };

    int fillType (Box& box, const Context& c)
    {
        if (c.isPiano)
        {
            for (int i = 0; i < 7; ++i)
                box.items.add (arrCurv[i]);

            return c.keys[3];
        }

        for (int i = 0; i < 4; ++i)
            box.items.add (juce::String (i + 1) + ") " + msgTypes[i]);

        return c.pedal || c.mackie ? Defa::selForMsgType (c.code) : -1;
    }

    int fillChannel (Box& box, const Context& c)
    {
        for (int channel = 1; channel <= 16; ++channel)
            box.items.add (juce::String (channel));

        if (c.isPiano)  return c.keys[0] & 0x0F;
        if (c.pedal)    return c.pedalRow[1] & 0x0F;
        if (c.mackie)   return Defa::getChan (c.mode, c.id) - 1;
        return -1;
    }

    /** The keys' octave or transposition: thirteen steps, whose live byte holds the step + 4. */
    int fillKeysStep (Box& box, const char (&names)[16][3], juce::uint8 liveByte)
    {
        for (int i = 0; i < 13; ++i)
            box.items.add (names[i]);

        return liveByte - 4;
    }

    int fillValue (Box& box, const Context& c)
    {
        if (c.isPiano)
            return fillKeysStep (box, arrOcta, c.keys[1]);

        if (c.pedal)
        {
            const auto type = juce::jmax (0, Defa::selForMsgType (c.code));

            for (int n = 0; n < 128; ++n)
            {
                box.items.add (juce::String (n) + ") " + NCPP[type][n]);
                box.values.add (n);
            }

            return c.pedalRow[2];
        }

        const auto n = Defa::nSelsInFunc2 (c.mode, c.kind);

        for (int k = 0; k < n; ++k)
        {
            box.items.add (juce::String (k) + ") " + Defa::getName3 (c.mode, c.kind, k, c.code));
            box.values.add (Defa::getValue2 (c.mode, c.kind, k));
        }

        return c.mackie ? Defa::selForval2 (c.mode, c.kind, c.factoryValue) : -1;
    }

    int fillOption (Box& box, const Context& c)
    {
        if (c.isPiano)
            return fillKeysStep (box, arrTran, c.keys[2]);

        if (c.pedal)
        {
            box.items.addArray ({ arrSus[0], arrSus[1] });
            return c.id == 32 ? c.sustain : -1;
        }

        if (isUsdf (c.mode))
        {
            box.items.addArray ({ juce::String ("1) ") + arrCw[0], juce::String ("2) ") + arrCw[1] });
            return c.id == 18 || c.id == 20 ? c.clockwise : -1;
        }

        return -1;
    }
}

CtKind kindOnThePanel (int id)
{
    switch (id)
    {
        case 31:                            return CtKind::piano;
        case 32: case 33: case 34: case 35: return CtKind::pedalAndWheel;
        case 18:                            return CtKind::jogWheel;
        case 21:                            return CtKind::fader;
        default:                            return CtKind::button;
    }
}

Description describe (const Zelmo& workspace, const juce::ValueTree& control)
{
    Description d;
    const auto id = (int) control[Tags::id];
    const auto mode = (int) workspace.getCurrentCtMode();
    const bool isPiano = id == 31;
    const bool pedal = Defa::controlIsPedalOrWheel (id);

    d[typeBox].caption = isPiano ? "Velocity Curve" : "Msg Type";
    d[channelBox].caption = "Channel";
    d[valueBox].caption = isPiano ? "Octave" : "Message";
    d[optionBox].caption = isPiano ? "Trans" : (pedal ? "Sustain" : "Clockwise");

    if (isPiano)
    {
        for (auto& box : d)
            box.enabled = true;
    }
    else if (pedal)
    {
        d[typeBox].enabled = d[channelBox].enabled = true;
        d[valueBox].enabled = id != 34;
        d[optionBox].enabled = id == 32;
    }
    else if (isUsdf (mode))
    {
        d[typeBox].enabled = id != 19 && id != 20;
        d[channelBox].enabled = id != 21;
        d[valueBox].enabled = true;
        d[optionBox].enabled = id == 18 || id == 20;
    }

    // A greyed box says why: a mode that fixes what its buttons send, or a setting this
    // control does not have.
    const auto fixedByMode = ! isPiano && ! pedal && ! isUsdf (mode);

    for (auto& box : d)
        if (! box.enabled)
            box.tooltip = fixedByMode ? "Fixed in " + CtMode (mode).getName() + " mode - choose User Defined to edit"
                                      : box.caption + " does not apply to this control";

    const Context c { id, mode, isPiano, pedal, mode != CtMode::proTools,
                      isPiano ? 9 : Defa::getMstyForSel (CtType (control[Tags::type].toString())),
                      (int) kindOnThePanel (id), workspace.tables().piano, workspace.tables().pedalRow (id), workspace.getMsVal (id),
                      (int) control[Tags::susva], (int) control[Tags::cwva] };

    d[typeBox].selected = fillType (d[typeBox], c);
    d[channelBox].selected = fillChannel (d[channelBox], c);
    d[valueBox].selected = fillValue (d[valueBox], c);
    d[optionBox].selected = fillOption (d[optionBox], c);
    return d;
}

Description describe (const Zelmo& workspace, int id)
{
    const auto control = workspace.getCurrentMap().getControlById (id);
    return control.isValid() ? describe (workspace, control) : Description();
}

} // namespace AttributeBoxes
