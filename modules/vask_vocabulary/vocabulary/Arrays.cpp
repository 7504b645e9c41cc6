#include "Arrays.h"

#include <cstring>

//==============================================================================
namespace
{
    const char* const kindSlugs[] { "piano", "pedal-and-wheel", "button", "jog-wheel", "fader" };
    const char* const typeSlugs[] { "note", "cc", "program", "pitch" };

    template <size_t N>
    juce::String slugFrom (const char* const (&slugs)[N], int index)
    {
        return juce::isPositiveAndBelow (index, (int) N) ? juce::String (slugs[index]) : juce::String();
    }
}

CtMode::CtMode (const juce::String& text)
{
    const auto t = text.trim();
    type = cubase;

    if (t == slugForType (cubase))
        return;

    for (int i = 0; i < count(); ++i)
    {
        if (t == slugForType (i))
        {
            type = i;
            return;
        }
    }
}

int CtMode::count() noexcept                { return (int) modeTable().size(); }

juce::String CtMode::slugForType (int t)
{
    const auto* row = modeRowOf (t);
    return row != nullptr ? juce::String (row->slug) : juce::String();
}

juce::String CtMode::nameForType (int t)
{
    const auto* row = modeRowOf (t);
    return row != nullptr ? juce::String (row->name) : juce::String();
}

int CtMode::getProtocol() const noexcept
{
    const auto* row = modeRowOf (type);
    return row != nullptr ? row->protocol : 0;
}

CtKind::CtKind (const juce::String& text)
{
    if (text == "button")                type = button;
    else if (text == "pedal-and-wheel")  type = pedalAndWheel;
    else if (text == "jog-wheel")        type = jogWheel;
    else if (text == "fader")            type = fader;
    else if (text == "piano")            type = piano;
    else                                 type = button;
}

juce::String CtKind::slugForType (int t)   { return slugFrom (kindSlugs, t); }

CtType::CtType (const juce::String& text)
{
    if (text == "note")          type = note;
    else if (text == "cc")       type = cc;
    else if (text == "program")  type = program;
    else if (text == "pitch")    type = pitch;
    else                         type = note;
}

juce::String CtType::slugForType (int t)   { return slugFrom (typeSlugs, t); }

//==============================================================================
const int aids[36] = { 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                       10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                       20,  0, 22, 23, 24,  0,  0,  0,  0,  0,
                       0,   0,  1,  2,  3,  0 };

int cid2aid (int id)
{
    return juce::isPositiveAndBelow (id - 1, 36) ? aids[id - 1] : 0;
}

const int valOfSele[4] = { 9, 11, 12, 14 };

//==============================================================================
// Factory tables. Rows 0 to 22 are shared by every MCP mode but Reason; the modes differ in
// rows 23 and 24 (and Reason in five button notes).

#define VASK_NOTE_ROW(note) 0x19, 0x90, note, 0x7F, 0x00, 0x00

#define VASK_COMMON_ROWS_0_4 \
    VASK_NOTE_ROW (0x32), VASK_NOTE_ROW (0x4A), VASK_NOTE_ROW (0x4B), VASK_NOTE_ROW (0x5B), \
    VASK_NOTE_ROW (0x5C)

#define VASK_COMMON_ROWS_16_22 \
    VASK_NOTE_ROW (0x20), \
    0x1B, 0xB0, 0x10, 0x00, 0x40, 0x00, \
    0x0C, 0xC0, 0x00, 0x00, 0x00, 0x00, \
    0x1B, 0xB0, 0x3C, 0x00, 0x40, 0x00, \
    0x1E, 0xE0, 0x1C, 0x00, 0x00, 0x00, \
    0x0E, 0xE0, 0x01, 0x00, 0x00, 0x00, \
    0x0B, 0xB0, 0x01, 0x00, 0x00, 0x00

#define VASK_COMMON_ROWS_0_22 \
    VASK_COMMON_ROWS_0_4, \
    VASK_NOTE_ROW (0x56), VASK_NOTE_ROW (0x5D), VASK_NOTE_ROW (0x5E), VASK_NOTE_ROW (0x5F), \
    VASK_NOTE_ROW (0x17), VASK_NOTE_ROW (0x00), VASK_NOTE_ROW (0x17), VASK_NOTE_ROW (0x08), \
    VASK_NOTE_ROW (0x2E), VASK_NOTE_ROW (0x10), VASK_NOTE_ROW (0x2F), \
    VASK_COMMON_ROWS_16_22

#define VASK_ZERO_ROW 0x00, 0x00, 0x00, 0x00, 0x00, 0x00

