// The mapping transfer, checked at the simulated keyboard: bytes, order and pauses.

#include "support/Workspaces.h"
#include "support/FactoryBytes.h"
#include <orvik_simulation/orvik_simulation.h>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    // A byte travels as one note: the high four bits become the note number and the low four the
    // velocity, so 0x98 goes as 9F 09 08. Both halves stay at or below 0x0F, within the seven bits
    // a MIDI data byte can hold.
    Bytes nibbleNote (juce::uint8 b)    { return { 0x9F, (juce::uint8) (b >> 4), (juce::uint8) (b & 0x0F) }; }

    /** A service whose ports are listed but never open, like a device held by another program. */
    class UnopenableService : public orvik::VirtualMidiService
    {
    public:
        // Only the opening is overridden, so a port is still found by its name and the failure
        // comes at the step after that.
        std::unique_ptr<orvik::MidiOutputPort> openOutput (int) override     { return nullptr; }
    };

    class Transfer : public WorkspaceTest
    {
    protected:
        void SetUp() override
        {
            WorkspaceTest::SetUp();
            // From here on ports are looked up in the simulated service. A test can emplace
            // another service to switch the lookup.
            usingService.emplace (service);
            folder.createDirectory();
        }

        void TearDown() override
        {
            // The redirect ends while the service it was given is still alive, and before the base
            // class takes down its own part.
            usingService.reset();
            folder.deleteRecursively();
            WorkspaceTest::TearDown();
        }

        /** Sends from a workspace of the given product and mode to the keyboard. */
        juce::Result send (Zelmo& z, int pid, int mode)
        {
            z.setPID ((orvik::PID_S) pid);
            // The mode goes out one higher than it is set here: mode 1 is sent as 02 and mode 10
            // as 0B.
            z.setCtMode (CtMode (mode));
            z.setCurrentOutputDevice (keyboard.portName());
            return z.sendCurrentMapping();
        }

        // Uses EXPECT because ASSERT cannot be used in a function that returns a value. With no
        // mapping it returns an empty one, so the caller's comparisons fail without reading back()
        // of an empty vector. A test that sends twice has to clear the records in between, or the
        // count is no longer one.
        SimulatedKeyboard::Mapping onlyMapping() const
        {
            const auto mappings = keyboard.getMappings();
            EXPECT_EQ (mappings.size(), 1u);
            EXPECT_TRUE (keyboard.getDeviations().isEmpty()) << keyboard.getDeviations().joinIntoString ("\n");
            return mappings.empty() ? SimulatedKeyboard::Mapping() : mappings.back();
        }

        juce::File mapFile (const juce::String& mode, const juce::String& controls)
        {
            // Each call writes to the same file name, so a map must be opened before the next one
            // is made.
            auto f = folder.getChildFile ("map.vask");
            f.replaceWithText ("<map mode=\"" + mode + "\"><controls>" + controls + "</controls></map>");
            return f;
        }

        orvik::VirtualMidiService service;
        std::optional<orvik::MidiPorts::ScopedService> usingService;
        // Must stay below the service, which its initialiser uses. Members are destroyed in
        // reverse, so the keyboard goes first.
        SimulatedKeyboard keyboard { service, 135 };
        juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("vask-transfer", {}, false) };
    };
}

TEST_F (Transfer, TheFactoryMappingMessageByMessage)
{
    Zelmo z;
    ASSERT_TRUE (send (z, 133, 1).wasOk());

    // The product number is split into two seven-bit parts: 133 is 1 * 128 + 5, hence 01 05. The
    // 02 further on is mode 1 plus one.
    std::vector<Bytes> expected { hexBytes ("EF 7F 7F"), hexBytes ("F0 1D 03 01 05 00 02 7F F7") };

    for (auto b : factoryTransferBytes())
        expected.push_back (nibbleNote (b));

    expected.push_back (hexBytes ("EF 7F 7F"));
    expected.push_back (hexBytes ("9E 7F 7F"));

    const auto arrivals = keyboard.getArrivals();
    // Two opening messages, 142 notes and two closing ones make 146. The assertion also guards the
    // indexing below.
    ASSERT_EQ (arrivals.size(), 146u);

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (arrivals[i].bytes, expected[i]) << "message " << i;

    const auto mapping = onlyMapping();
    EXPECT_EQ (mapping.product, 133);
    EXPECT_EQ (mapping.mode, 2);
    EXPECT_EQ (mapping.bytes, factoryTransferBytes());

    // The worked start of the protocol: a velocity-0 note goes out like any other.
    EXPECT_EQ (arrivals[2].bytes, hexBytes ("9F 09 00"));
    // Joined again, the two notes give 0x90 and 0x08, the first two bytes of the mapping. They sit
    // at 2 and 3 because the marker and the start message come before them.
    EXPECT_EQ (arrivals[3].bytes, hexBytes ("9F 00 08"));
}

