#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <orvik_core/orvik_core.h>

//==============================================================================
/** What the mode, the kind and the type share: a number, read as an int, and the slug the
    files use for it (Derived::slugForType). */
template <typename Derived>
class Enumerated
{
public:
    int getType() const noexcept        { return type; }
    operator int() const noexcept       { return type; }

    juce::String getSlug() const        { return Derived::slugForType (type); }

protected:
    Enumerated() = default;
    explicit Enumerated (int t) noexcept : type (t) {}

    int type = 0;
};

struct LiveTables;

//==============================================================================
/** One of the control modes: a workstation and the protocol it speaks. Which modes exist is
    the table of modes (modeTable()); the identifiers below name its first eleven rows. */
class CtMode : public Enumerated<CtMode>
{
public:
    enum ID
    {
        nuendo = 0,
        cubase,
        logic,
        samplitude,
        abletonLive,
        proTools,
        userDefined,
        reaper,
        studioOne,
        reason,
        bitwig
    };

    CtMode() : Enumerated (cubase) {}
    CtMode (const int& t) : Enumerated (t) {}
    CtMode (const ID& t) : Enumerated ((int) t) {}

    /** Trims the text and compares it exactly with the slugs, Cubase's first; no match gives Cubase. */
    explicit CtMode (const juce::String& text);

    /** How many modes the table lists; the identifiers are 0 to count() - 1. */
    static int count() noexcept;

    juce::String getName() const        { return nameForType (type); }
    static juce::String slugForType (int);
    static juce::String nameForType (int);

    /** 0 for MCP, 1 for HUI (its row's); MCP for an identifier the table does not list. */
    int getProtocol() const noexcept;
    bool isMack() const noexcept        { return getProtocol() == 0; }
    bool isHUI() const noexcept         { return getProtocol() == 1; }

    /** The mode number that the transfer's start message carries. */
    int getIndex() const noexcept       { return (type + 1) & 0xFF; }
};

/** One row of the table of modes: everything that differs from one mode to another. */
struct ModeRow
{
    const char* slug;                   ///< its name in mapping files and the settings
    const char* name;                   ///< its name in the editor's list, with the protocol
    int protocol;                       ///< 0 MCP, 1 HUI
    bool userEdited;                    ///< its button, jog-wheel and fader rows are the user's
    const char (*notes)[40];            ///< the 128 names of the values its buttons send
    juce::uint8 (LiveTables::*liveRows)[176];   ///< the live table holding its rows, or none
    const juce::uint8* factoryRows;     ///< its fixed rows, when it has no live table
};

/** The modes in identifier order. Adding a mode is adding its row (and its tables); tests may
    add a row and take it away again. */
std::vector<ModeRow>& modeTable();

/** The row of a mode identifier; nullptr outside the table. */
const ModeRow* modeRowOf (int mode) noexcept;

/** A mode by its number (0 to the last row of the table), its slug ("User Defined"), its name
    in the editor's list ("Logic Pro (MCP)") or that name without the bracket ("Logic Pro"),
    letter case aside; -1 for none. What the tool's --mode and export take. */
int modeOf (const juce::String& text);

/** The mode numbers as the tool's help and messages say them: "0 to 10". */
juce::String modeNumbers();

/** Each mode's name in the editor's list without its bracket ("Logic Pro"), in table order. */
juce::StringArray modeNames();

//==============================================================================
/** The kind of a physical control. */
class CtKind : public Enumerated<CtKind>
{
public:
    enum ID
    {
        piano = 0,
        pedalAndWheel,
        button,
        jogWheel,
        fader
    };

    CtKind() : Enumerated (button) {}
    CtKind (int t) : Enumerated (t) {}
    CtKind (const ID& t) : Enumerated ((int) t) {}

    /** Exact comparison with the slugs; anything else is a button. */
    explicit CtKind (const juce::String& text);

    static juce::String slugForType (int);
};

//==============================================================================
/** The message type a control sends, as an index into valOfSele. */
class CtType : public Enumerated<CtType>
{
public:
    enum ID { note = 0, cc, program, pitch };

    CtType() : Enumerated (note) {}
    CtType (int t) : Enumerated (t) {}
    CtType (const ID& t) : Enumerated ((int) t) {}

    /** "note", "cc", "program" or "pitch"; anything else is a note. */
    explicit CtType (const juce::String& text);

    static juce::String slugForType (int);
};