#define VASK_LIVE_ROWS_23_24 \
    VASK_NOTE_ROW (0x30), VASK_NOTE_ROW (0x31)

#define VASK_LIVE_TABLE \
    VASK_COMMON_ROWS_0_22, VASK_LIVE_ROWS_23_24, \
    VASK_ZERO_ROW, VASK_ZERO_ROW, VASK_ZERO_ROW, VASK_ZERO_ROW

const juce::uint8 piano0[5] = { 0x90, 0x08, 0x08, 0x00, 0xF0 };

const juce::uint8 suExPiMo0[4 * rowSize] = {
    0x0B, 0xB0, 0x40, 0x00, 0x7F, 0xF0,
    0x0B, 0xB0, 0x0B, 0x00, 0x7F, 0xF0,
    0x0E, 0xE0, 0x01, 0x00, 0x00, 0x00,
    0x0B, 0xB0, 0x01, 0x00, 0x00, 0x00
};

const juce::uint8 cb0[25 * rowSize] = {
    VASK_COMMON_ROWS_0_22,
    VASK_NOTE_ROW (0x2A), VASK_NOTE_ROW (0x2C)
};

// Only rows 25 and 26 survive in ud: cb0 is copied over rows 0 to 24 right after.
const juce::uint8 lv0[27 * rowSize] = {
    VASK_COMMON_ROWS_0_22, VASK_LIVE_ROWS_23_24,
    VASK_NOTE_ROW (0x2A), VASK_NOTE_ROW (0x29)
};

const juce::uint8 lg[29 * rowSize] = {
    VASK_COMMON_ROWS_0_22,
    VASK_ZERO_ROW, VASK_ZERO_ROW, VASK_ZERO_ROW, VASK_ZERO_ROW, VASK_ZERO_ROW, VASK_ZERO_ROW
};

const juce::uint8 sp[29 * rowSize] = {
    VASK_COMMON_ROWS_0_22,
    VASK_ZERO_ROW, VASK_ZERO_ROW, VASK_ZERO_ROW, VASK_ZERO_ROW, VASK_ZERO_ROW, VASK_ZERO_ROW
};

const juce::uint8 lv[29 * rowSize] = { VASK_LIVE_TABLE };
const juce::uint8 rp[29 * rowSize] = { VASK_LIVE_TABLE };
const juce::uint8 so[29 * rowSize] = { VASK_LIVE_TABLE };
const juce::uint8 bw[29 * rowSize] = { VASK_LIVE_TABLE };

const juce::uint8 rs[29 * rowSize] = {
    VASK_COMMON_ROWS_0_4,
    VASK_NOTE_ROW (0x59), VASK_NOTE_ROW (0x5D), VASK_NOTE_ROW (0x5E), VASK_NOTE_ROW (0x5F),
    VASK_NOTE_ROW (0x60), VASK_NOTE_ROW (0x00), VASK_NOTE_ROW (0x61), VASK_NOTE_ROW (0x08),
    VASK_NOTE_ROW (0x30), VASK_NOTE_ROW (0x10), VASK_NOTE_ROW (0x31),
    VASK_COMMON_ROWS_16_22,
    VASK_LIVE_ROWS_23_24,
    VASK_ZERO_ROW, VASK_ZERO_ROW, VASK_ZERO_ROW, VASK_ZERO_ROW
};

#undef VASK_NOTE_ROW
#undef VASK_COMMON_ROWS_0_4
#undef VASK_COMMON_ROWS_16_22
#undef VASK_COMMON_ROWS_0_22
#undef VASK_ZERO_ROW
#undef VASK_LIVE_ROWS_23_24
#undef VASK_LIVE_TABLE

LiveTables LiveTables::atStart() noexcept
{
    return {
        { 0x90, 0x08, 0x08, 0x00, 0xF0 },
        {
            0x0B, 0xB0, 0x40, 0x00, 0x7F, 0xF0,
            0x0B, 0xB0, 0x0B, 0x00, 0x7F, 0xF0,
            0x0E, 0xE0, 0x01, 0x00, 0x00, 0x00,
            0x0B, 0xB0, 0x01, 0x00, 0x00, 0x00
        },
        {}, {}, {}
    };
}

namespace
{
    /** The live tables in use: the ones put in place last of those alive. */
    orvik::InUse<LiveTables>& tablesInUse()
    {
        static orvik::InUse<LiveTables> tables;
        return tables;
    }
}

