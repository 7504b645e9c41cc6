/*
 * Describes the keyboard's controls as data and turns their stored settings into the bytes the
 * transfer sends. An Attribute holds a setting's range, list items, current selection and
 * encoding; a ControlRow ties a control to its attributes and to the table that holds its bytes.
 * encodeControl() takes a mapping tree's control through Attribute::read() into those bytes, while
 * check() and checkAsTheBoxesDo() judge an edit without writing anything. The Defa lookups run the
 * other way, from the tables back to type, channel and value. Everything goes through one shared
 * table of controls, built on first use.
 */
#include "Controls.h"

namespace
{
    // The nibble setters keep the other half of the byte, so the message type and the channel,
    // which share byte 1 of a row, can be written in either order. The value is masked to four
    // bits: 16 would be written as 0.
    void setLowNibble (juce::uint8& b, int v) noexcept   { b = (juce::uint8) ((b & 0xF0) | (v & 0x0F)); }
    void setHighNibble (juce::uint8& b, int v) noexcept  { b = (juce::uint8) ((b & 0x0F) | ((v & 0x0F) << 4)); }

    /** A row's on/off pair: bytes 3 and 4 hold the "on" value and 0, or 0 and it. */
    void writeSwitch (juce::uint8* row, bool on, juce::uint8 onValue) noexcept
    {
        row[3] = on ? onValue : 0;
        row[4] = on ? 0 : onValue;
    }

    bool isPedal (const AttributeContext& c)       { return Defa::controlIsPedalOrWheel (c.id); }
    // Tests the mode's identifier, not its protocol: every mode but Pro Tools counts here.
    bool isMackie (const AttributeContext& c)      { return c.mode != CtMode::proTools; }
    int typeOf (const AttributeContext& c)         { return CtType (c.control[Tags::type].toString()); }
    int codeOf (const AttributeContext& c)         { return Defa::getMstyForSel (typeOf (c)); }
    int panelKindOf (const AttributeContext& c)    { const auto* r = Controls::row (c.id); return r != nullptr ? r->panelKind : (int) CtKind::button; }

    template <size_t width>
    void offerNames (juce::StringArray& items, const char (*names)[width], int count)
    {
        for (int i = 0; i < count; ++i)
            items.add (names[i]);
    }

    // Leaves the values array empty, so valueOfItem() counts up from the attribute's low end: item
    // 0 is channel 1, item 15 is channel 16.
    void offerChannels (const AttributeContext&, juce::StringArray& items, juce::Array<int>&)
    {
        for (int channel = 1; channel <= 16; ++channel)
            items.add (juce::String (channel));
    }

    /** The keys' octave and transposition: thirteen steps, whose live byte holds the step + 4. */
    int keysStep (juce::uint8 liveByte)     { return liveByte - 4; }
}

//==============================================================================
int Attribute::read (const juce::ValueTree& control) const
{
    // A control without the property yields an empty text, which CtType reads as a note, so a
    // missing message type still gives a valid index.
    if (! isNumber())
        return juce::jlimit (low, high, fromTree (control[property]));

    // The fallback stands in only for a missing property; a number that is present but out of
    // range is moved to the nearer end, so a channel of 20 is read as 16.
    return juce::jlimit (low, high, (int) control.getProperty (property, fallback));
}

juce::var Attribute::stored (int value) const
{
    return isNumber() ? juce::var (value) : toTree (value);
}

int Attribute::valueOfItem (int item, const juce::Array<int>& values) const noexcept
{
    // An empty array means the items are consecutive from low: the first octave item is 4. When
    // the list gave its own values, they decide, since a mode's button values need not follow the
    // item order.
    return values.isEmpty() ? low + item : values[item];
}

//==============================================================================
const Attribute Controls::msgType {
    Tags::type, 0, 3, 0, "Msg Type",
    [] (const AttributeContext&, juce::StringArray& items, juce::Array<int>&)
    {
        for (int i = 0; i < 4; ++i)
            items.add (juce::String (i + 1) + ") " + msgTypes[i]);
    },
    [] (const AttributeContext& c) { return isPedal (c) || isMackie (c) ? typeOf (c) : -1; },
    [] (juce::uint8* row, int type)
    {
        // The code goes into two places: the low half of byte 0, where getMsgType() reads it back,
        // and the high half of byte 1, above the channel. Code 0xB on channel 3 makes byte 1 0xB2,
        // a complete MIDI status byte.
        const auto code = Defa::getMstyForSel (type);
        setLowNibble (row[0], code);
        setHighNibble (row[1], code);
    },
    [] (int type) { return juce::var (CtType (type).getSlug()); },
    [] (const juce::var& stored) { return (int) CtType (stored.toString()); }
};

