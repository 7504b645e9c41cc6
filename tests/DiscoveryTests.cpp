// Finding devices among the MIDI ports, with ports presented on the virtual service.

#include <gtest/gtest.h>

#include <orvik_firmware/orvik_firmware.h>
#include <orvik_simulation/orvik_simulation.h>
#include "support/TestContext.h"
#include "support/WizardUser.h"

namespace
{
    using namespace orvik;

    class Discovery : public ::testing::Test,
                      protected TestContext
    {
    protected:
        void SetUp() override       { usingService.emplace (service); }

        void TearDown() override
        {
            usingService.reset();
        }

        /** Presents each name as an output and as an input. */
        void present (std::initializer_list<const char*> names)
        {
            for (auto* n : names)
            {
                // The callback drops what is sent: these tests look at names, not at traffic.
                service.presentOutput (n, [] (const juce::MidiMessage&, double) {});
                service.presentInput (n);
            }
        }

        VirtualMidiService service;
        std::optional<orvik::MidiPorts::ScopedService> usingService;
    };
}

TEST_F (Discovery, ThreeOutputs)
{
    present ({ "Tonvela 3S (HK III)", "Microsoft GS Wavetable Synth", "Orvik firmware upgrade" });

    // The unit in upgrade mode is listed under a display name ending in "manager"; getDeviceNames0
    // gives the port's own name. The synthesizer is in neither list.
    EXPECT_EQ (DeviceHelpers::getDeviceNames (true, true, true),
               juce::StringArray ({ "Tonvela 3S (HK III)", "Orvik firmware upgrade manager" }));
    EXPECT_EQ (DeviceHelpers::getDeviceNames0 (true, true, true),
               juce::StringArray ({ "Tonvela 3S (HK III)", "Orvik firmware upgrade" }));
    EXPECT_EQ (DeviceHelpers::getDeviceNames0 (true, true, false), juce::StringArray ({ "Tonvela 3S (HK III)" }));
    EXPECT_EQ (DeviceHelpers::getDeviceNames0 (false, false, true), juce::StringArray ({ "Orvik firmware upgrade" }));

    // Turns the display name back into the port name, which is the one a port can be looked up by.
    // Other names pass unchanged.
    EXPECT_EQ (DeviceHelpers::convFwugMan ("Orvik firmware upgrade manager"), "Orvik firmware upgrade");
    EXPECT_EQ (DeviceHelpers::convFwugMan ("Tonvela 3S (HK III)"), "Tonvela 3S (HK III)");
    EXPECT_EQ (numberForDevice ("Orvik firmware upgrade", true), 1);
    // Position 1 fits the list without the synthesizer, where the unit follows the keyboard; in
    // the order presented it would be 2.
    EXPECT_EQ (indexForFirstDevice ("Orvik firmware upgrade", true), 1);
    EXPECT_EQ (indexForFirstDevice ("Harmek", true), -1);

    // Two counts share one number, with the second argument as base: units in upgrade mode times
    // 16 plus product ports, here 1 * 16 + 1 = 17. It can be taken apart only while the product
    // count stays below the base.
    const auto nums = getNumsOf_Fwug_and_Prod (133, 16);
    EXPECT_EQ (nums / 16, 1);
    EXPECT_EQ (nums % 16, 1);
    EXPECT_EQ (cntPureTargets (133), 1);
    EXPECT_EQ (firstTargetNameByPid (133, DeviceHelpers::getDeviceNames (true, true, true)), "Tonvela 3S (HK III)");
    EXPECT_EQ (firstTargetNameByPid (135, DeviceHelpers::getDeviceNames (true, true, true)), "");

    EXPECT_EQ (DeviceHelpers::getIapDeviceNames (false, true), juce::StringArray ({ "Tonvela 3S (HK III)" }));
    EXPECT_EQ (DeviceHelpers::getIapDeviceNames (false, false),
               juce::StringArray ({ "Tonvela 3S (HK III)", "Orvik firmware upgrade" }));
}