LiveTables& liveTables() noexcept
{
    auto* tables = tablesInUse().current();
    jassert (tables != nullptr);    // the program context puts its tables in place first
    return *tables;
}

ScopedLiveTables::ScopedLiveTables (LiveTables& t)
    : tables (t)
{
    tablesInUse().add (tables);
}

ScopedLiveTables::~ScopedLiveTables()
{
    tablesInUse().remove (tables);
}

const juce::uint8* LiveTables::rowsOf (int mode) const noexcept
{
    const auto* row = modeRowOf (mode);

    if (row == nullptr)
        return cb;

    return row->liveRows != nullptr ? this->*(row->liveRows) : row->factoryRows;
}

void LiveTables::writeFactory() noexcept
{
    std::memcpy (piano, piano0, sizeof (piano0));
    std::memcpy (suExPiMo, suExPiMo0, sizeof (suExPiMo0));
    std::memcpy (ud, lv0, sizeof (lv0));

    for (auto* table : { ud, cb, nd })
        std::memcpy (table, cb0, sizeof (cb0));
}

std::vector<juce::uint8> LiveTables::bytesToSend() const
{
    std::vector<juce::uint8> bytes (piano, piano + 5);

    for (int r = 0; r < 4; ++r)
        bytes.insert (bytes.end(), suExPiMo + r * rowSize, suExPiMo + r * rowSize + (r < 2 ? 6 : 5));

    for (int r = 0; r <= 22; ++r)
        bytes.insert (bytes.end(), ud + r * rowSize, ud + r * rowSize + 5);

    jassert (bytes.size() == 142);
    return bytes;
}

const juce::uint8* arrForMoid (int mode)    { return liveTables().rowsOf (mode); }
void writeFactoryTables()                   { liveTables().writeFactory(); }

//==============================================================================
// Name tables, built at compile time into fixed-width zero-terminated entries.
namespace
{
    struct NameTable
    {
        char e[128][40] {};
    };

    struct Entry
    {
        int index;
        const char* text;
    };

    constexpr void put (NameTable& t, int index, const char* text)
    {
        int k = 0;

        for (; text[k] != 0 && k < 39; ++k)
            t.e[index][k] = text[k];

        for (; k < 40; ++k)
            t.e[index][k] = 0;
    }

    /** Entries first .. first + count - 1 become prefix + (number) + suffix, counting from number. */
    constexpr void putNumbered (NameTable& t, int first, int count, const char* prefix, int number,
                                const char* suffix = "")
    {
        for (int i = 0; i < count; ++i)
        {
            char text[40] {};
            int k = 0;

            for (int p = 0; prefix[p] != 0; ++p)
                text[k++] = prefix[p];

            const int n = number + i;

            if (n >= 10)
                text[k++] = (char) ('0' + n / 10);

            text[k++] = (char) ('0' + n % 10);

            for (int p = 0; suffix[p] != 0; ++p)
                text[k++] = suffix[p];

            put (t, first + i, text);
        }
    }

    constexpr void putRange (NameTable& t, int first, int last, const char* text)
    {
        for (int i = first; i <= last; ++i)
            put (t, i, text);
    }

    constexpr void putAll (NameTable& t, std::initializer_list<Entry> entries)
    {
        for (const auto& e : entries)
            put (t, e.index, e.text);
    }

    constexpr NameTable makeNoteNames()
    {
        NameTable t;
        const char* const pitches[12] { " C", "C#", " D", "D#", " E", " F", "F#", " G", "G#", " A", "A#", " B" };

        for (int n = 0; n < 128; ++n)
        {
            char text[40] {};
            int k = 0;

            for (int p = 0; pitches[n % 12][p] != 0; ++p)
                text[k++] = pitches[n % 12][p];

            const int octave = n / 12 - 1;
            text[k++] = '(';

            if (octave < 0)
                text[k++] = '-';

            text[k++] = (char) ('0' + (octave < 0 ? -octave : octave));
            text[k++] = ')';
            put (t, n, text);
        }

        return t;
    }