//==============================================================================
/** Node and property names of the mapping trees, the settings and the mapping files. */
struct Tags
{
    static inline const juce::Identifier modes    { "modes" };
    static inline const juce::Identifier map      { "map" };
    static inline const juce::Identifier mode     { "mode" };
    static inline const juce::Identifier name     { "name" };
    static inline const juce::Identifier controls { "controls" };
    static inline const juce::Identifier control  { "control" };
    static inline const juce::Identifier id       { "id" };
    static inline const juce::Identifier kind     { "kind" };
    static inline const juce::Identifier type     { "type" };
    static inline const juce::Identifier chan     { "chan" };
    static inline const juce::Identifier value    { "value" };
    static inline const juce::Identifier cvva     { "curve" };
    static inline const juce::Identifier ocva     { "octave" };
    static inline const juce::Identifier tranva   { "transposition" };
    static inline const juce::Identifier susva    { "sustain" };
    static inline const juce::Identifier cwva     { "clockwise" };
    static inline const juce::Identifier pid      { "pid" };
    static inline const juce::Identifier current  { "current" };
};

//==============================================================================
// Control identifiers, rows and the small function objects over them.

constexpr int numControlIds = 35;
constexpr int rowSize = 6;

/** Row of each control identifier (indexed by identifier - 1; the 36th entry is spare). */
extern const int aids[36];

/** Entry id - 1 of aids. */
int cid2aid (int id);

/** Row of a control in the byte tables; 0 for identifiers outside 1 to 35. */
struct MappCid2Ind
{
    int operator() (int id) const noexcept   { return (id <= 0 || id > numControlIds) ? 0 : cid2aid (id); }
};

inline constexpr MappCid2Ind mappCid2Ind {};
inline constexpr MappCid2Ind mappCid2Aid {};

/** True for the mode whose button, jog-wheel and fader rows the user edits (User Defined). */
struct IsUsdf
{
    bool operator() (int mode) const noexcept
    {
        const auto* row = modeRowOf (mode);
        return row != nullptr && row->userEdited;
    }
};

inline constexpr IsUsdf isUsdf {};

/** Splits a table byte into the two nibbles a nibble note carries. */
struct SplitValue
{
    struct Nibbles { juce::uint8 high, low; };

    Nibbles operator() (juce::uint8 b) const noexcept
    {
        return { (juce::uint8) ((b & 0xF0) >> 4), (juce::uint8) (b & 0x0F) };
    }
};

inline constexpr SplitValue splitValue {};

/** MIDI codes of the four message types, in type order. */
extern const int valOfSele[4];

//==============================================================================
// Byte tables. Rows are six bytes long; the live tables are what the transfer sends.

extern const juce::uint8 piano0[5];
extern const juce::uint8 suExPiMo0[4 * rowSize];
extern const juce::uint8 cb0[25 * rowSize];
extern const juce::uint8 lv0[27 * rowSize];
extern const juce::uint8 lg[29 * rowSize];
extern const juce::uint8 sp[29 * rowSize];
extern const juce::uint8 lv[29 * rowSize];
extern const juce::uint8 rp[29 * rowSize];
extern const juce::uint8 so[29 * rowSize];
extern const juce::uint8 rs[29 * rowSize];
extern const juce::uint8 bw[29 * rowSize];

/** The live byte tables: what the transfer sends, written from the maps whenever the current
    map changes and by every edit. A program context owns one set and puts it in use
    (liveTables()); its workspaces write it, reaching it through Zelmo::tables(), and piano,
    suExPiMo, ud, cb and nd below name the tables of the set in use. */
struct LiveTables
{
    juce::uint8 piano[8];
    juce::uint8 suExPiMo[32];
    juce::uint8 ud[176];
    juce::uint8 cb[176];
    juce::uint8 nd[176];

    /** A pedal's or wheel's row. */
    juce::uint8* pedalRow (int id) noexcept                 { return suExPiMo + mappCid2Ind (id) * rowSize; }
    const juce::uint8* pedalRow (int id) const noexcept     { return suExPiMo + mappCid2Ind (id) * rowSize; }

    /** A control's row in User Defined. */
    juce::uint8* userDefinedRow (int id) noexcept           { return ud + mappCid2Ind (id) * rowSize; }

    /** The table holding a mode's rows (live for the modes whose rows are written, factory for
        the others); Cubase's for identifiers outside the table of modes. */
    const juce::uint8* rowsOf (int mode) const noexcept;

    /** A control's row in the table of a mode. */
    const juce::uint8* modeRow (int mode, int id) const noexcept    { return rowsOf (mode) + mappCid2Ind (id) * rowSize; }

    /** Rewrites every table with its factory contents. */
    void writeFactory() noexcept;

    /** The 142 bytes of the transfer, in the keyboard's order. */
    std::vector<juce::uint8> bytesToSend() const;

    /** What the tables hold when a program starts, before any map is written into them. */
    static LiveTables atStart() noexcept;
};

/** The live tables in use: those a ScopedLiveTables has put in place last of those alive (the
    program context's: every program makes one before it reads them). */