const Attribute Controls::channel {
    Tags::chan, 1, 16, 1, "Channel", offerChannels,
    [] (const AttributeContext& c)
    {
        if (isPedal (c))    return c.live.pedalRow (c.id)[1] & 0x0F;
        // getChan() counts channels from 1, while the selection is an item index from 0, so
        // channel 10 is item 9.
        if (isMackie (c))   return Defa::getChan (c.mode, c.id) - 1;
        return -1;
    },
    [] (juce::uint8* row, int channel) { setLowNibble (row[1], channel - 1); }
};

// Shares the property with the other controls' channel, but the keys hold their channel in byte 0
// of their own table instead of byte 1 of a row.
const Attribute Controls::keysChannel {
    Tags::chan, 1, 16, 1, "Channel", offerChannels,
    [] (const AttributeContext& c) { return c.live.piano[0] & 0x0F; },
    [] (juce::uint8* keys, int channel) { setLowNibble (keys[0], channel - 1); }
};

const Attribute Controls::pedalValue {
    Tags::value, 0, 127, 0, "Message",
    [] (const AttributeContext& c, juce::StringArray& items, juce::Array<int>& values)
    {
        // Picks the name list that goes with the control's message type. The lower bound of 0
        // keeps a negative lookup result from indexing NCPP, falling back to the note names.
        const auto type = juce::jmax (0, Defa::selForMsgType (codeOf (c)));

        for (int n = 0; n < 128; ++n)
        {
            items.add (juce::String (n) + ") " + NCPP[type][n]);
            values.add (n);
        }
    },
    [] (const AttributeContext& c) { return (int) c.live.pedalRow (c.id)[2]; },
    [] (juce::uint8* row, int value) { row[2] = (juce::uint8) value; }
};

const Attribute Controls::buttonValue {
    Tags::value, 0, 127, 0, "Message",
    [] (const AttributeContext& c, juce::StringArray& items, juce::Array<int>& values)
    {
        const auto kind = panelKindOf (c);
        const auto n = Defa::nSelsInFunc2 (c.mode, kind);

        // The item number k is only a position in the mode's list; the byte to send is what
        // getValue2() gives for it. The selection goes back the same way, through selForval2(),
        // from byte 2 of the control's live row.
        for (int k = 0; k < n; ++k)
        {
            items.add (juce::String (k) + ") " + Defa::getName3 (c.mode, kind, k, codeOf (c)));
            values.add (Defa::getValue2 (c.mode, kind, k));
        }
    },
    [] (const AttributeContext& c)
    {
        return isMackie (c) ? Defa::selForval2 (c.mode, panelKindOf (c), c.live.modeRow (c.mode, c.id)[2]) : -1;
    },
    [] (juce::uint8* row, int value) { row[2] = (juce::uint8) value; }
};

const Attribute Controls::curve {
    Tags::cvva, 0, 6, 0, "Velocity Curve",
    [] (const AttributeContext&, juce::StringArray& items, juce::Array<int>&) { offerNames (items, arrCurv, 7); },
    [] (const AttributeContext& c) { return (int) c.live.piano[3]; },
    [] (juce::uint8* keys, int curveIndex) { keys[3] = (juce::uint8) curveIndex; }
};

// The stored octave is the live byte itself, 4 to 16, whereas the transposition is stored as a
// step, 0 to 12, and gets its 4 when encoded. Octave 9 and transposition 5 both write a byte of 9,
// and keysStep() turns both into item 5.
const Attribute Controls::octave {
    Tags::ocva, 4, 16, piano0[1], "Octave",
    [] (const AttributeContext&, juce::StringArray& items, juce::Array<int>&) { offerNames (items, arrOcta, 13); },
    [] (const AttributeContext& c) { return keysStep (c.live.piano[1]); },
    [] (juce::uint8* keys, int octaveByte) { keys[1] = (juce::uint8) octaveByte; }
};

const Attribute Controls::transposition {
    Tags::tranva, 0, 12, piano0[2] - 4, "Trans",
    [] (const AttributeContext&, juce::StringArray& items, juce::Array<int>&) { offerNames (items, arrTran, 13); },
    [] (const AttributeContext& c) { return keysStep (c.live.piano[2]); },
    [] (juce::uint8* keys, int step) { keys[2] = (juce::uint8) (step + 4); }
};