    constexpr NameTable makeControllerNames()
    {
        NameTable t;
        putRange (t, 0, 127, "--");
        putAll (t, {
            { 0, "Bank MSB*(GS)" }, { 1, "Modulation(GM)" }, { 2, "Breath" }, { 4, "Foot Pedal" },
            { 5, "Portamento Time(GM)" }, { 6, "Data Entry MSB(GM)" }, { 7, "Volume*(GM)" },
            { 8, "Balance(GM)" }, { 10, "Pan(GM)" }, { 11, "Expression*(GM)" }
        });
        putNumbered (t, 16, 8, "Gp Control #", 1);
        putAll (t, {
            { 38, "Data Entry LSB" }, { 64, "Hold Pedal #1*(GM)" }, { 65, "Portamento(Gs)" },
            { 66, "Sostenuto(Gs)" }, { 67, "Soft Pedal(Gs)" }, { 68, "Legato Pedal" },
            { 69, "Hold Pedal #2" }, { 70, "Sound Variation" }, { 71, "Sound Timbre" },
            { 72, "Sound Release Time" }, { 73, "Sound Attack Time" }, { 74, "Sound Brightness" }
        });
        putNumbered (t, 75, 5, "Sound Control #", 6);
        putNumbered (t, 80, 4, "GP Control #", 5);
        putAll (t, {
            { 84, "Portamento Control(GS)" }, { 91, "Reverb Level(GS)" }, { 92, "Tremolo Depth" },
            { 93, "Chorus Level(GS)" }, { 94, "Celeste Depth" }, { 95, "Phaser Depth" },
            { 96, "Data Increment" }, { 97, "Data Decrement" }, { 98, "Non-RPN*Param LSB(GS)" },
            { 99, "Non-RPN*Param MSB(GS)" }, { 100, "RPN*Parameter LSB(GM)" },
            { 101, "RPN*Parameter MSB(GM)" }, { 120, "All Sound Off*(GS)" },
            { 121, "Reset All Contorllers(GM)" }, { 122, "Local On/Off" },
            { 123, "All Notes Off*(GM)" }, { 124, "Omni Mode Off" }, { 125, "Omni Mode On" },
            { 126, "Mono Mode On" }, { 127, "Poly Mode On" }
        });
        return t;
    }

    constexpr NameTable makeCubaseNames()
    {
        NameTable t;
        putNumbered (t, 0, 8, "REC.", 1);
        putNumbered (t, 8, 8, "SOLO.", 1);
        putNumbered (t, 16, 8, "MUTE.", 1);
        putNumbered (t, 24, 8, "SEL.", 1);
        putNumbered (t, 32, 8, "Mon", 1);
        putAll (t, {
            { 40, "Page<<" }, { 41, "Page>>" }, { 42, "Pan" }, { 43, "Ins" }, { 44, "EQ" },
            { 45, "FX-Send" }, { 46, "<<8" }, { 47, "8>>" }, { 48, "1<" }, { 49, ">1" },
            { 50, "Flip" }, { 51, "Edit" }, { 52, "Name/Value" }, { 53, "SMPTE/Beats" }
        });
        putNumbered (t, 54, 8, "F", 1);
        putAll (t, {
            { 70, "Undo" }, { 71, "Redo" }, { 72, "Save" }, { 74, "Read" }, { 75, "Write" },
            { 78, "Mixer" }, { 79, "Motor" }, { 80, "VSTi" }, { 81, "Master" }, { 83, "Shift" },
            { 84, "Trnspt<" }, { 85, "Trnspt>" }, { 86, "Loop" }, { 87, "Punch" }, { 88, "Prev" },
            { 89, "Add" }, { 90, "Next" }, { 91, "Rewind" }, { 92, "FastFwd" }, { 93, "Stop" },
            { 94, "Play" }, { 95, "Record" }, { 96, "Up" }, { 97, "Down" }, { 98, "Left" },
            { 99, "Right" }, { 100, "Zoom" }, { 101, "Scrub" }, { 102, "Usr B" }, { 103, "Usr A" }
        });
        putNumbered (t, 104, 8, "Touch.", 1);
        putAll (t, {
            { 112, "Touch.M" }, { 113, "SMPTE LED" }, { 114, "Beats LED" }
        });
        return t;
    }

    template <size_t N>
    constexpr NameTable makeFromCubase (const Entry (&changes)[N])
    {
        auto t = makeCubaseNames();

        for (const auto& c : changes)
            put (t, c.index, c.text);

        return t;
    }

    constexpr Entry logicChanges[] {
        { 40, "Track" }, { 41, "Send" }, { 42, " Pan/Surrnd" }, { 43, "Plug-in" }, { 45, "Instrmt" },
        { 51, "" }, { 70, "Shift" }, { 71, "" }, { 72, "" }, { 74, "Read/Off" }, { 76, "Trim" },
        { 77, "Touch" }, { 78, "Latch" }, { 79, "Group" }, { 80, "Save" }, { 81, "Undo" },
        { 82, "Cancel" }, { 83, "Enter" }, { 84, "Marker" }, { 85, "Nudge" }, { 87, "Drop" },
        { 88, "Replace" }, { 89, "Click" }, { 90, "Solos" }, { 102, "User B" }, { 103, "User A" },
        { 113, "" }, { 114, "" }
    };

