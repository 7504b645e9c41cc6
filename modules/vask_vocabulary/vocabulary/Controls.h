#pragma once

// The table of controls: one row per control identifier (1 to 35), saying everything that
// differs from one control to another. Whatever asks something of a control (the boxes, a
// load bringing numbers into range, the copy of a map into the live tables, an edit, the
// tool's show, the keyboard follower, the panel) reads its row.

/** Where a control's settings are in the live tables. */
enum class ControlBytes
{
    none,       ///< nowhere: the control is kept in the map only
    keys,       ///< the keys' record (piano)
    pedalRow,   ///< its row of the pedal table, in every mode
    modeRow     ///< its row of the mode's table: written (and sent) in User Defined only
};

/** When the editor lets a box change an attribute of a control. */
enum class Editable { never, always, inUserDefined };

/** What an attribute's functions are given: the control, the mode of the map it is in, its
    node in that map and the live tables. */
struct AttributeContext
{
    int id, mode;
    const juce::ValueTree& control;
    const LiveTables& live;
};

/** One attribute a control can carry: where the map keeps it, the numbers it takes, how a box
    shows it and how it goes into the control's bytes. Its value is a number everywhere (the
    message type is its type's index, kept in the map as the type's slug). */
struct Attribute
{
    juce::Identifier property;      ///< its property in the control's node (and in mapping files)
    int low, high;                  ///< the numbers it takes; a file's number outside is brought in
    int fallback;                   ///< the value of a control whose node leaves it out
    const char* caption;            ///< the caption of the box that shows it

    /** The box's items, and the number each stands for where it is not low + its index. */
    void (*offer) (const AttributeContext&, juce::StringArray& items, juce::Array<int>& values);

    /** The item that shows the control's present setting; -1 for none. */
    int (*selectedItem) (const AttributeContext&);

    /** Writes a value into the control's bytes: its row, or the keys' record. */
    void (*encode) (juce::uint8* bytes, int value);

    /** How the map keeps the value when not as a number (the message type's slug), and back. */
    juce::var (*toTree) (int value) = nullptr;
    int (*fromTree) (const juce::var& stored) = nullptr;

    bool isNumber() const noexcept                 { return toTree == nullptr; }

    /** The value a node holds, brought into range; the fallback when it holds none. */
    int read (const juce::ValueTree& control) const;

    /** The value as the map keeps it. */
    juce::var stored (int value) const;

    /** The value behind an item of the box, given what the box offers. */
    int valueOfItem (int item, const juce::Array<int>& values) const noexcept;
};

/** What a control has in one of the four boxes: the attribute the box shows, whether the
    control carries it (in its bytes, its files and its edits) and when the box may change it.
    A box whose attribute the control does not carry shows the attribute greyed, unselected. */
struct AttributeSlot
{
    const Attribute* attribute = nullptr;
    bool carried = false;
    Editable editable = Editable::never;
};

/** Where the picture has a control, in the picture's coordinates. */
struct PanelPlace
{
    int x = 0, y = 0, width = 0, height = 0;
};

/** One control. */
struct ControlRow
{
    int id;
    int kind;                       ///< its CtKind; -1 for the identifiers without a kind (22 to 30)
    int panelKind;                  ///< the kind whose boxes the panel gives it (a button for 22 to 30)
    const char* label;              ///< the name under it on the picture; "" for none
    const char* name;               ///< what users call it where it has no label ("Jog wheel"); "" for its label
    bool onPanel;                   ///< the picture has it
    bool greyed;                    ///< shown greyed out on the picture: not editable there
    bool drawnByPicture;            ///< the picture draws it (the keys, Mon, the jog wheel): its area is clear
    PanelPlace place;               ///< where the picture has it, in the picture's coordinates
    ControlBytes bytes;
    std::array<AttributeSlot, 4> boxes;     ///< message type (or curve), channel, message (or octave), option

    /** Its bytes in the live tables for a map of the mode; nullptr where that map has none. */
    juce::uint8* bytesIn (LiveTables& live, int mode) const noexcept;

    /** Its slot for an attribute it carries; nullptr for one it does not. */
    const AttributeSlot* carrying (const juce::Identifier& property) const noexcept;

    /** The name the tool's show prints: its label, or its name where it has none. */
    juce::String shortName() const;

    /** Its name as a user calls it: its name, its label, or "Control 22". */
    juce::String userName() const;

    /** Whether its boxes follow the mode: a control that sends its mode's fixed row there. */
    bool fixedByMode (int mode) const noexcept;
};

/** An edit: the control, the attribute, the new value (a number as Attribute says). The
    workspace applies it, the one place that writes both the map and the live tables. */
struct ControlEdit
{
    int id = 0;
    juce::Identifier attribute;
    int value = 0;
};

struct Controls
{
    /** The rows in identifier order, 1 to 35. Tests may change a row and put it back. */
    static std::vector<ControlRow>& table();

    /** The row of an identifier; nullptr outside the table. */
    static const ControlRow* row (int id) noexcept;

    /** Every attribute a box can show, once each by property, in table order: what a load
        brings into range. */
    static std::vector<const Attribute*> attributes();

    /** The attributes of the rows, by name, for tests and the tool. */
    static const Attribute msgType, channel, keysChannel, pedalValue, buttonValue,
                           curve, octave, transposition, sustain, clockwise;

    /** Writes every attribute a control carries into its bytes for a map of the mode. */
    static void encodeControl (LiveTables& live, int mode, const juce::ValueTree& control);

    /** Whether the control carries the attribute and the value is one it takes; when not,
        why (a text that can follow the control's name). */
    static juce::Result check (const ControlEdit& edit);

    /** Whether a box may change the attribute in a map of the mode (the slot's rule). */
    static bool editableIn (const AttributeSlot& slot, int mode) noexcept;

    /** check, and whether the editor's boxes allow the edit in a map of the mode. */
    static juce::Result checkAsTheBoxesDo (const ControlEdit& edit, int mode);
};