LiveTables& liveTables() noexcept;

/** Puts a set of live tables in use for as long as it lives (the program context does, for
    its own): the set put in place last of those alive is the one in use, whatever order
    they end in. */
class ScopedLiveTables
{
public:
    explicit ScopedLiveTables (LiveTables& tables);
    ~ScopedLiveTables();

private:
    LiveTables& tables;
    JUCE_DECLARE_NON_COPYABLE (ScopedLiveTables)
};

/** The name of one table of the live tables in use: stands for that table's first byte, as
    the table's own name would (an index, an offset, a copy's source or target). */
template <size_t size, juce::uint8 (LiveTables::*table)[size]>
struct LiveTableName
{
    operator juce::uint8*() const noexcept      { return liveTables().*table; }

    /** The table's size in bytes (what sizeof gives of the table itself). */
    static constexpr size_t bytes = size;
};

inline constexpr LiveTableName<8, &LiveTables::piano> piano {};
inline constexpr LiveTableName<32, &LiveTables::suExPiMo> suExPiMo {};
inline constexpr LiveTableName<176, &LiveTables::ud> ud {};
inline constexpr LiveTableName<176, &LiveTables::cb> cb {};
inline constexpr LiveTableName<176, &LiveTables::nd> nd {};

/** The table holding a mode's rows among the live tables in use (LiveTables::rowsOf). */
const juce::uint8* arrForMoid (int mode);

/** Rewrites the live tables in use with their factory contents. */
void writeFactoryTables();

//==============================================================================
// Name tables: fixed-width, zero-terminated texts.

extern const char msgTypes[4][20];
extern const char arrCurv[7][8];
extern const char arrOcta[16][3];
extern const char arrTran[16][3];
extern const char arrSus[2][16];
extern const char arrCw[2][16];

extern const char (&note)[128][40];
extern const char (&cc)[128][40];
extern char prog[128][40];
extern char pitch[128][40];
extern const char (*const NCPP[4])[40];

extern const char (&cubaseNotes)[128][40];
extern const char (&logicNotes)[128][40];
extern const char (&samplitudeNotes)[128][40];
extern const char (&abletonLiveNotes)[128][40];
extern const char (&protoolsControlNames)[128][40];
extern const char (&reaperNotes)[128][40];
extern const char (&studioOneNotes)[128][40];
extern const char (&reasonNotes)[128][40];
extern const char (&bitwigNotes)[128][40];

/** Sets every program and pitch-bend value name to "--"; the application does it once at start-up. */
void initValueNameTables();

//==============================================================================
// The mapping transfer's messages.

/** Template of the start message: F0 1D 03, product number (2 bytes), 00, mode number, 7F F7. */
extern const juce::uint8 preSend[9];

struct Messages
{
    static int startSize() noexcept     { return 9; }

    /** The start message for an already converted product number and a mode identifier. */
    static juce::MidiMessage makeStart (int pid, int mode);

    /** Note On, channel 15, note 127, velocity 127. */
    static juce::MidiMessage makeEnd();
};

//==============================================================================
/** Lookups over the small integer vocabularies: factory attributes, value lists and names. */
struct Defa
{
    static bool controlIsPiano (int id) noexcept;
    static bool controlIsPedalOrWheel (int id) noexcept;
    static bool controlIsButton (int id) noexcept;
    static bool controlIsKnob (int id) noexcept;
    static bool controlIsFader (int id) noexcept;

    static int kindForCid (int id);
    static int indexForId (int id);

    static int getMstyForSel (int sel);
    static juce::String getMstyStr (int code);

    static int getMsgType (int mode, int id);
    static int getChan (int mode, int id);
    static int getValue (int mode, int kind, int sel);
    static int getValueHUI (int mode, int kind, int sel);
    static int getButtonValue (int mode, int sel);
    static int getButtonValue2 (int mode, int index);
    static int factoryValue (int mode, int id);
    static int getSusValue (int mode, int id);
    static int getCwValue (int mode, int id);

    static int nSelsInFunc (int mode, int kind);
    static int nSelsInFunc2 (int mode, int kind);
    static int getValue2 (int mode, int kind, int sel);
    static int selForval (int mode, int kind, int v);
    static int selForval2 (int mode, int kind, int v);
    static int indexForvalue (int mode, int kind, int v);
    static int selForMsgType (int code);
    /** The factory value byte of a control in a mode's table. */
    static int getMsVal (int mode, int id);

    static const char* getNameHUI (int mode, int kind, int sel);
    static const char* getButtonName (int mode, int sel);
    static const char* getName (int mode, int kind, int sel);
    static const char* getName3 (int mode, int kind, int sel, int code);
};