// Setting 1 writes 0x7F to byte 3 and 0 to byte 4; setting 0 swaps them. The current item is read
// from the control's tree rather than from these bytes.
const Attribute Controls::sustain {
    Tags::susva, 0, 1, 0, "Sustain",
    [] (const AttributeContext&, juce::StringArray& items, juce::Array<int>&) { items.addArray ({ arrSus[0], arrSus[1] }); },
    [] (const AttributeContext& c) { return (int) c.control[Tags::susva]; },
    [] (juce::uint8* row, int loosening) { writeSwitch (row, loosening != 0, 0x7F); }
};

// Only User Defined offers the two directions; other modes get an empty list and no selection.
// Setting 1 leaves 0x40 in byte 3 and 0 in byte 4, and getCwValue() relies on that zero to
// recognise it.
const Attribute Controls::clockwise {
    Tags::cwva, 0, 1, 0, "Clockwise",
    [] (const AttributeContext& c, juce::StringArray& items, juce::Array<int>&)
    {
        if (isUsdf (c.mode))
            items.addArray ({ juce::String ("1) ") + arrCw[0], juce::String ("2) ") + arrCw[1] });
    },
    [] (const AttributeContext& c) { return isUsdf (c.mode) ? (int) c.control[Tags::cwva] : -1; },
    [] (juce::uint8* row, int counter) { writeSwitch (row, counter != 0, 0x40); }
};

//==============================================================================
namespace
{
    using Slot = AttributeSlot;
    constexpr auto never = Editable::never;
    constexpr auto always = Editable::always;
    constexpr auto inUserDefined = Editable::inUserDefined;

    // makeTable() copies these fields into the row with the same identifier. An identifier with no
    // entry keeps an empty label and place and is not greyed.
    struct Placed { int id; const char* label; PanelPlace place; bool greyed; };

    // Where the picture has each control, and the name under it.
    const Placed placed[] = {
        { 1, "Flip", { 146, 54, 25, 25 }, false },  { 2, "R", { 177, 54, 25, 25 }, false },
        { 3, "W", { 208, 54, 25, 25 }, false },     { 4, "<<", { 146, 92, 25, 25 }, false },
        { 5, ">>", { 177, 92, 25, 25 }, false },    { 6, "Loop", { 208, 92, 25, 25 }, false },
        { 7, "Stop", { 146, 130, 25, 25 }, false }, { 8, "Play", { 177, 130, 25, 25 }, false },
        { 9, "Rec", { 208, 130, 25, 25 }, false },  { 10, "1<", { 36, 135, 25, 25 }, true },
        { 11, "REC", { 67, 135, 25, 25 }, false },  { 12, ">1", { 36, 173, 25, 25 }, true },
        { 13, "SOLO", { 67, 173, 25, 25 }, false }, { 14, "<<8", { 36, 214, 25, 25 }, true },
        { 15, "MUTE", { 67, 214, 25, 25 }, false }, { 16, "8>>", { 36, 252, 25, 25 }, true },
        { 17, "", { 64, 51, 76, 37 }, false },      { 18, "", { 64, 13, 76, 39 }, false },
        { 19, "Prog", { 208, 17, 25, 25 }, false }, { 20, "Jog", { 146, 17, 25, 25 }, false },
        { 21, "", { 108, 102, 18, 175 }, false },   { 23, "Master", { 67, 252, 25, 25 }, true },
        { 31, "", { 257, 59, 675, 174 }, false },
        { 32, "Sus", { 704, 240, 30, 28 }, false }, { 33, "Expr", { 818, 240, 30, 28 }, false },
        { 34, "Pitch", { 147, 222, 19, 49 }, false }, { 35, "Mod", { 212, 222, 19, 49 }, false },
    };

    // Longer names for messages, and the only ones for 17, 18, 21 and 31, whose labels are empty.
    // Without an entry here those four would be called "Control 17" and so on.
    const std::pair<int, const char*> names[] = {
        { 17, "Mon" }, { 18, "Jog wheel" }, { 21, "Fader" }, { 31, "Keys" }, { 32, "Sustain pedal" },
        { 33, "Expression pedal" }, { 34, "Pitch wheel" }, { 35, "Modulation wheel" },
    };

    ControlRow makeKeysRow (int id)
    {
        return { id, CtKind::piano, CtKind::piano, "", "", true, false, true, {}, ControlBytes::keys,
                 { Slot { &Controls::curve, true, always }, Slot { &Controls::keysChannel, true, always },
                   Slot { &Controls::octave, true, always }, Slot { &Controls::transposition, true, always } } };
    }

