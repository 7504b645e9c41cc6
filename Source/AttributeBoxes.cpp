/*
 * Fills a combo box with the choices for one attribute of the selected control and returns the
 * index of its current setting. The piano case is tested first, then whichever other cases differ
 * for that attribute. Item ids are the index plus one, because JUCE reserves id 0 for no
 * selection. The functions only append, so the box has to arrive cleared.
 */
#include "AttributeBoxes.h"

namespace AttributeBoxes
{

namespace
{
    void addItems (MapComboBox& box, const juce::StringArray& texts)
    {
        for (int i = 0; i < texts.size(); ++i)
            box.addItem (texts[i], i + 1);
    }
}

int fillType (MapComboBox& box, const Context& c)
{
    if (c.isPiano)
    {
        for (int i = 0; i < 7; ++i)
            box.addItem (arrCurv[i], i + 1);

        return ::piano[3];
    }

    for (int i = 0; i < 4; ++i)
        box.addItem (juce::String (i + 1) + ") " + msgTypes[i], i + 1);

    return c.pedal || c.mackie ? Defa::selForMsgType (c.code) : -1;
}

int fillChannel (MapComboBox& box, const Context& c)
{
    for (int channel = 1; channel <= 16; ++channel)
        box.addItem (juce::String (channel), channel);

    // The low four bits count channels from 0, so they already are the item index: 0x93 gives 3,
    // the item for channel 4.
    if (c.isPiano)  return ::piano[0] & 0x0F;
    if (c.pedal)    return c.pedalRow[1] & 0x0F;
    if (c.mackie)   return Defa::getChan (c.mode, c.id) - 1;
    return -1;
}

int fillValue (MapComboBox& box, const Context& c)
{
    if (c.isPiano)
    {
        for (int i = 0; i < 13; ++i)
            box.addItem (arrOcta[i], i + 1);

        // Stored values sit four above the index: 4 selects the first entry, 16 the last.
        return ::piano[1] - 4;
    }

    if (c.pedal)
    {
        // A negative result would index before the start of NCPP, so it falls back to row 0.
        const auto type = juce::jmax (0, Defa::selForMsgType (c.code));

        for (int n = 0; n < 128; ++n)
        {
            box.addItem (juce::String (n) + ") " + NCPP[type][n], n + 1);
            box.get_values().add (n);
        }

        return c.pedalRow[2];
    }

    const auto n = Defa::nSelsInFunc2 (c.mode, c.kind);

    for (int k = 0; k < n; ++k)
    {
        box.addItem (juce::String (k) + ") " + Defa::getName3 (c.mode, c.kind, k, c.code), k + 1);
        box.get_values().add (Defa::getValue2 (c.mode, c.kind, k));
    }

    // The control holds a value, not a position, so selForval2 turns it into an index.
    return c.mackie ? Defa::selForval2 (c.mode, c.kind, Defa::getMsVal (c.id)) : -1;
}

int fillOption (MapComboBox& box, const Context& c)
{
    if (c.isPiano)
    {
        for (int i = 0; i < 13; ++i)
            box.addItem (arrTran[i], i + 1);

        return ::piano[2] - 4;
    }

    if (c.pedal)
    {
        addItems (box, { arrSus[0], arrSus[1] });
        // Other pedals get the same two choices with none selected.
        return c.id == 32 ? c.control.getSusValue() : -1;
    }

    if (isUsdf (c.mode))
    {
        addItems (box, { juce::String ("1) ") + arrCw[0], juce::String ("2) ") + arrCw[1] });
        return c.id == 18 || c.id == 20 ? c.control.getCwValue() : -1;
    }

    return -1;
}

} // namespace AttributeBoxes