TEST_F (Discovery, NumberedPorts)
{
    present ({ "Tonvela 3S (HK III) Port 1", "Tonvela 3S (HK III) Port 2", "Tonvela 3S (HK III) Port x" });

    // The three ports count as one pure target here, while the packed count at the end of this
    // test takes each port and gives 3.
    EXPECT_EQ (cntPureTargets (133), 1);
    // The highest port number wins.
    EXPECT_EQ (getFirstTarWithMaxPortNum (MidiPorts::getOutputNames(), 133, false), "Tonvela 3S (HK III) Port 2");
    EXPECT_EQ (getPortNumOfDevc ("Tonvela 3S (HK III) Port 1"), 1);
    EXPECT_EQ (getPortNumOfDevc ("Tonvela 3S (HK III) Port 2"), 2);
    // Minus one means that a port label is there but its number can't be read. A name with no such
    // label counts as port 1.
    EXPECT_EQ (getPortNumOfDevc ("Tonvela 3S (HK III) Port x"), -1);
    EXPECT_EQ (getPortNumOfDevc ("Tonvela 3S (HK III)"), 1);
    EXPECT_EQ (getPortNumOfDevc ("Tonvela 3S (HK III) port 3"), 1);   // the test is case-sensitive
    EXPECT_EQ (getFirstTarWithMaxPortNum ({ "Tonvela 3S (HK III) Port x" }, 133, false), "");
    EXPECT_EQ (getNumsOf_Fwug_and_Prod (133, 16), 3);
}

TEST_F (Discovery, GenericMakerPortsAndTheWidestPort)
{
    const juce::StringArray names { "ORVIK Midi A", "Lumo 25", "orvik usb midi b" };
    // The last argument admits ports that carry just the maker's name, and of several the later
    // one is taken. With a named product in the list, as in the third check, the product wins
    // wherever it stands.
    EXPECT_EQ (getFirstTarWithMaxPortNum (names, 133, true), "orvik usb midi b");
    EXPECT_EQ (getFirstTarWithMaxPortNum (names, 133, false), "");
    EXPECT_EQ (getFirstTarWithMaxPortNum ({ "ORVIK Midi A", "Tonvela 3S (HK III)", "orvik midi c" }, 133, true),
               "Tonvela 3S (HK III)");
    EXPECT_EQ (getFirstTarWithMaxPortNum ({ "Tonvela 3S (HK III) Port 2", "Tonvela 3S (HK III) Port 2" }, 133, false),
               "Tonvela 3S (HK III) Port 2");
}

TEST_F (Discovery, UpgradeModeNamesInAnotherLetterCase)
{
    present ({ "ORVIK FIRMWARE UPGRADE" });

    EXPECT_EQ (DeviceHelpers::getDeviceNames (true, true, true), juce::StringArray ({ "Orvik firmware upgrade manager" }));
    EXPECT_TRUE (DeviceHelpers::validDeviceName ("ORVIK FIRMWARE UPGRADE", false, true, false));
    // The counting functions compare letter case and find nothing, while the list and the filter
    // above recognise the unit. The conversion below gives back the port's real spelling, not the
    // usual one.
    EXPECT_EQ (numberForDevice ("Orvik firmware upgrade", true), 0);
    EXPECT_EQ (getNumsOf_Fwug_and_Prod (133, 16), 0);
    EXPECT_EQ (DeviceHelpers::convFwugMan ("Orvik firmware upgrade manager"), "ORVIK FIRMWARE UPGRADE");
}

TEST_F (Discovery, ListsAreCleaned)
{
    present ({ "Tonvela 5S (HK III)", "", "   ", "Tonvela 5S (HK III)", "Lumo 25" });
    // Blank names and repeats are dropped, and the order is kept.
    EXPECT_EQ (DeviceHelpers::getDeviceNames0 (true, true, true), juce::StringArray ({ "Tonvela 5S (HK III)", "Lumo 25" }));
    EXPECT_EQ (numberForDevice ("Tonvela", true), 2);   // the raw list, duplicates included
    EXPECT_EQ (getNumsOf_Fwug_and_Prod (135, 16), 2);
}