    // A slot can be carried yet never editable: the pitch wheel's number is still encoded into its
    // row and accepted by check(), but checkAsTheBoxesDo() refuses to change it.
    ControlRow makePedalRow (int id)
    {
        // The pitch wheel sends pitch bend, which has no number; only the sustain pedal has a sustain setting.
        const auto hasNumber = id != 34;
        const auto hasSustain = id == 32;
        return { id, CtKind::pedalAndWheel, CtKind::pedalAndWheel, "", "", true, false, false, {}, ControlBytes::pedalRow,
                 { Slot { &Controls::msgType, true, always }, Slot { &Controls::channel, true, always },
                   Slot { &Controls::pedalValue, true, hasNumber ? always : never },
                   Slot { &Controls::sustain, hasSustain, hasSustain ? always : never } } };
    }

    // A negative kind marks a control without one; its boxes then behave as a button's. Off the
    // panel the row gets no bytes at all, which keeps control 22 from overwriting row 0, where
    // control 1 lives.
    ControlRow makeButtonRow (int id, int kind, bool onPanel)
    {
        // The jog wheel and the Jog button have a direction; the Prog and Jog buttons send the
        // message type of their mode, the fader its channel.
        const auto hasDirection = id == 18 || id == 20;
        const auto typeFixed = id == 19 || id == 20;
        const auto channelFixed = id == 21;
        return { id, kind, kind < 0 ? (int) CtKind::button : kind, "", "", onPanel, false, id == 17 || id == 18, {},
                 onPanel ? ControlBytes::modeRow : ControlBytes::none,
                 { Slot { &Controls::msgType, true, typeFixed ? never : inUserDefined },
                   Slot { &Controls::channel, true, channelFixed ? never : inUserDefined },
                   Slot { &Controls::buttonValue, true, inUserDefined },
                   Slot { &Controls::clockwise, hasDirection, hasDirection ? inUserDefined : never } } };
    }

    std::vector<ControlRow> makeTable()
    {
        std::vector<ControlRow> rows;

        for (int id = 1; id <= numControlIds; ++id)
        {
            if (id == 31)
                rows.push_back (makeKeysRow (id));
            else if (id >= 32)
                rows.push_back (makePedalRow (id));
            else
            {
                // 1 to 17, 19 and 20 are buttons, 18 the jog wheel, 21 the fader; 22 and 24 to 30
                // have no kind and no place on the panel (22 would share row 0 with control 1).
                const auto kind = id == 18 ? (int) CtKind::jogWheel : id == 21 ? (int) CtKind::fader
                                : (id <= 20 ? (int) CtKind::button : -1);
                // Control 23 has no kind but is on the panel, so it keeps a live row of its own in
                // User Defined.
                rows.push_back (makeButtonRow (id, kind, id <= 21 || id == 23));
            }

            // Refers into the vector, so it holds only until the next push_back.
            auto& row = rows.back();

            for (const auto& p : placed)
                if (p.id == id)
                {
                    row.label = p.label;
                    row.place = p.place;
                    row.greyed = p.greyed;
                }

            for (const auto& [namedId, text] : names)
                if (namedId == id)
                    row.name = text;
        }

        return rows;
    }
}

// The reference is to the one table all lookups use. Adding or removing rows can move the others,
// so pointers from row() or carrying() must not be kept across such a change.
std::vector<ControlRow>& Controls::table()
{
    static std::vector<ControlRow> rows = makeTable();
    return rows;
}

// Searches by identifier rather than by position, so rows may stand in any order; with a duplicate
// identifier the first row wins.
const ControlRow* Controls::row (int id) noexcept
{
    auto& rows = table();
    const auto found = std::find_if (rows.begin(), rows.end(), [id] (const ControlRow& r) { return r.id == id; });
    return found != rows.end() ? &*found : nullptr;
}

// Lists one attribute for each property, the first met in table order. Since the buttons come
// before the keys and pedals, the table as built gives channel and buttonValue; keysChannel and
// pedalValue, which share their properties, are left out.
std::vector<const Attribute*> Controls::attributes()
{
    std::vector<const Attribute*> all;

    for (const auto& row : table())
        for (const auto& slot : row.boxes)
            if (slot.attribute != nullptr
                && std::none_of (all.begin(), all.end(), [&] (const Attribute* a) { return a->property == slot.attribute->property; }))
                all.push_back (slot.attribute);

    return all;
}