    constexpr Entry samplitudeChanges[] {
        { 40, "Track" }, { 41, "AuxSend" }, { 43, "Plugins" }, { 45, "" }, { 51, "Mixer" },
        { 54, "Marker1" }, { 55, "Marker2" }, { 56, "Marker3" }, { 57, "Marker4" }, { 58, "Marker5" },
        { 59, "Marker6" }, { 60, "Marker7" }, { 61, "Marker8" }, { 67, "PrevObj" }, { 68, "NextObj" },
        { 70, "Ctrl" }, { 71, "Option" }, { 72, "" }, { 73, "Cmd/Alt" }, { 74, "Read/Off" },
        { 76, "Undo" }, { 77, "Latch" }, { 78, "Touch" }, { 79, "Trim" }, { 80, "" }, { 81, "Reduce" },
        { 83, "Save" }, { 84, "Marker Mode" }, { 85, "Object" }, { 88, "" }, { 89, "Click" },
        { 90, "" }, { 102, "" }, { 103, "" }, { 113, "" }, { 114, "" }
    };

    constexpr Entry abletonLiveChanges[] {
        { 40, "I/O" }, { 41, "Send" }, { 43, "Instrument Rack" }, { 44, "" }, { 45, "" },
        { 51, "Return Track" }, { 54, "" }, { 55, "" }, { 56, "" }, { 57, "" }, { 58, "" }, { 59, "" },
        { 60, "" }, { 61, "" }, { 70, "" }, { 71, "" }, { 72, "" }, { 74, "View Selector" },
        { 75, "Track / Clip" }, { 76, "Undo" }, { 77, "Show/Hid Browser" }, { 78, "Show/Clp Detail" },
        { 79, "" }, { 80, "Redo" }, { 81, "Draw Mode" }, { 82, "Add" }, { 83, "Follow" }, { 84, "Prev" },
        { 85, "Next" }, { 87, "Punch In" }, { 88, "Punch Out" }, { 89, "Start" }, { 90, "End" },
        { 102, "" }, { 103, "" }, { 113, "" }, { 114, "" }
    };

    constexpr Entry reaperChanges[] {
        { 40, "" }, { 41, "" }, { 43, "Plug-in" }, { 44, "" }, { 45, "" }, { 51, "" }, { 70, "Shift" },
        { 71, "Option" }, { 72, "Ctrl" }, { 73, "Cmd/Alt" }, { 76, "Trim" }, { 77, "Touch" },
        { 78, "Latch" }, { 79, "" }, { 80, "Save" }, { 81, "Undo" }, { 83, "" }, { 84, "Marker Mode" },
        { 85, "Normal" }, { 87, "Record Mode" }, { 88, "" }, { 89, "Metronm" }, { 90, "Solos" },
        { 102, "" }, { 103, "" }, { 113, "" }, { 114, "" }
    };

    constexpr Entry studioOneChanges[] {
        { 40, "" }, { 41, "Send" }, { 43, "Plug-in" }, { 44, "" }, { 45, "FX" }, { 51, "Global View" },
        { 56, "F3/Mixer" }, { 64, "Audio Tracks" }, { 65, "Instrument" }, { 66, "Aux" }, { 67, "Busses" },
        { 68, "Master" }, { 69, "User" }, { 70, "Shift" }, { 71, "" }, { 72, "" }, { 76, "Latch" },
        { 77, "Touch" }, { 78, "" }, { 79, "" }, { 80, "Save" }, { 81, "Undo" }, { 82, "Cancel" },
        { 83, "Enter" }, { 84, "Marker Mode" }, { 85, "" }, { 87, "Auto Punch" }, { 88, "" },
        { 89, "Metronm" }, { 90, "Solos" }, { 95, "Record/AddMark" }, { 102, ">/||" }, { 103, "" },
        { 113, "" }, { 114, "" }
    };

    constexpr Entry reasonChanges[] {
        { 40, "Page Up" }, { 41, "Page Down" }, { 43, "Plugin" }, { 45, "FX Send" },
        { 62, "MIDI TRACKS" }, { 63, "INPUTS" }, { 64, "TRACKS" }, { 65, "INSTRUMENT" }, { 66, "AUX" },
        { 67, "BUSSES" }, { 68, "OUTPUTS" }, { 69, "USER" }, { 71, "Option" }, { 73, "Cmd/Alt" },
        { 76, "Trim" }, { 77, "AUTOMATION:TOUCH" }, { 78, "" }, { 79, "Motors" }, { 80, "VST" },
        { 82, "Cancel" }, { 83, "Mixer" }, { 84, "Marker" }, { 85, "Nudge" }, { 86, "" }, { 87, "Drop" },
        { 89, "Loop" }, { 102, "" }, { 103, "" }, { 113, "" }, { 114, "" }
    };