TEST_F (Discovery, EachDeviceChoiceOffersTheSamePortsAndTakesOnlyWhatItsStepLooksFor)
{
    present ({ "Tonvela 3S (HK III)", "Orvik firmware upgrade" });
    bAuto = true;
    User user;
    const Dialogs::ScopedAnswerer answering (user);

    const auto toUpgrade = DeviceChoice::make (133, {});
    const auto inUpgradeMode = DeviceChoice::make (133, "Orvik firmware upgrade");
    const juce::StringArray offered { "Tonvela 3S (HK III)", "Orvik firmware upgrade manager" };

    EXPECT_TRUE (user.boxes.empty()) << user.titles().joinIntoString ("\n");
    EXPECT_EQ (toUpgrade.entries, offered);
    EXPECT_EQ (inUpgradeMode.entries, offered);

    // Shown first, confirmed at once in automatic mode, and what OK takes, entry by entry.
    const struct { const ListChoice& choice; int first; bool mayConfirm[2]; } steps[] = {
        { toUpgrade,      0, { true, false } },
        { inUpgradeMode,  1, { false, true } },
    };

    for (const auto& step : steps)
    {
        EXPECT_EQ (step.choice.shownFirst(), step.first);
        EXPECT_TRUE (step.choice.confirmAtOnce);

        for (int i = 0; i < 2; ++i)
            EXPECT_EQ (step.choice.mayConfirm (i), step.mayConfirm[i]) << step.first << " " << i;

        EXPECT_FALSE (step.choice.mayConfirm (2));
        EXPECT_FALSE (step.choice.mayConfirm (-1)) << "nothing chosen from a list that has entries";
    }

    // Whoever answers, the rule holds: a port the step does not take counts as cancelled.
    user.preferDevice = "Tonvela 3S (HK III)";
    EXPECT_EQ (Dialogs::choose (toUpgrade, "Choose Your Orvik Device", nullptr), std::optional<int> (0));
    EXPECT_EQ (Dialogs::choose (inUpgradeMode, "Choose Your Orvik Device", nullptr), std::nullopt);
    user.preferDevice = {};
    EXPECT_EQ (Dialogs::choose (inUpgradeMode, "Choose Your Orvik Device", nullptr), std::optional<int> (1));

    // The chooser the user sees shows the same and takes the same.
    ListChooserComponent chooser (inUpgradeMode);
    EXPECT_EQ (chooser.getList().getText(), "Orvik firmware upgrade manager");
    chooser.getList().setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_FALSE (chooser.confirm());
    EXPECT_TRUE (chooser.confirmEntry ("Orvik firmware upgrade manager"));

    EXPECT_EQ (user.boxes.size(), 0u);
}

TEST_F (Discovery, WithNoPortTheDeviceChoicesSayWhatToCheckAndTheUnitInUpgradeModeIsWarnedOf)
{
    bAuto = true;
    User user;
    const Dialogs::ScopedAnswerer answering (user);
    const auto toUpgrade = DeviceChoice::make (135, {});

    EXPECT_TRUE (user.boxes.empty()) << "step 1 says what to check once the list is confirmed";
    EXPECT_TRUE (toUpgrade.entries.isEmpty());
    EXPECT_EQ (toUpgrade.shownFirst(), -1);
    EXPECT_EQ (Dialogs::choose (toUpgrade, "Choose Your Orvik Device", nullptr), std::optional<int> (-1));

    ListChooserComponent chooser (toUpgrade);
    EXPECT_EQ (chooser.getList().getTextWhenNoChoicesAvailable(), DeviceChoice::noDeviceText);
    EXPECT_TRUE (chooser.confirm());

    // The unit in upgrade mode is not there: the user is warned and nothing is confirmed by itself.
    const auto inUpgradeMode = DeviceChoice::make (135, "Orvik firmware upgrade");
    ASSERT_EQ (user.boxes.size(), 1u);
    EXPECT_EQ (user.boxes[0].text, "Warning: Cannot find target unit!");
    EXPECT_FALSE (inUpgradeMode.confirmAtOnce);
    EXPECT_EQ (Dialogs::choose (inUpgradeMode, "Choose Your Orvik Device", nullptr), std::nullopt);
}