// Writes every carried attribute, including those the tree lacks, which take their fallback.
// Nothing is written for an unknown identifier, or for a panel control in a mode whose rows are
// not the user's, because bytesIn() then gives no target.
void Controls::encodeControl (LiveTables& live, int mode, const juce::ValueTree& control)
{
    const auto* r = row ((int) control[Tags::id]);

    if (r == nullptr)
        return;

    if (auto* bytes = r->bytesIn (live, mode))
        for (const auto& slot : r->boxes)
            if (slot.carried)
                slot.attribute->encode (bytes, slot.attribute->read (control));
}

// Refuses out-of-range values, where read() would move them into range: octave 3 fails here with
// "its Octave takes 4 to 16, not 3". It takes no account of the mode.
juce::Result Controls::check (const ControlEdit& edit)
{
    const auto* r = row (edit.id);

    if (r == nullptr)
        return juce::Result::fail ("there is no control " + juce::String (edit.id) + " (the controls are 1 to " + juce::String (numControlIds) + ")");

    const auto* slot = r->carrying (edit.attribute);

    if (slot == nullptr)
    {
        juce::String caption = edit.attribute.toString();

        // Swaps the property's name for the caption the user knows; a property that no attribute
        // has is reported as it was given.
        for (const auto* a : attributes())
            if (a->property == edit.attribute)
                caption = a->caption;

        return juce::Result::fail ("it has no " + caption + " setting");
    }

    const auto& a = *slot->attribute;

    if (edit.value < a.low || edit.value > a.high)
        return juce::Result::fail (juce::String ("its ") + a.caption + " takes " + juce::String (a.low) + " to " + juce::String (a.high)
                                   + ", not " + juce::String (edit.value));

    return juce::Result::ok();
}

bool Controls::editableIn (const AttributeSlot& slot, int mode) noexcept
{
    return slot.carried && (slot.editable == Editable::always || (slot.editable == Editable::inUserDefined && isUsdf (mode)));
}

// Adds the mode's restrictions to check(). That call must come first: its success guarantees that
// the row and the slot exist, and both are dereferenced below without another test.
juce::Result Controls::checkAsTheBoxesDo (const ControlEdit& edit, int mode)
{
    if (const auto carried = check (edit); carried.failed())
        return carried;

    const auto* r = row (edit.id);
    const auto& slot = *r->carrying (edit.attribute);

    // The advice to choose User Defined is given only where the mode fixes the row. The pitch
    // wheel's number, for one, is reported as unchangeable in every mode.
    if (! editableIn (slot, mode))
        return juce::Result::fail (r->fixedByMode (mode) ? juce::String ("its ") + slot.attribute->caption + " is fixed in "
                                                               + CtMode (mode).getName() + " mode - choose User Defined to edit"
                                                         : juce::String ("its ") + slot.attribute->caption + " cannot be changed");

    return juce::Result::ok();
}

//==============================================================================
juce::uint8* ControlRow::bytesIn (LiveTables& live, int mode) const noexcept
{
    switch (bytes)
    {
        case ControlBytes::keys:        return live.piano;
        case ControlBytes::pedalRow:    return live.pedalRow (id);
        case ControlBytes::modeRow:     return isUsdf (mode) ? live.userDefinedRow (id) : nullptr;
        case ControlBytes::none:        break;
    }

    return nullptr;
}

// Skips slots that are present but not carried, so asking the Play button for its direction gives
// nullptr although its fourth box names that attribute.
const AttributeSlot* ControlRow::carrying (const juce::Identifier& property) const noexcept
{
    for (const auto& slot : boxes)
        if (slot.carried && slot.attribute != nullptr && slot.attribute->property == property)
            return &slot;

    return nullptr;
}

// Prefers the short label under the picture, while userName() prefers the long name: control 32 is
// "Sus" here and "Sustain pedal" there.
juce::String ControlRow::shortName() const
{
    return juce::String (label).isNotEmpty() ? juce::String (label) : juce::String (name);
}

juce::String ControlRow::userName() const
{
    if (juce::String (name).isNotEmpty())
        return name;

    if (juce::String (label).isNotEmpty())
        return label;

    return "Control " + juce::String (id);
}

// False for the keys, pedals and wheels in any mode, as their bytes do not belong to a mode.
bool ControlRow::fixedByMode (int mode) const noexcept
{
    return (bytes == ControlBytes::modeRow || bytes == ControlBytes::none) && ! isUsdf (mode);
}