TEST_F (Transfer, PausesAreNeverShorterThanThePacingAsks)
{
    Zelmo z;

    for (int run = 0; run < 3; ++run)
    {
        keyboard.clearRecords();
        ASSERT_TRUE (send (z, 135, 1).wasOk());
        const auto a = keyboard.getArrivals();
        // The highest index read below is 2 + 141 + 1 = 144, the closing marker after the last
        // note at 143.
        ASSERT_EQ (a.size(), 146u);

        // Only lower bounds are checked, since a busy machine can stretch a pause but must not
        // shorten it.
        EXPECT_GE (a[2].timeMs - a[1].timeMs, 2.0) << "after the start message";

        // The counter covers the 142 notes and the closing marker and end message:
        // a pause follows messages 2 + 1, 2 + 3, ... and the end message.
        for (size_t n = 1; n < 142; n += 2)
            EXPECT_GE (a[2 + n + 1].timeMs - a[2 + n].timeMs, 1.0) << "after note " << n;
    }
}

TEST_F (Transfer, ProductNumbersAndModes)
{
    struct Case { int pid, mode; const char* start; int product; };

    // Products 112 and 126 are both addressed as 110, so the keyboard reports 110 for them; the
    // others keep their own number.
    const Case cases[] = {
        { 112, 1, "F0 1D 03 00 6E 00 02 7F F7", 110 },
        { 126, 1, "F0 1D 03 00 6E 00 02 7F F7", 110 },
        { 135, 1, "F0 1D 03 01 07 00 02 7F F7", 135 },
        { 0,   1, "F0 1D 03 00 00 00 02 7F F7", 0 },
        { 137, 10, "F0 1D 03 01 09 00 0B 7F F7", 137 },
        { 133, 5, "F0 1D 03 01 05 00 06 7F F7", 133 },
    };

    for (const auto& c : cases)
    {
        Zelmo z;
        keyboard.clearRecords();
        ASSERT_TRUE (send (z, c.pid, c.mode).wasOk());
        EXPECT_EQ (keyboard.getArrivals()[1].bytes, hexBytes (c.start)) << c.pid << "/" << c.mode;
        EXPECT_EQ (onlyMapping().product, c.product);
    }
}

TEST_F (Transfer, ProTools_SendsTheUserDefinedRowsAsTheyStand)
{
    Zelmo z;

    // An edit in User Defined, as the editor makes it: the map and its row together.
    z.setCtMode (CtMode (6));
    z.getCurrentMap().getControlById (4).setProperty (Tags::value, 0x11, nullptr);
    // Control 4 is the fourth row, index 3, and the value is the third byte of that row.
    ud[3 * rowSize + 2] = 0x11;
    ASSERT_TRUE (send (z, 135, 5).wasOk());

    auto expected = factoryTransferBytes();
    // The rows start at byte 27 and take five bytes each, so this is byte 27 + 15 + 2 = 44. The
    // edit was made in mode 6 but is sent in mode 5, and must still arrive.
    expected[27 + 3 * 5 + 2] = 0x11;
    EXPECT_EQ (onlyMapping().bytes, expected);
    EXPECT_EQ (onlyMapping().mode, 6);
}