    constexpr Entry bitwigChanges[] {
        { 40, "Track" }, { 41, "Send" }, { 43, "Device" }, { 44, "PageUp" }, { 45, "PageDwn" }, { 51, "" },
        { 53, "Tempo/Ticks" }, { 59, "" }, { 60, "" }, { 61, "" }, { 62, " Note Editor" },
        { 63, " Auto Editor" }, { 64, "Toggle Device" }, { 65, "Mixer" }, { 69, "Browser" },
        { 70, "Shift" }, { 71, "Option" }, { 72, "" }, { 74, "Read/Off" }, { 76, "Trim" }, { 77, "Touch" },
        { 78, "Latch" }, { 79, "" }, { 80, "" }, { 81, "Undo" }, { 82, "Cancel" }, { 83, "Enter" },
        { 84, "" }, { 85, "" }, { 87, "" }, { 88, "OVR" }, { 89, "Metronm" }, { 90, "Groove" },
        { 102, "" }, { 103, "" }, { 113, "" }, { 114, "" }
    };

    constexpr NameTable makeHuiNames()
    {
        NameTable t;
        putNumbered (t, 0, 8, "Vol.", 1);
        put (t, 8, "Vol.M?");
        putNumbered (t, 9, 8, "Pan.", 1);
        putAll (t, {
            { 17, "Tape Tspt?" }, { 18, "(nil)" }
        });
        putNumbered (t, 19, 8, "REC.", 1);
        putNumbered (t, 27, 8, "SOLO.", 1);
        putNumbered (t, 35, 8, "MUTE.", 1);
        putNumbered (t, 43, 8, "SEL.", 1);
        putNumbered (t, 51, 8, "Mon", 1);
        putNumbered (t, 59, 8, "Touch.", 1);

        const char* const rest[] { "Ctrl", "Shift", "Alt", "Undo", "Cmd", "Option", "Save", "Mix?", "Edit",
                                   "Transpt", "MemLock", "Send A", "Send B", "Send C", "Send D", "Send E",
                                   "Pan", "Input", "Output", "Down?", "Left?", "Zoom?", "Right?", "Up?",
                                   "Scrub?", "Rewind", "FastFwd", "Stop", "Play", "Record", "Loop", "Punch",
                                   "IN", "OUT", "Flip", "1<", "<<8", ">1", "8>>", "Enter", "Suspend",
                                   "?Latch", "?Read", "?Off", "?Write", "?Touch", "?Trim", "Assign",
                                   "Cancel", "Plugin Assign", "Compare", "Bypass" };
        int index = 67;

        for (auto* text : rest)
            put (t, index++, text);

        return t;
    }

    constexpr NameTable noteTable          = makeNoteNames();
    constexpr NameTable ccTable            = makeControllerNames();
    constexpr NameTable cubaseTable        = makeCubaseNames();
    constexpr NameTable logicTable         = makeFromCubase (logicChanges);
    constexpr NameTable samplitudeTable    = makeFromCubase (samplitudeChanges);
    constexpr NameTable abletonLiveTable   = makeFromCubase (abletonLiveChanges);
    constexpr NameTable reaperTable        = makeFromCubase (reaperChanges);
    constexpr NameTable studioOneTable     = makeFromCubase (studioOneChanges);
    constexpr NameTable reasonTable        = makeFromCubase (reasonChanges);
    constexpr NameTable bitwigTable        = makeFromCubase (bitwigChanges);
    constexpr NameTable huiTable           = makeHuiNames();

    static_assert (huiTable.e[118][0] == 'B' && huiTable.e[119][0] == 0, "HUI names end at 118");
}

const char msgTypes[4][20] = { "Note", "CC", "Program", "Pitch Bend" };
const char arrCurv[7][8]   = { "Curve 1", "Curve 2", "Curve 3", "Curve 4", "Curve 5", "Curve 6", "Curve 7" };
const char arrOcta[16][3]  = { "-4", "-3", "-2", "-1", "0", "+1", "+2", "+3", "+4", "+5", "+6", "+7", "+8" };
const char arrTran[16][3]  = { "-4", "-3", "-2", "-1", "0", "+1", "+2", "+3", "+4", "+5", "+6", "+7", "+8" };
const char arrSus[2][16]   = { "by treading", "by loosening" };
const char arrCw[2][16]    = { "Yes", "No" };