TEST (DeviceNames, TheNameFilter)
{
    struct Case { const char* name; bool acceptNormal, acceptAll, bootTool, passes; };

    const Case cases[] = {
        { "Orvik firmware upgrade", false, false, false, true },
        { "Tonvela 5S (HK III)", false, true, false, false },
        { "Microsoft GS Wavetable Synth", true, true, false, false },
        { "Anything", true, true, true, true },
        { "orvik FIRMWARE upgrade 1.2", true, false, false, false },
        { "MIDIOUT2 (Tonvela 5S)", true, false, true, true },
        { "MIDIOUT2 (Tonvela 5S)", true, false, false, false },
        { "midiin3 (x)", true, false, true, true },
        { "Tonvela 5S (HK III) Port 1", true, false, true, true },
        { "Tonvela 5S (HK III)", true, false, true, false },
        { "Tonvela 5S (HK III)", true, false, false, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DeviceHelpers::validDeviceName (c.name, c.acceptNormal, c.acceptAll, c.bootTool), c.passes) << c.name;

    EXPECT_TRUE (isDevcWithMidioutP ("MIDIOUT2 (x)"));
    EXPECT_FALSE (isDevcWithMidioutP ("midiout2 (x)"));
    EXPECT_TRUE (isDevcWithMidiinP ("MIDIIN10 (x)") == false);
    EXPECT_TRUE (isDevcWithPortP ("Tonvela 5S Port 3"));
   #if JUCE_WINDOWS
    EXPECT_TRUE (isWindows());
   #else
    EXPECT_FALSE (isWindows());
   #endif

    EXPECT_EQ (getDevcMainVersion ("Orvik firmware upgrade V2.10"), 2);
    EXPECT_EQ (getDevcMainVersion ("Orvik firmware upgrade"), 0);
    EXPECT_EQ (getDevcMainVersion ("Orvik firmware upgrade x.1"), 0);
    EXPECT_EQ (getDevcMainVersion (".5"), 0);
}

TEST (DeviceNames, GenericPortsCountOnlyInTestModeWithoutAutomaticMode)
{
    TestContext context;
    auto& bTest_fwug = context.bTest_fwug;
    auto& bAuto = context.bAuto;
    const auto generic = juce::String ("  ORVIK USB Midi 3 ");
    EXPECT_FALSE (check_device_with_step3_logic (generic));

    bTest_fwug = true;
    EXPECT_TRUE (check_device_with_step3_logic (generic));

    bAuto = true;
    EXPECT_FALSE (check_device_with_step3_logic (generic));

    bTest_fwug = false;
    bAuto = false;
    EXPECT_TRUE (check_device_with_step3_logic ("xx Orvik Firmware Upgrade xx"));
}

TEST (Choosers, TheDeviceChooserNamesItsProductAndTheFirmwareChooserItsDownload)
{
    orvik::ListChoice devices;
    devices.entries = { "Orvik firmware upgrade", "Tonvela 5S (HK III)" };
    devices.preselected = 1;
    devices.shownIn = orvik::ListChoice::Chooser::device;
    orvik::DeviceSelectComponent deviceChooser (devices);
    EXPECT_EQ (deviceChooser.getName(), "DeviceSelectComponent");
    EXPECT_EQ (deviceChooser.getLastSelectedDevice(), "Tonvela 5S (HK III)");
    // The product is worked out from the selected name.
    EXPECT_EQ ((int) deviceChooser.getSelectedProduct(), 135);

    juce::ValueTree catalogue ("firmwares");
    // The entries differ in nothing but their file, so only the download address can show which
    // one was chosen.
    for (const auto* fw : { "fw/one.bin", "fw/two.bin", "fw/three.bin" })
        catalogue.appendChild (juce::ValueTree ("firmware", { { "name", "Tonvela 5S" }, { "version", "1.0" }, { "fw", fw } }), nullptr);

    orvik::FirmwareSelectComponent firmwareChooser (catalogue, 0);
    // A ValueTree is a handle to shared data, so without a copy of its own the chooser would
    // follow this change.
    catalogue.getChild (1).setProperty ("fw", "changed.bin", nullptr);   // the chooser keeps its own copy
    EXPECT_EQ (firmwareChooser.getList().getNumItems(), 3);
    EXPECT_EQ (firmwareChooser.getList().getSelectedItemIndex(), 0);
    firmwareChooser.getList().setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (firmwareChooser.getDownloadUrl().toString (false), orvik::FirmwareServer::getBaseUrl() + "fw/two.bin");
    // Taking the selection away must also clear the address, or the last choice would still be
    // downloadable.
    firmwareChooser.getList().setSelectedItemIndex (-1, juce::sendNotificationSync);
    EXPECT_TRUE (firmwareChooser.getDownloadUrl().isEmpty());
}