TEST_F (Transfer, LoadedSustainAndClockwiseSettingsAreWhatIsSent)
{
    Zelmo z;
    ASSERT_TRUE (z.openFile (mapFile ("Logic", R"(<control id="32" type="cc" value="64" sustain="1"/>
                                                  <control id="18" type="cc" value="16" clockwise="1"/>)")).wasOk());
    ASSERT_TRUE (send (z, 135, 2).wasOk());

    auto bytes = onlyMapping().bytes;
    // Control 32 lies before the rows, in bytes 5 to 10. The value 64 appears as 40.
    EXPECT_EQ (Bytes (bytes.begin() + 5, bytes.begin() + 11), hexBytes ("0B B0 40 7F 00 F0"));
    EXPECT_EQ (Bytes (bytes.begin() + 27 + 17 * 5, bytes.begin() + 27 + 18 * 5), hexBytes ("1B B0 10 00 40"));

    keyboard.clearRecords();
    ASSERT_TRUE (z.openFile (mapFile ("User Defined", R"(<control id="18" type="cc" value="16" clockwise="1"/>)")).wasOk());
    ASSERT_TRUE (send (z, 135, 6).wasOk());
    bytes = onlyMapping().bytes;
    // The same clockwise="1" gives 40 00 here and 00 40 in the Logic map above: the order of the
    // last two bytes depends on the mode.
    EXPECT_EQ (Bytes (bytes.begin() + 27 + 17 * 5, bytes.begin() + 27 + 18 * 5), hexBytes ("1B B0 10 40 00"));
}

TEST_F (Transfer, AfterARestartTheKeyboardGetsTheSameEdits)
{
    std::vector<juce::uint8> before;

    {
        Zelmo z;
        z.setCtMode (CtMode (6));
        ASSERT_TRUE (z.openFile (mapFile ("User Defined", R"(<control id="4" type="cc" chan="2" value="12"/>
                                                           <control id="31" curve="3" octave="10" transposition="3"/>
                                                           <control id="33" type="cc" chan="5" value="64"/>)")).wasOk());
        z.setCurrentOutputDevice (keyboard.portName());
        ASSERT_TRUE (z.sendCurrentMapping().wasOk());
        before = onlyMapping().bytes;
        // Without a difference from the factory bytes, the comparison after the restart would pass
        // even if no edit had been restored.
        ASSERT_NE (before, factoryTransferBytes());
        keyboard.clearRecords();
    }

    // A new run starts from the factory tables, as a fresh process does.
    writeFactoryTables();
    Zelmo z;
    z.restoreSettings();
    EXPECT_EQ ((int) z.getCurrentCtMode(), 6);
    z.setCurrentOutputDevice (keyboard.portName());
    ASSERT_TRUE (z.sendCurrentMapping().wasOk());

    EXPECT_EQ (onlyMapping().bytes, before);
    EXPECT_EQ (onlyMapping().mode, 7);
}

TEST_F (Transfer, FailuresSendNothing)
{
    Zelmo z;
    // A deep copy, as a plain ValueTree copy would share its data and compare equal to itself
    // after any change.
    const auto before = z.getModes().createCopy();

    z.setCurrentOutputDevice ({});
    EXPECT_TRUE (z.sendCurrentMapping().getErrorMessage().startsWith ("No device selected: ")) << Zelmo::noKeyboardText;

    // Names are matched as written: lower case here and a trailing space below both count as a
    // missing device.
    z.setCurrentOutputDevice ("tonvela 5s (hk iii)");
    EXPECT_EQ (z.sendCurrentMapping().getErrorMessage(), "tonvela 5s (hk iii): device does not exist");

    z.setCurrentOutputDevice ("Tonvela 5S (HK III) ");
    EXPECT_EQ (z.sendCurrentMapping().getErrorMessage(), "Tonvela 5S (HK III) : device does not exist");

    EXPECT_TRUE (keyboard.getArrivals().empty());

    UnopenableService held;
    SimulatedKeyboard other (held, 134);
    usingService.emplace (held);
    z.setCurrentOutputDevice (other.portName());
    EXPECT_EQ (z.sendCurrentMapping().getErrorMessage(), "Tonvela 4S (HK III): could not open device: it is in use by another program or cannot be opened");
    EXPECT_TRUE (other.getArrivals().empty());
    // The other service is local to this test, so the redirect has to leave it before the test
    // body ends.
    usingService.emplace (service);

    EXPECT_TRUE (z.getModes().isEquivalentTo (before));
}

TEST_F (Transfer, AnInvalidCurrentMapSendsModeOne)
{
    writeSettingsValue (R"(<modes current="Logic" pid="136"><map mode="Logic"/></modes>)");
    Zelmo z;
    z.restoreSettings();
    z.setCtMode (CtMode (4));
    z.setCurrentOutputDevice (keyboard.portName());
    ASSERT_TRUE (z.sendCurrentMapping().wasOk());
    // Mode 4 would go out as 05. The fallback to mode 1 goes out as 02, while the product still
    // comes from the stored settings.
    EXPECT_EQ (onlyMapping().mode, 2);
    EXPECT_EQ (onlyMapping().product, 136);
}