const char (&note)[128][40]                 = noteTable.e;
const char (&cc)[128][40]                   = ccTable.e;
const char (&cubaseNotes)[128][40]          = cubaseTable.e;
const char (&logicNotes)[128][40]           = logicTable.e;
const char (&samplitudeNotes)[128][40]      = samplitudeTable.e;
const char (&abletonLiveNotes)[128][40]     = abletonLiveTable.e;
const char (&protoolsControlNames)[128][40] = huiTable.e;
const char (&reaperNotes)[128][40]          = reaperTable.e;
const char (&studioOneNotes)[128][40]       = studioOneTable.e;
const char (&reasonNotes)[128][40]          = reasonTable.e;
const char (&bitwigNotes)[128][40]          = bitwigTable.e;

char prog[128][40]  {};
char pitch[128][40] {};

const char (*const NCPP[4])[40] = { noteTable.e, ccTable.e, prog, pitch };

//==============================================================================
std::vector<ModeRow>& modeTable()
{
    // Nuendo and Pro Tools share the live table nd, and Pro Tools names its values by the
    // HUI controls; User Defined's rows are the ones the transfer sends.
    static std::vector<ModeRow> table {
        { "Nuendo",       "Nuendo (MCP)",       0, false, cubaseTable.e,      &LiveTables::nd, nullptr },
        { "Cubase",       "Cubase (MCP)",       0, false, cubaseTable.e,      &LiveTables::cb, nullptr },
        { "Logic",        "Logic Pro (MCP)",    0, false, logicTable.e,       nullptr, lg },
        { "Samplitude",   "Samplitude (MCP)",   0, false, samplitudeTable.e,  nullptr, sp },
        { "Ableton Live", "Ableton Live (MCP)", 0, false, abletonLiveTable.e, nullptr, lv },
        { "Pro Tools",    "Pro Tools (HUI)",    1, false, huiTable.e,         &LiveTables::nd, nullptr },
        { "User Defined", "User Defined (MCP)", 0, true,  cubaseTable.e,      &LiveTables::ud, nullptr },
        { "Reaper",       "Reaper (MCP)",       0, false, reaperTable.e,      nullptr, rp },
        { "Studio One",   "Studio One (MCP)",   0, false, studioOneTable.e,   nullptr, so },
        { "Reason",       "Reason (MCP)",       0, false, reasonTable.e,      nullptr, rs },
        { "Bitwig",       "Bitwig (MCP)",       0, false, bitwigTable.e,      nullptr, bw }
    };

    return table;
}

const ModeRow* modeRowOf (int mode) noexcept
{
    const auto& table = modeTable();
    return juce::isPositiveAndBelow (mode, (int) table.size()) ? &table[(size_t) mode] : nullptr;
}

int modeOf (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.containsOnly ("0123456789") && trimmed.isNotEmpty())
    {
        const auto number = trimmed.getIntValue();
        return juce::isPositiveAndBelow (number, CtMode::count()) ? number : -1;
    }

    for (int m = 0; m < CtMode::count(); ++m)
    {
        const auto name = CtMode::nameForType (m);

        if (trimmed.equalsIgnoreCase (CtMode::slugForType (m)) || trimmed.equalsIgnoreCase (name)
            || trimmed.equalsIgnoreCase (name.upToFirstOccurrenceOf (" (", false, false)))
            return m;
    }

    return -1;
}

juce::String modeNumbers()
{
    return "0 to " + juce::String (CtMode::count() - 1);
}

juce::StringArray modeNames()
{
    juce::StringArray names;

    for (int m = 0; m < CtMode::count(); ++m)
        names.add (CtMode::nameForType (m).upToFirstOccurrenceOf (" (", false, false));

    return names;
}

void initValueNameTables()
{
    for (int i = 0; i < 128; ++i)
    {
        std::strcpy (prog[i], "--");
        std::strcpy (pitch[i], "--");
    }
}

//==============================================================================
const juce::uint8 preSend[9] = { 0xF0, 0x1D, 0x03, 0x01, 0x05, 0x00, 0x01, 0x7F, 0xF7 };