//==============================================================================
// The factory lookups by control: each reads the control's row for what it is, then the
// tables in use for what it sends.
namespace
{
    bool isControlId (int id) noexcept      { return id >= 1 && id <= numControlIds; }
}

namespace
{
    /** The kind the table of controls gives an identifier; -1 for none. */
    int kindInTable (int id) noexcept
    {
        const auto* row = Controls::row (id);
        return row != nullptr ? row->kind : -1;
    }
}

bool Defa::controlIsPiano (int id) noexcept          { return kindInTable (id) == CtKind::piano; }
bool Defa::controlIsPedalOrWheel (int id) noexcept   { return kindInTable (id) == CtKind::pedalAndWheel; }
bool Defa::controlIsButton (int id) noexcept         { return kindInTable (id) == CtKind::button; }
bool Defa::controlIsKnob (int id) noexcept           { return kindInTable (id) == CtKind::jogWheel; }
bool Defa::controlIsFader (int id) noexcept          { return kindInTable (id) == CtKind::fader; }

int Defa::kindForCid (int id)
{
    if (controlIsPiano (id))         return CtKind::piano;
    if (controlIsPedalOrWheel (id))  return CtKind::pedalAndWheel;
    if (controlIsButton (id))        return CtKind::button;
    if (controlIsKnob (id))          return CtKind::jogWheel;
    if (controlIsFader (id))         return CtKind::fader;
    return -1;
}

int Defa::indexForId (int id)
{
    // The index is the identifier less 1, with gaps where other kinds sit: 17 gives 16, 18 (the
    // jog wheel) gives -1 and 19 gives 18.
    return controlIsButton (id) ? id - 1 : -1;
}

// Returns a MIDI status nibble: 9 is Note On, 11 Control Change. Pedals and wheels are handled
// before the HUI test because their rows hold in every mode; an identifier outside 1 to 35 ends up
// reading row 0.
int Defa::getMsgType (int mode, int id)
{
    if (controlIsPiano (id))
        return 9;

    if (controlIsPedalOrWheel (id))
        return liveTables().pedalRow (id)[0] & 0x0F;

    if (CtMode (mode).isHUI())
        return 11;

    return liveTables().modeRow (mode, id)[0] & 0x0F;
}

// Counts from 1, unlike the nibble in the tables: a stored 0 is channel 1. The cases follow the
// order of getMsgType() for the same reason.
int Defa::getChan (int mode, int id)
{
    if (controlIsPiano (id))
        return (liveTables().piano[0] & 0x0F) + 1;

    if (controlIsPedalOrWheel (id))
        return (liveTables().pedalRow (id)[1] & 0x0F) + 1;

    if (CtMode (mode).isHUI())
        return 1;

    return (liveTables().modeRow (mode, id)[1] & 0x0F) + 1;
}

int Defa::factoryValue (int mode, int id)
{
    const auto kind = kindForCid (id);

    // Pedals, wheels, the jog wheel and the fader carry the value byte of their own row, so
    // that a factory map saved and loaded again writes back the very bytes it came from.
    if (kind == CtKind::pedalAndWheel)
        return liveTables().pedalRow (id)[2];

    // Under HUI a button's value is its row number from aids, and everything else that gets this
    // far, the keys included, is 0. The identifier is checked first because it indexes that array.
    if (CtMode (mode).isHUI())
        return (kind == CtKind::button && isControlId (id)) ? aids[id - 1] : 0;

    // Control 23 is on the panel and is loaded into its own row in User Defined, so it
    // carries its own row's value too, not that of row 0.
    if (kind == CtKind::jogWheel || kind == CtKind::fader || id == 23)
        return liveTables().modeRow (mode, id)[2];

    if (kind == CtKind::piano)
        return getValue (mode, kind, indexForId (id));

    return getButtonValue2 (mode, indexForId (id));
}

namespace
{
    bool carries (int id, const juce::Identifier& attribute)
    {
        const auto* row = Controls::row (id);
        return row != nullptr && row->carrying (attribute) != nullptr;
    }
}

int Defa::getSusValue (int, int id)
{
    // Read from the factory table, so edits to the live one do not change the answer.
    return carries (id, Tags::susva) ? suExPiMo0[3] : 0;
}

int Defa::getCwValue (int mode, int id)
{
    if (! carries (id, Tags::cwva))
        return 0;

    // The reverse of the clockwise encoding: a zero in byte 4 means setting 1, and 0x40 there
    // means setting 0.
    return liveTables().modeRow (mode, id)[4] == 0 ? 1 : 0;
}