juce::MidiMessage Messages::makeStart (int pid, int mode)
{
    juce::uint8 bytes[9];
    std::memcpy (bytes, preSend, (size_t) startSize());
    bytes[3] = (juce::uint8) ((pid >> 7) & 0x7F);
    bytes[4] = (juce::uint8) (pid & 0x7F);   // pid modulo 128, and a data byte whatever the pid
    bytes[6] = (juce::uint8) (CtMode (mode).getIndex() & 0x7F);
    return juce::MidiMessage (bytes, startSize());
}

juce::MidiMessage Messages::makeEnd()
{
    return juce::MidiMessage (0x9E, 0x7F, 0x7F);
}

//==============================================================================
namespace
{
    const juce::uint8* modeRow (int mode, int id)       { return liveTables().modeRow (mode, id); }

    const char* entryOf (const char (&table)[128][40], int sel) noexcept
    {
        return juce::isPositiveAndBelow (sel, 128) ? table[sel] : "";
    }
}

int Defa::getMstyForSel (int sel)
{
    return juce::isPositiveAndBelow (sel, 4) ? valOfSele[sel] : valOfSele[0];
}

juce::String Defa::getMstyStr (int code)
{
    switch (code)
    {
        case 9:  return "note";
        case 11: return "cc";
        case 12: return "program";
        case 14: return "pitch";
        default: return {};
    }
}

int Defa::getValue (int mode, int kind, int sel)
{
    if (CtMode (mode).isHUI())
        return getValueHUI (mode, kind, sel);

    return (kind >= CtKind::button && kind <= CtKind::fader) ? getButtonValue (mode, sel) : 0;
}

int Defa::getValueHUI (int, int kind, int sel)
{
    return (kind >= CtKind::button && kind <= CtKind::fader) ? sel : 0;
}

int Defa::getButtonValue (int, int sel)
{
    return sel;
}

int Defa::getButtonValue2 (int mode, int index)
{
    return modeRow (mode, index + 1)[2];
}

//==============================================================================
int Defa::nSelsInFunc (int mode, int kind)
{
    if (CtMode (mode).isHUI())
        return kind == CtKind::button ? 50 : 0;

    return 128;
}

int Defa::nSelsInFunc2 (int mode, int kind)
{
    return nSelsInFunc (mode, kind);
}

int Defa::getValue2 (int, int kind, int sel)
{
    return (kind >= CtKind::button && kind <= CtKind::fader) ? sel : 0;
}

namespace
{
    /** The first of count choices whose value is v; -1 when none is. */
    template <typename ValueOf>
    int firstChoiceWithValue (int count, int v, ValueOf valueOf)
    {
        for (int sel = 0; sel < count; ++sel)
            if (valueOf (sel) == v)
                return sel;

        return -1;
    }
}

int Defa::selForval (int mode, int kind, int v)
{
    return firstChoiceWithValue (nSelsInFunc (mode, kind), v, [=] (int sel) { return getValue (mode, kind, sel); });
}

int Defa::selForval2 (int mode, int kind, int v)
{
    return firstChoiceWithValue (nSelsInFunc2 (mode, kind), v, [=] (int sel) { return getValue2 (mode, kind, sel); });
}

int Defa::indexForvalue (int mode, int kind, int v)
{
    return selForval (mode, kind, v);
}

int Defa::selForMsgType (int code)
{
    for (int i = 0; i < 4; ++i)
        if (valOfSele[i] == code)
            return i;

    return -1;
}

int Defa::getMsVal (int mode, int id)
{
    return modeRow (mode, id)[2];
}

const char* Defa::getNameHUI (int mode, int kind, int sel)
{
    return entryOf (protoolsControlNames, getValueHUI (mode, kind, sel));
}

const char* Defa::getButtonName (int mode, int sel)
{
    const auto* row = modeRowOf (mode);
    return row != nullptr && juce::isPositiveAndBelow (sel, 128) ? row->notes[sel] : entryOf (cubaseNotes, sel);
}

const char* Defa::getName (int mode, int kind, int sel)
{
    if (CtMode (mode).isHUI())
        return getNameHUI (mode, kind, sel);

    return (kind >= CtKind::button && kind <= CtKind::fader) ? getButtonName (mode, sel) : "";
}

const char* Defa::getName3 (int mode, int kind, int sel, int code)
{
    if (CtMode (mode).isHUI())
        return getNameHUI (mode, kind, sel);

    if (kind < CtKind::button || kind > CtKind::fader)
        return "";

    if (isUsdf (mode))
    {
        const auto type = selForMsgType (code);

        if (type < 0 || ! juce::isPositiveAndBelow (sel, 128))
            return "";

        return NCPP[type][sel];
    }

    return getButtonName (mode, sel);
}
