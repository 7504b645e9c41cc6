// The upgrade wizard end to end, against the simulated keyboard and the server stand-in, with
// every box and chooser answered by the test.

#include <gtest/gtest.h>

#include <orvik_ui/orvik_ui.h>

#include "support/FirmwareServerStandIn.h"
#include "support/WizardUser.h"
#include <orvik_simulation/orvik_simulation.h>
#include "support/TestTiming.h"
#include "support/TextFits.h"
#include "support/TestContext.h"

namespace
{
    using namespace orvik;

    // Gives each test a fresh upgrader state through TestContext, a virtual MIDI service for the
    // simulated keyboards to appear on, and a User who answers the boxes and choosers and records
    // them. The test serves its catalogue and images from a temporary folder of its own.
    class Wizard : public ::testing::Test,
                   protected TestContext
    {
    protected:
        void SetUp() override
        {
            usingService.emplace (service);
            answering.emplace (user);
            folder.createDirectory();
            folder.getChildFile ("fw").createDirectory();
            image.setSize (2048);

            // A patterned image rather than zeros: the bytes run 3, 32, 61 and so on, and as 29 is
            // odd, all 256 values come up before the pattern repeats. Bytes lost or swapped within
            // a block would then show when the keyboard's image is compared.
            for (size_t i = 0; i < image.getSize(); ++i)
                image[i] = (char) (i * 29 + 3);

            // The cache lies outside the test's folder, so an image kept by an earlier test would
            // otherwise be offered here.
            FirmwareCache::getFolder().deleteRecursively();
        }

        void TearDown() override
        {
            // Stops routing boxes and MIDI to this fixture before its files go. Both resets do
            // nothing if a test has already emptied the optional.
            answering.reset();
            usingService.reset();
            folder.deleteRecursively();
            FirmwareCache::getFolder().deleteRecursively();
        }

        // Without the image the catalogue still lists it, so the wizard finds a newer version
        // whose download then fails.
        void serveFirmware (bool withImage = true)
        {
            folder.getChildFile ("firmware.xml").replaceWithText (FirmwareServerStandIn::catalogue ({
                { "135", "Tonvela 5S (Harmek III)", "1.05", "fw/tonvela_5s_harmek_iii_v1.05.bin" } }));

            if (withImage)
                folder.getChildFile ("fw/tonvela_5s_harmek_iii_v1.05.bin").replaceWithData (image.getData(), image.getSize());
        }

        // Copies the block into a vector, the form in which the simulated keyboard's image is
        // compared. It reads the image as it is now, so a test that resizes it gets the shorter
        // bytes.
        std::vector<juce::uint8> imageBytes() const
        {
            const auto* b = static_cast<const juce::uint8*> (image.getData());
            return std::vector<juce::uint8> (b, b + image.getSize());
        }

        // Puts a keyboard into upgrade mode behind the wizard's back, by sending the request on
        // its port directly. It polls every 10 ms and gives up without failing once the generous
        // wait is over, so a caller that depends on the mode has to check the state itself.
        void enterUpgradeMode (SimulatedKeyboard& k)
        {
            auto out = MidiPorts::openOutputNamed (k.portName());
            sendUpgradeModeRequest (*out, k.getPid());

            for (int i = 0; i < testing_time::generousWaitMs / 10 && k.getState() != SimulatedKeyboard::State::upgrade; ++i)
                sleep_ms (10);
        }

        /** Acts once, from the message loop that the wizard's waits run, as soon as a
            condition holds: what a user does while a step runs. */
        struct ActWhen : public juce::Timer
        {
            // Polls every 5 ms from the moment it is built. The condition and action usually hold
            // references to locals, so an ActWhen must be declared after whatever they use.
            ActWhen (std::function<bool()> c, std::function<void()> a) : condition (std::move (c)), action (std::move (a))
            {
                startTimer (5);
            }

            void timerCallback() override
            {
                if (! done && condition())
                {
                    // Marked as done and stopped before the action runs, because an action may
                    // show a box or start a step that runs the message loop again, and the timer
                    // must not fire it a second time.
                    done = true;
                    stopTimer();
                    action();
                }
            }

            std::function<bool()> condition;
            std::function<void()> action;
            bool done = false;
        };

        // Writes the five step buttons as digits, the first step on the left: \"11000\" means that
        // only the buttons of steps 1 and 2 are live.
        static juce::String enabledButtons (FirmwareUpgradeComponent& wizard)
        {
            juce::String enabled;

            for (int i = 0; i < 5; ++i)
                enabled << (wizard.getStepButton (i).isEnabled() ? "1" : "0");

            return enabled;
        }

        // The service and the user come before the optionals that refer to them, so they are
        // destroyed after them.
        VirtualMidiService service;
        User user;
        std::optional<orvik::Dialogs::ScopedAnswerer> answering;
        std::optional<orvik::MidiPorts::ScopedService> usingService;
        juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("vask-wizard", {}, false) };
        juce::MemoryBlock image;
    };
}

TEST (UpgraderState, EveryNameOfTheUpgradersValuesIsOneObjectsMember)
{
    // Every name the upgrader uses is a member of its context's one state, so a context of its
    // own gives a test all of them fresh and leaves those of the context below as they were.
    TestContext outer;
    auto& state = outer.core.upgrader;
    // Pairs the address behind each name with that of the state's member. Addresses are compared
    // rather than values, because two separate variables could happen to hold equal values; void
    // pointers let members of different types share one table.
    const std::pair<const void*, const void*> names[] = {
        { &outer.bAuto, &state.automatic }, { &outer.bSerial, &state.serial }, { &outer.g_manualSelectQ, &state.manualSelect },
        { &outer.bTest_fwug, &state.testMode }, { &outer.blhostQ, &state.bootLoaderProduct }, { &outer.bEsc, &state.escape },
        { &outer.bForAnyOrvik, &state.forAnyOrvik }, { &outer.bResetTitle, &state.resetTitle },
        { &outer.protectUiQ, &state.protectUi }, { &outer._num_UpgradeSuccess, &state.successes },
        { &outer.g_blhost, &state.bootLoaderTool }, { &outer.g_filepath_of_fw, &state.imagePath },
        { &outer.bToReset, &state.toReset }, { &outer.g_pureTarNum, &state.targetPorts },
        { &outer.blhostTimeoutMs, &state.bootLoaderTimeoutMs }, { &outer.g_forTargetDeviceQ, &state.forTargetDevice },
        { &orvik::UpgradeSession::deviceNameTools(), &state.deviceNameTools } };

    for (const auto& [name, member] : names)
        EXPECT_EQ (name, member);

    const auto automatic = outer.bAuto;
    const auto tables = outer.g_forTargetDeviceQ;
    const auto tool = outer.g_blhost;
    {
        // Changes three values of different types in a nested context. The checks after its block
        // show that none of these changes reached the outer one.
        TestContext inner;
        inner.bAuto = ! automatic;
        inner.g_forTargetDeviceQ = tables + 1;
        inner.g_blhost = tool + "/elsewhere";
    }

    EXPECT_EQ (outer.bAuto, automatic);
    EXPECT_EQ (outer.g_forTargetDeviceQ, tables);
    EXPECT_EQ (outer.g_blhost, tool);
}

TEST_F (Wizard, ANewWizardAndItsStepState)
{
    FirmwareUpgradeComponent wizard (135, true);
    EXPECT_EQ (wizard.getWidth(), 514);
    EXPECT_EQ (wizard.getHeight(), 491);
    EXPECT_EQ (wizard.getHeading(), "Upgrade Progress");
    EXPECT_EQ (wizard.getStepButton (3).getButtonText(), "Select Version");
    EXPECT_TRUE (wizard.getDescription (3).getText().contains ("search for the most up to date firmware"));

    auto enabled = [&wizard]
    {
        juce::String e;

        for (int i = 0; i < 5; ++i)
            e << (wizard.getStepButton (i).isEnabled() ? "1" : "0");

        return e;
    };

    // Before any step is done, only Start is live.
    EXPECT_EQ (enabled(), "10000");
    // The argument is the last finished step, counted from zero: 2 means that three of the five
    // steps are done, so the bar stands at 3 / 5 = 0.6 and the fourth button joins the live ones.
    // With -1 nothing is done and the bar is empty.
    wizard.updateProgress (2);
    EXPECT_EQ (enabled(), "11110");
    EXPECT_DOUBLE_EQ (wizard.getProgressValue(), 0.6);
    wizard.updateProgress (-1);
    EXPECT_EQ (enabled(), "10000");
    EXPECT_DOUBLE_EQ (wizard.getProgressValue(), 0.0);
    // Within a step the bar moves by the share that is done: 4 whole steps plus 256 of 1027 is
    // 4.249, and a fifth of that is 0.8499.
    wizard.setPartialProgress2 (4, 256, 1027);
    EXPECT_NEAR (wizard.getProgressValue(), 0.85, 0.001);

    // Offline, the fourth step loads a file by hand, so both its button and its description
    // differ.
    FirmwareUpgradeComponent offline (135, false);
    EXPECT_EQ (offline.getStepButton (3).getButtonText(), "Load File");
    EXPECT_TRUE (offline.getDescription (3).getText().startsWith ("Download the latest firmware on \""));

    EXPECT_EQ (UpgradeHelpers::buttonNameForStep (7, true), "Invalid Step");
    EXPECT_TRUE (FirmwareUpgradeComponent::isFwugDevice ("xx ORVIK firmware UPGRADE"));

    // Serial mode shows its count in the window's name, starting at 0 of 20.
    bSerial = true;
    EXPECT_EQ (wizard.getWindowName(), "Firmware Upgrade[0/20]");
}

TEST_F (Wizard, AutomaticModeUpgradesA5SFromTheCatalogue)
{
    serveFirmware();
    FirmwareServerStandIn server (folder);
    ASSERT_TRUE (server.isRunning());
    SimulatedKeyboard keyboard (service, 135);
    keyboard.setUpgradeDelayMs (200);

    bAuto = true;
    {
        FirmwareUpgradeComponent wizard (135, true);
        // In automatic mode this call runs all five steps and returns only when the run has ended,
        // so the results can be checked right after it.
        wizard.doStep1();

        EXPECT_EQ (keyboard.getImage(), imageBytes());
        EXPECT_EQ (keyboard.getResets(), 1);
        EXPECT_TRUE (keyboard.getDeviations().isEmpty()) << keyboard.getDeviations().joinIntoString ("\n");
        EXPECT_TRUE (user.boxes.empty()) << user.titles().joinIntoString ("\n");
        // The choosers that the automatic run still opens: two for the device, then one for the
        // version. No message box appears, not even for the success.
        EXPECT_EQ (user.dialogs, juce::StringArray ({ "Choose Your Orvik Device", "Choose Your Orvik Device", "Firmware Version" }));
        EXPECT_EQ (_num_UpgradeSuccess, 1);
        // After a success the wizard is back where no step is done.
        EXPECT_EQ (wizard.getCurrentStep(), -1);
    }

    EXPECT_EQ (keyboard.getState(), SimulatedKeyboard::State::normal);
}

// A run asked for with the port and the image ends in its outcome, asking nobody anything.
TEST_F (Wizard, ARunForAPortAndAnImageEndsInItsOutcome)
{
    struct Case
    {
        const char* name;
        SimulatedKeyboard::Faults faults;
        UpgradeOutcome::Kind kind;
        const char* text;
        bool inUpgradeMode;
    };

    // The two ways to fail differ in how far the run gets: the first unit never leaves normal
    // mode, while the second enters upgrade mode and then does not answer the connect.
    SimulatedKeyboard::Faults refuses, noConnect;
    refuses.ignoreUpgradeRequests = true;
    noConnect.noConnectReply = true;

    const Case cases[] {
        { "written", {}, UpgradeOutcome::Kind::written, "", true },
        { "never enters upgrade mode", refuses, UpgradeOutcome::Kind::failed, "Unable to enter Firmware Upgrade mode!", false },
        { "no reply to connect", noConnect, UpgradeOutcome::Kind::failed, "Could not connect to hardware", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The user is shared by all rounds, so the record is emptied for the check that this round
        // asked nothing.
        user.dialogs.clear();
        SimulatedKeyboard keyboard (service, 135);
        keyboard.setUpgradeDelayMs (20);
        keyboard.setFaults (c.faults);

        // Everything the wizard would otherwise ask for is in the request: the port, the image
        // bytes and the file they are said to come from. That file is not written here; the bytes
        // in memory are what the run uses.
        UpgradeRequest request;
        request.mode = UpgradeRequest::Mode::automatic;
        request.port = keyboard.portName();
        request.image.emplace();
        request.image->bytes = image;
        request.image->origin = folder.getChildFile ("tonvela_5s_harmek_iii_v1.05.bin");
        request.letGoAtEnd = true;
        std::vector<UpgradeProgress> progress;
        request.onProgress = [&progress] (const UpgradeProgress& p) { progress.push_back (p); };

        FirmwareUpgradeComponent wizard (135, true);
        const auto outcome = wizard.getSession().run (request);

        EXPECT_EQ (outcome.kind, c.kind);
        EXPECT_EQ (outcome.text, juce::String (c.text));
        EXPECT_EQ (outcome.wasInUpgradeMode, c.inUpgradeMode);
        // The unit is let go only after a failure that left it in upgrade mode, which is the third
        // case. In the second it never got there, and after a success there is nothing left to let
        // go.
        EXPECT_EQ (outcome.unitLetGo, c.inUpgradeMode && c.kind != UpgradeOutcome::Kind::written);
        EXPECT_TRUE (user.dialogs.isEmpty()) << user.dialogs.joinIntoString ("\n");
        // The request asks for automatic mode for its own run; the context's switch stays off.
        EXPECT_FALSE (bAuto);

        if (c.kind == UpgradeOutcome::Kind::written)
        {
            EXPECT_EQ (keyboard.getImage(), imageBytes());
            EXPECT_EQ (outcome.bytesWritten, (juce::int64) image.getSize());
            // Fewer than four reports would not cover the phases checked below, and the fixed
            // positions need them to exist.
            ASSERT_GE (progress.size(), (size_t) 4);
            EXPECT_EQ (progress[0].phase, UpgradeProgress::Phase::connecting);
            EXPECT_EQ (progress[1].phase, UpgradeProgress::Phase::erasing);
            EXPECT_EQ (progress.back().phase, UpgradeProgress::Phase::installing);
            EXPECT_EQ (progress.back().bytesDone, progress.back().bytesInAll);

            // The byte count may stand still between two reports, but it never goes back.
            for (size_t i = 1; i < progress.size(); ++i)
                EXPECT_LE (progress[i - 1].bytesDone, progress[i].bytesDone);
        }
        else
        {
            // Both failures come before the first byte is written, and the unit ends in normal
            // mode either way.
            EXPECT_EQ (outcome.bytesWritten, 0);
            EXPECT_EQ (keyboard.getState(), SimulatedKeyboard::State::normal);
        }
    }
}

// The newest version is written, wherever the catalogue lists it.
TEST_F (Wizard, AutomaticModeWritesTheNewestWhereverItIsListed)
{
    // A block of zeros as long as the image stands in for the older versions, so the bytes on the
    // keyboard tell which file was written.
    juce::MemoryBlock older (image.getSize(), true);
    // The newest version, 1.06, stands between 1.05 and 1.04, so taking simply the first or the
    // last entry would write the zeros.
    folder.getChildFile ("firmware.xml").replaceWithText (FirmwareServerStandIn::catalogue ({
        { "135", "Tonvela 5S (Harmek III)", "1.05", "fw/tonvela_5s_harmek_iii_v1.05.bin" },
        { "135", "Tonvela 5S (Harmek III)", "1.06", "fw/tonvela_5s_harmek_iii_v1.06.bin" },
        { "135", "Tonvela 5S (Harmek III)", "1.04", "fw/tonvela_5s_harmek_iii_v1.04.bin" } }));
    folder.getChildFile ("fw/tonvela_5s_harmek_iii_v1.05.bin").replaceWithData (older.getData(), older.getSize());
    folder.getChildFile ("fw/tonvela_5s_harmek_iii_v1.06.bin").replaceWithData (image.getData(), image.getSize());
    folder.getChildFile ("fw/tonvela_5s_harmek_iii_v1.04.bin").replaceWithData (older.getData(), older.getSize());
    FirmwareServerStandIn server (folder);
    SimulatedKeyboard keyboard (service, 135);
    keyboard.setUpgradeDelayMs (50);

    bAuto = true;
    FirmwareUpgradeComponent wizard (135, true);
    wizard.doStep1();

    EXPECT_EQ (keyboard.getImage(), imageBytes());
    EXPECT_TRUE (user.boxes.empty()) << user.titles().joinIntoString ("\n");
}

TEST_F (Wizard, StepByStepByHand)
{
    serveFirmware();
    FirmwareServerStandIn server (folder);
    SimulatedKeyboard keyboard (service, 135);
    keyboard.setUpgradeDelayMs (100);

    FirmwareUpgradeComponent wizard (135, true);
    // Pairs each step with the number getCurrentStep must then give, which counts from zero. The
    // fifth step is left out because a success takes the wizard back to -1.
    const std::pair<std::function<void()>, int> steps[] = {
        { [&] { wizard.doStep1(); }, 0 }, { [&] { wizard.doStep2(); }, 1 }, { [&] { wizard.doStep3(); }, 2 },
        { [&] { wizard.doStep4(); }, 3 },
    };

    // Steps 3 and 4 take Start (and step 4 Enter too) out of reach once they are done.
    const char* const enabledAfter[] = { "11000", "11100", "01110", "00111" };

    for (const auto& [step, expected] : steps)
    {
        step();
        EXPECT_EQ (wizard.getCurrentStep(), expected);
        // Step 1 has the number 0 and fills (0 + 1) / 5 = 0.2 of the bar; step 4 brings it to 0.8.
        EXPECT_DOUBLE_EQ (wizard.getProgressValue(), (expected + 1) / 5.0);
        EXPECT_EQ (enabledButtons (wizard), enabledAfter[expected]) << "after step " << expected + 1;
    }

    EXPECT_EQ (wizard.getSelectedDevice(), "Tonvela 5S (HK III)");
    // The unit now appears under the name of its upgrade port, while the selected device keeps the
    // name it was chosen by.
    EXPECT_EQ (wizard.getUpgradeDevice(), "Orvik firmware upgrade");

    // By hand the success is announced in a box, unlike in the automatic run, and the chosen
    // device is forgotten afterwards.
    wizard.doStep5();
    ASSERT_EQ (user.boxes.size(), 1u);
    EXPECT_EQ (user.boxes[0].title, "Firmware Upgrade Success");
    EXPECT_EQ (user.boxes[0].text, "Your firmware has been upgraded!");
    EXPECT_EQ (keyboard.getImage(), imageBytes());
    EXPECT_EQ (wizard.getCurrentStep(), -1);
    EXPECT_TRUE (wizard.getSelectedDevice().isEmpty());
}

// The headings the wizard can show are read whole, the longest included.
TEST_F (Wizard, NoHeadingIsCutOff)
{
    FirmwareUpgradeComponent wizard (135, true);
    const juce::String headings[] = {
        "The firmware server cannot be reached; using Tonvela 5S (Harmek III) firmware 1.07, downloaded on 2026-12-15",
        "The firmware server cannot be reached and no firmware has been kept from an earlier download: choose a firmware file.",
        "The keyboard is still in firmware upgrade mode: click \"Select Version\" to choose a firmware file, then \"Upgrade\"; "
            "or unplug the keyboard to leave upgrade mode.",
        "Your firmware has been upgraded! Version 1.07.",
        "The file was refused. The keyboard stays in firmware upgrade mode: click \"Select Version\" for another file, or unplug it to leave.",
        "The firmware was not written whole. Check the keyboard's USB cable and power, then click \"Start\" to write it again.",
        "Your firmware has been upgraded! Power off your unit and wait for 5 seconds, then turn back on for changes to take effect"
    };

    for (const auto& heading : headings)
    {
        // Each heading is laid out in the real component, and textsCutOff lists whatever text does
        // not fit, so a longer wording that no longer fits fails here.
        wizard.setHeading (heading);
        EXPECT_EQ (wizard.getHeading(), heading);
        EXPECT_TRUE (textsCutOff (wizard).isEmpty()) << textsCutOff (wizard).joinIntoString ("\n");
    }
}

TEST_F (Wizard, OfflineTheFileNameMustFitTheProduct)
{
    FirmwareUpgradeComponent wizard (135, false);
    // Puts the wizard where step 3 would leave it, so step 4 can be tested without a keyboard.
    wizard.updateProgress (2);

    // The content is the same good image in both halves of this test, so only the file's name can
    // be the reason for the refusal.
    user.file = folder.getChildFile ("lumo_25_v1.00.bin");
    user.file.replaceWithData (image.getData(), image.getSize());
    wizard.doStep4();
    ASSERT_EQ (user.boxes.size(), 1u);
    EXPECT_EQ (user.boxes[0].title, "Load File");
    EXPECT_EQ (user.boxes[0].text, "Not the matching firmware! The name \"lumo_25_v1.00.bin\" is not one of a firmware image for "
                                   "Tonvela 5S (Harmek III) (such as tonvela_5s_harmek_iii_v1.07.bin).");
    // A refusal leaves the wizard after step 3, so step 4 can be tried again at once.
    EXPECT_EQ (wizard.getCurrentStep(), 2);

    // The heading says the file was refused and where that leaves the keyboard.
    EXPECT_EQ (wizard.getHeading(), "The file was refused. The keyboard stays in firmware upgrade mode: click \"Load File\" for another "
                                     "file, or unplug it to leave.");
    EXPECT_TRUE (textsCutOff (wizard).isEmpty()) << textsCutOff (wizard).joinIntoString ("\n");

    // Upper and lower case do not matter in the name, and the version is read from it: V1.05 gives
    // firmware 1.05 in the heading.
    user.file = folder.getChildFile ("Tonvela_5S_Harmek_III_V1.05.bin");
    user.file.replaceWithData (image.getData(), image.getSize());
    wizard.doStep4();
    // Still the one box of the refusal: an accepted file shows none.
    EXPECT_EQ (user.boxes.size(), 1u);
    EXPECT_EQ (wizard.getCurrentStep(), 3);
    EXPECT_EQ (wizard.getHeading(), "Firmware 1.05 is ready: click \"Upgrade\" to write it to the keyboard.");
    EXPECT_EQ (user.dialogs, juce::StringArray ({ "Choose The Firmware File", "Choose The Firmware File" }));
}

// A chosen file the keyboard would not take is refused at once, saying which check failed.
TEST_F (Wizard, AChosenImageIsCheckedBeforeItIsTaken)
{
    FirmwareUpgradeComponent wizard (135, false);
    wizard.updateProgress (2);

    user.file = folder.getChildFile ("Tonvela_5S_Harmek_III_V1.05.bin");
    // The name fits the product, so the check of the size is reached: 300 bytes is below the
    // smallest image of 512.
    user.file.replaceWithData (image.getData(), 300);
    wizard.doStep4();
    ASSERT_EQ (user.boxes.size(), 1u);
    EXPECT_EQ (user.boxes[0].title, "Load File");
    EXPECT_TRUE (user.boxes[0].text.startsWith ("Firmware exception! ")) << user.boxes[0].text;
    EXPECT_TRUE (user.boxes[0].text.endsWith ("is 300 bytes; a firmware image is 512 bytes up to 2 MiB (2097151 bytes).")) << user.boxes[0].text;
    EXPECT_EQ (wizard.getCurrentStep(), 2);

    // A folder takes the place of the file under the same fitting name, so the refusal has to come
    // from what it is and not from what it is called.
    user.file.deleteFile();
    user.file.createDirectory();
    wizard.doStep4();
    ASSERT_EQ (user.boxes.size(), 2u);
    EXPECT_TRUE (user.boxes[1].text.endsWith ("is not a firmware file: it is a folder.")) << user.boxes[1].text;
    EXPECT_EQ (wizard.getCurrentStep(), 2);
}

TEST_F (Wizard, DevicesThatCannotBeUpgradedAsTheyStand)
{
    {
        // Two units of the same product: the wizard cannot tell which one is meant and stops in
        // step 1.
        SimulatedKeyboard one (service, 135), two (service, 135);
        FirmwareUpgradeComponent wizard (135, true);
        wizard.doStep1();
        ASSERT_EQ (user.boxes.size(), 1u);
        EXPECT_EQ (user.boxes[0].text, "Connect ONLY the device you want to update.");
        EXPECT_EQ (wizard.getCurrentStep(), -1);
    }

    user.boxes.clear();
    {
        // The unit connected is product 135, while the wizard is opened for 133.
        SimulatedKeyboard other (service, 135);
        FirmwareUpgradeComponent wizard (133, true);
        wizard.keyPressed (juce::KeyPress ('O'));   // only the product the wizard was opened for
        wizard.doStep1();
        ASSERT_EQ (user.boxes.size(), 1u);
        EXPECT_EQ (user.boxes[0].text, "The current Vask cannot upgrade for this device.");
    }
}

TEST_F (Wizard, UnitsLeftInUpgradeModeAreLetGo)
{
    SimulatedKeyboard stuck (service, 135);
    stuck.setUpgradeDelayMs (10);
    // This unit is already in upgrade mode when the wizard opens, as after an upgrade that was
    // broken off. The second unit appears afterwards in normal mode.
    enterUpgradeMode (stuck);
    ASSERT_EQ (stuck.getState(), SimulatedKeyboard::State::upgrade);
    SimulatedKeyboard fresh (service, 135);

    FirmwareUpgradeComponent wizard (135, true);
    // Makes the test's user pick the unit in normal mode, not the one that is stuck.
    user.preferDevice = "Tonvela 5S (HK III)";
    wizard.doStep1();

    ASSERT_GE (user.boxes.size(), 1u);
    EXPECT_EQ (user.boxes[0].title, "Firmware Upgrade");
    EXPECT_TRUE (user.boxes[0].text.startsWith ("It looks like some of your units are already in firmware upgrade mode."));
    EXPECT_EQ (user.boxes.size(), 1u) << user.titles().joinIntoString ("\n");
    // The stuck unit was reset once, and afterwards no port with the upgrade name is left.
    EXPECT_EQ (stuck.getResets(), 1);
    EXPECT_EQ (numberForDevice ("Orvik firmware upgrade", true), 0);
}

TEST_F (Wizard, AKeyboardThatNeverEntersUpgradeMode)
{
    SimulatedKeyboard keyboard (service, 135);
    SimulatedKeyboard::Faults faults;
    faults.ignoreUpgradeRequests = true;
    keyboard.setFaults (faults);

    FirmwareUpgradeComponent wizard (135, true);
    wizard.doStep1();
    // The unit answers as usual until it is asked to change mode, so step 1 succeeds and the
    // failure belongs to step 2.
    ASSERT_EQ (wizard.getCurrentStep(), 0);
    wizard.doStep2();

    // Step 2 sends its request three times before it gives up, and the wizard stays after step 1.
    EXPECT_EQ (keyboard.getUpgradeRequests(), 3);
    ASSERT_EQ (user.boxes.size(), 1u);
    EXPECT_EQ (user.boxes[0].title, "Firmware Upgrade");
    EXPECT_EQ (user.boxes[0].text, "Unable to enter Firmware Upgrade mode!");
    EXPECT_EQ (wizard.getCurrentStep(), 0);

    // A port another program holds: the step's text first, then why.
    service.holdElsewhere (keyboard.portName());
    wizard.doStep2();
    ASSERT_EQ (user.boxes.size(), 2u);
    EXPECT_TRUE (user.boxes[1].text.startsWith ("Unable to enter Firmware Upgrade mode! ")) << user.boxes[1].text;
    EXPECT_TRUE (user.boxes[1].text.contains ("in use by another program")) << user.boxes[1].text;
    // Still 3: with the port held by another program no request could be sent.
    EXPECT_EQ (keyboard.getUpgradeRequests(), 3);
    service.holdElsewhere (keyboard.portName(), false);
}

TEST_F (Wizard, AFailedDownloadWritesNothing)
{
    serveFirmware (false);   // the catalogue is there, the image answers 404
    FirmwareServerStandIn server (folder);
    SimulatedKeyboard keyboard (service, 135);
    keyboard.setUpgradeDelayMs (100);

    bAuto = true;
    FirmwareUpgradeComponent wizard (135, true);
    wizard.doStep1();

    ASSERT_EQ (user.boxes.size(), 1u) << user.titles().joinIntoString ("\n");
    EXPECT_EQ (user.boxes[0].title, "Firmware Download");
    EXPECT_EQ (user.boxes[0].text, "Could not download firmware file");
    // The download comes before any talk with the boot loader, so its failure leaves the unit with
    // no connect and no block. The wizard stays after step 3.
    EXPECT_EQ (keyboard.getBlocksWritten(), 0);
    EXPECT_EQ (keyboard.getConnects(), 0);
    EXPECT_EQ (wizard.getCurrentStep(), 2);
}

TEST_F (Wizard, WhatWasDownloadedIsWrittenWhenTheServerIsGone)
{
    serveFirmware();
    juce::String address;
    {
        FirmwareServerStandIn server (folder);
        ASSERT_TRUE (server.isRunning());
        // The address is remembered while the server runs and used again after this block has
        // ended the server, the wizard and the keyboard.
        address = server.getBaseUrl();
        SimulatedKeyboard keyboard (service, 135);
        keyboard.setUpgradeDelayMs (200);

        bAuto = true;
        FirmwareUpgradeComponent wizard (135, true);
        wizard.doStep1();
        ASSERT_EQ (keyboard.getImage(), imageBytes());
    }

    // Fetching online kept the catalogue and the image with its hash.
    EXPECT_TRUE (FirmwareCache::findCatalogue ("firmware.xml").has_value());
    const auto kept = FirmwareCache::findImages (135);
    ASSERT_EQ (kept.size(), 1u);
    EXPECT_EQ (kept[0].fileName, "tonvela_5s_harmek_iii_v1.05.bin");
    EXPECT_EQ (kept[0].version, "1.05");
    // The stored hash is that of the served image, which is what allows a later run to notice
    // damage.
    EXPECT_EQ (kept[0].sha256, FirmwareCache::sha256Of (image));

    // The stand-in is gone; its address now refuses every connection.
    const FirmwareServer::ScopedAddress gone (address);
    // Emptied so that the list compared below holds the choosers of the second run only. The
    // automatic switch is still on from the first run, as it belongs to the fixture's context and
    // not to the wizard.
    user.dialogs.clear();
    SimulatedKeyboard keyboard (service, 135);
    keyboard.setUpgradeDelayMs (200);

    FirmwareUpgradeComponent wizard (135, true);

    // What the heading says while the automatic run goes on by itself.
    struct HeadingWatch : juce::Timer
    {
        explicit HeadingWatch (FirmwareUpgradeComponent& w) : wizard (w)     { startTimer (5); }
        // Notes each heading once, polling every 5 ms, since the heading in question is replaced
        // before doStep1 returns.
        void timerCallback() override                                          { seen.addIfNotAlreadyThere (wizard.getHeading()); }
        FirmwareUpgradeComponent& wizard;
        juce::StringArray seen;
    } headings (wizard);

    wizard.doStep1();

    EXPECT_EQ (keyboard.getImage(), imageBytes());
    EXPECT_EQ (keyboard.getResets(), 1);
    EXPECT_TRUE (user.boxes.empty()) << user.titles().joinIntoString ("\n");
    // No version chooser and no box this time: the automatic run takes the kept image without
    // asking.
    EXPECT_EQ (user.dialogs, juce::StringArray ({ "Choose Your Orvik Device", "Choose Your Orvik Device" }));

    // The image was kept earlier in this same test, so its download date is today's.
    const auto note = "writing the kept firmware 1.05 of " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d");
    EXPECT_TRUE (headings.seen.contains ("Installing: " + note)) << headings.seen.joinIntoString ("\n");
    EXPECT_EQ (wizard.getHeading(), "Your firmware has been upgraded! Version 1.05.");
}

TEST_F (Wizard, AKeptImageIsOfferedAndADamagedOneRefusedBeforeAnyByteIsSent)
{
    // Points the wizard at a local address where no server is expected to answer, so step 4 has to
    // turn to the cache.
    const FirmwareServer::ScopedAddress unreachable ("http://127.0.0.1:9/");
    SimulatedKeyboard keyboard (service, 135);
    keyboard.setUpgradeDelayMs (100);
    // Fills the cache directly, as a download would have, so no server is needed at any point.
    ASSERT_TRUE (FirmwareCache::keepImage (135, "tonvela_5s_harmek_iii_v1.05.bin", "1.05", image).wasOk());

    FirmwareUpgradeComponent wizard (135, true);
    // Step 4 needs a unit in upgrade mode, so the first three steps run for real.
    wizard.doStep1();
    wizard.doStep2();
    wizard.doStep3();
    ASSERT_EQ (wizard.getCurrentStep(), 2);

    // Declined: the file chooser comes instead (and nothing is chosen).
    user.answerYes = false;
    wizard.doStep4();
    ASSERT_EQ (user.boxes.size(), 1u);
    EXPECT_TRUE (user.boxes[0].text.startsWith ("The firmware server cannot be reached.")) << user.boxes[0].text;
    EXPECT_TRUE (user.boxes[0].text.contains ("firmware 1.05, downloaded on " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d")));
    EXPECT_EQ (user.dialogs[user.dialogs.size() - 1], "Choose The Firmware File: the firmware server cannot be reached");
    EXPECT_EQ (wizard.getCurrentStep(), 2);

    // Cancelled (or Escape): the step stops there, with no chooser and nothing sent.
    user.choice = 0;
    user.dialogs.clear();
    user.boxes.clear();
    wizard.doStep4();
    ASSERT_EQ (user.boxes.size(), 1u);
    EXPECT_TRUE (user.dialogs.isEmpty()) << user.dialogs.joinIntoString (", ");
    EXPECT_EQ (wizard.getCurrentStep(), 2);
    EXPECT_EQ (keyboard.getConnects(), 0);
    // Back to the value of the first part, so that the next offer is answered through answerYes
    // again.
    user.choice = -1;

    // Damaged since it was kept: refused, deleted and said so before the keyboard hears anything.
    const auto kept = FirmwareCache::newestImage (135);
    ASSERT_TRUE (kept.has_value());
    auto damaged = image;
    // One bit is flipped and the length stays the same, so a check of the size would pass and only
    // the hash gives the damage away.
    damaged[100] = (char) (damaged[100] ^ 0x40);
    kept->file.replaceWithData (damaged.getData(), damaged.getSize());
    user.answerYes = true;
    user.boxes.clear();
    wizard.doStep4();

    // The first box is the offer, which the user accepts; the second is the warning that the file
    // was damaged.
    ASSERT_EQ (user.boxes.size(), 2u) << user.titles().joinIntoString ("\n");
    EXPECT_EQ (user.boxes[1].kind, Dialogs::Kind::warning);
    EXPECT_TRUE (user.boxes[1].text.startsWith ("The kept firmware file \"tonvela_5s_harmek_iii_v1.05.bin\" was damaged and has been deleted."));
    EXPECT_FALSE (kept->file.exists());
    EXPECT_EQ (keyboard.getConnects(), 0);
    EXPECT_EQ (keyboard.getBlocksWritten(), 0);
    EXPECT_EQ (wizard.getCurrentStep(), 2);

    // A sound one, accepted, is what the keyboard receives.
    ASSERT_TRUE (FirmwareCache::keepImage (135, "tonvela_5s_harmek_iii_v1.05.bin", "1.05", image).wasOk());
    wizard.doStep4();
    ASSERT_EQ (wizard.getCurrentStep(), 3);
    wizard.doStep5();
    EXPECT_EQ (keyboard.getImage(), imageBytes());
}

TEST_F (Wizard, SerialModeStopsAfterTwentySuccesses)
{
    // Must come before serveFirmware, which writes the image to disk. 512 bytes is the smallest
    // size accepted and keeps twenty writes short.
    image.setSize (512);
    serveFirmware();
    FirmwareServerStandIn server (folder);
    SimulatedKeyboard keyboard (service, 135);
    keyboard.setUpgradeDelayMs (20);

    bAuto = true;
    bSerial = true;
    FirmwareUpgradeComponent wizard (135, true);

    // One loop runs the steps: every serial upgrade starts at the same depth of the call stack.
    std::vector<std::uintptr_t> depths;
    std::vector<int> steps;

    // Runs at the start of each step, with the step counted from one. For step 1 it notes the
    // address of its own stack frame: if each upgrade were started from within the last, these
    // addresses would differ from round to round.
    wizard.getSession().onStepStarted = [&] (int step)
    {
        steps.push_back (step);

        if (step == 1)
            depths.push_back ((std::uintptr_t) __builtin_frame_address (0));
    };

    wizard.doStep1();

    // Each success resets the unit once, and the counter is back at 0 after the twentieth.
    EXPECT_EQ (keyboard.getResets(), 20);
    EXPECT_EQ (_num_UpgradeSuccess, 0);
    EXPECT_TRUE (user.boxes.empty()) << user.titles().joinIntoString ("\n");
    EXPECT_EQ (keyboard.getImage(), imageBytes());

    ASSERT_EQ (depths.size(), (size_t) 20);
    // All twenty addresses equal the first, so the stack did not grow.
    EXPECT_EQ (std::count (depths.begin(), depths.end(), depths.front()), 20);
    ASSERT_EQ (steps.size(), (size_t) 100);

    // Twenty rounds of five steps make 100 entries in the order 1 to 5; entry 7, for example, is 7
    // % 5 + 1 = 3.
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ (steps[i], (int) (i % 5) + 1) << i;
}

//==============================================================================
namespace
{
    /** A boot-loader product on the MIDI service, and a fake tool that logs its calls. */
    class BootLoaderWizard : public Wizard
    {
    protected:
        void SetUp() override
        {
            // The base comes first, because it creates the folder used here.
            Wizard::SetUp();
            // The tool's path is relative to the working directory, so the fake tool in this
            // folder is the one that gets run.
            folder.setAsCurrentWorkingDirectory();

            // Shared, because the callback needs handles that exist only after the ports have been
            // presented. It reads the vector when a message arrives, and by then both are in it.
            // Any SysEx withdraws both ports, as when the unit leaves MIDI for its boot loader.
            auto handles = std::make_shared<std::vector<int>>();
            handles->push_back (service.presentOutput ("Senna Link", [this, handles] (const juce::MidiMessage& m, double)
            {
                if (m.isSysEx())
                    for (auto h : *handles)
                        service.withdraw (h);
            }));
            handles->push_back (service.presentInput ("Senna Link"));

            folder.getChildFile ("firmware.xml").replaceWithText (FirmwareServerStandIn::catalogue ({
                { "90", "Senna Link", "1.20", "fw/senna_link_v1.20.bin" } }));
            folder.getChildFile ("fw/senna_link_v1.20.bin").replaceWithData (image.getData(), image.getSize());
        }

        void writeTool (const juce::String& body)
        {
            auto tool = folder.getChildFile (defaultBlhostPath);
            tool.getParentDirectory().createDirectory();
            // The script first appends its arguments to calls.log, one line per call, and then
            // runs the given body, whose output is the answer the wizard reads. Line ends are
            // forced to a plain newline, and without the execute permission set below it could not
            // be started.
            tool.replaceWithText ("#!/bin/sh\necho \"$*\" >> '" + folder.getChildFile ("calls.log").getFullPathName() + "'\n" + body + "\n",
                                  false, false, "\n");
            tool.setExecutePermission (true);
        }

        juce::StringArray calls() const
        {
            // Trimmed so that the last line end adds no empty entry. Without a log the list is
            // empty, which means that the tool was not called.
            return juce::StringArray::fromLines (folder.getChildFile ("calls.log").loadFileAsString().trim());
        }

    };
}

TEST_F (BootLoaderWizard, AnUpgradeThroughTheTool)
{
    writeTool ("echo 'status = 0 Success'");
    FirmwareServerStandIn server (folder);

    {
        FirmwareUpgradeComponent wizard (90, true);
        EXPECT_TRUE (bAuto);   // boot-loader products run automatically
        wizard.doStep1();
        EXPECT_TRUE (user.boxes.empty()) << user.titles().joinIntoString ("\n");
    }

    const auto log = calls();
    // The whole exchange in order: a query that shows the tool reaches the unit, the erase, the
    // write and the reset. The path after the write address changes from run to run, so only the
    // start of that call is compared.
    ASSERT_EQ (log.size(), 4) << log.joinIntoString ("\n");
    EXPECT_EQ (log[0], "-u -- get-property 1");
    EXPECT_EQ (log[1], "-u -- flash-erase-region 0x6000f000 0x10000");
    EXPECT_TRUE (log[2].startsWith ("-u -- write-memory 0x60010000 "));
    EXPECT_EQ (log[3], "-u -t 100 -- reset");

    // The downloaded image is gone once the tool has written it.
    EXPECT_FALSE (juce::File (log[2].fromLastOccurrenceOf ("0x60010000 ", false, false)).exists());
}

// Without the server, a kept image as new as the unit's firmware is not written, and an
// older one only when the user says so, although the run is automatic.
TEST_F (BootLoaderWizard, AKeptImageGetsTheUpToDateCheck)
{
    writeTool ("echo 'status = 0 Success'");
    const FirmwareServer::ScopedAddress unreachable ("http://127.0.0.1:9/");
    // The cache is set up once for all rounds, so a round must not remove or replace the image.
    FirmwareCache::keepImage (90, "senna_link_v1.20.bin", "1.20", image);

    // Pairs the unit's version with the user's answer, against a kept 1.20: equal, so up to date;
    // newer, with \"Choose a File\" (2) and then \"Write It\" (1); and older, where the image is
    // simply written.
    const std::pair<const char*, int> cases[] = { { "1.20", 0 }, { "1.30", 2 }, { "1.30", 1 }, { "1.10", -1 } };

    for (const auto& [unitVersion, choice] : cases)
    {
        // The log and the boxes are emptied for each round, or a write in one round would count
        // for the next.
        folder.getChildFile ("calls.log").deleteFile();
        user.boxes.clear();
        user.choice = choice;

        // The only unit: one whose name carries its firmware version, gone into its boot
        // loader once asked.
        VirtualMidiService units;
        usingService.reset();
        // The unit lives on a service of its own instead of the fixture's, whose \"Senna Link\"
        // without a version would otherwise be found as well.
        usingService.emplace (units);
        const auto name = "Senna Link " + juce::String (unitVersion);
        auto handles = std::make_shared<std::vector<int>>();
        handles->push_back (units.presentOutput (name, [&units, handles] (const juce::MidiMessage& m, double)
        {
            if (m.isSysEx())
                for (auto h : *handles)
                    units.withdraw (h);
        }));
        handles->push_back (units.presentInput (name));

        {
            FirmwareUpgradeComponent wizard (90, true);
            wizard.doStep1();
        }

        // Has to end before the service declared in this round is destroyed. TearDown then finds
        // the optional empty, which does no harm.
        usingService.reset();
        // The tool's log shows whether anything was written, whatever the boxes said.
        const auto wrote = calls().joinIntoString ("\n").contains ("write-memory");
        const auto context = juce::String (unitVersion) + " " + juce::String (choice) + ": " + user.titles().joinIntoString ("; ");

        if (juce::String (unitVersion) == "1.20")
        {
            EXPECT_FALSE (wrote) << context;
            ASSERT_FALSE (user.boxes.empty()) << context;
            EXPECT_TRUE (user.boxes.back().text.contains ("up-to-date")) << context;
        }
        else if (juce::String (unitVersion) == "1.30")
        {
            // The older image is named and asked about; "Write It" writes it, "Choose a File" does not.
            ASSERT_FALSE (user.boxes.empty()) << context;
            EXPECT_TRUE (user.boxes.front().text.contains ("older than the device's (1.30)")) << user.boxes.front().text;
            // The same question is asked in both rounds, and only answer 1 leads to a write.
            EXPECT_EQ (wrote, choice == 1) << context;
        }
        else
        {
            EXPECT_TRUE (wrote) << context;
        }
    }
}

// The unit's version against the first entry's image; a unit not older than that one, where
// the catalogue lists more, against the newest, which the user then confirms although the run
// is automatic.
TEST_F (BootLoaderWizard, TheUnitsVersionAgainstTheFirstEntryThenTheNewest)
{
    writeTool ("echo 'status = 0 Success'");
    // The second image is on the server from the start; whether it is offered depends on the
    // catalogue of each case.
    folder.getChildFile ("fw/senna_link_v1.30.bin").replaceWithData (image.getData(), image.getSize());
    FirmwareServerStandIn server (folder);

    struct Case { const char* listed; const char* unit; bool asked, writes; };
    const Case cases[] = {
        { "1.20 1.30", "1.10", false, true },   // older than the first: the newest, confirmed at once
        { "1.20 1.30", "1.20", true, true },    // as new as the first, older than the newest: asked
        { "1.20 1.30", "1.30", false, false },  // up to date
        { "1.20", "1.20", false, false },       // one entry, up to date
    };

    for (const auto& c : cases)
    {
        // Replaces the catalogue between rounds while the same server goes on serving the folder.
        folder.getChildFile ("firmware.xml").replaceWithText (
            juce::String (c.listed) == "1.20" ? FirmwareServerStandIn::catalogue ({ { "90", "Senna Link", "1.20", "fw/senna_link_v1.20.bin" } })
                                              : FirmwareServerStandIn::catalogue ({ { "90", "Senna Link", "1.20", "fw/senna_link_v1.20.bin" },
                                                                                    { "90", "Senna Link", "1.30", "fw/senna_link_v1.30.bin" } }));
        folder.getChildFile ("calls.log").deleteFile();
        user.boxes.clear();

        // Whether the version chooser was shown, and whether it waits for the user.
        struct VersionChooser : public User
        {
            // Only notes what the wizard shows and leaves the answer to User. A list with
            // confirmAtOnce set is closed without waiting for the user.
            std::optional<int> answerList (const ListChoice& choice, const juce::String& title) override
            {
                if (title == "Firmware Version")
                {
                    shown = true;
                    waitsForTheUser = ! choice.confirmAtOnce;
                }

                return User::answerList (choice, title);
            }

            bool shown = false, waitsForTheUser = false;
        } versionChooser;

        // Takes over from the fixture's user for this round, so the boxes have to be read from
        // versionChooser and not from user.
        Dialogs::ScopedAnswerer answeringChooser { versionChooser };
        VirtualMidiService units;
        usingService.reset();
        usingService.emplace (units);
        const auto name = "Senna Link " + juce::String (c.unit);
        auto handles = std::make_shared<std::vector<int>>();
        handles->push_back (units.presentOutput (name, [&units, handles] (const juce::MidiMessage& m, double)
        {
            if (m.isSysEx())
                for (auto h : *handles)
                    units.withdraw (h);
        }));
        handles->push_back (units.presentInput (name));

        {
            FirmwareUpgradeComponent wizard (90, true);
            wizard.doStep1();
            // Checked while the wizard is still open: manual selection is switched on exactly in
            // the case where the user has to confirm.
            EXPECT_EQ (g_manualSelectQ, c.asked) << c.listed << " / " << c.unit;
        }

        usingService.reset();
        const auto context = juce::String (c.listed) + " / " + c.unit + ": " + versionChooser.titles().joinIntoString ("; ");
        // The chooser appears just when something will be written. In the two up-to-date cases the
        // run ends before it, with the box checked below.
        EXPECT_EQ (versionChooser.shown, c.writes) << context;
        EXPECT_EQ (versionChooser.waitsForTheUser, c.asked) << context;
        EXPECT_EQ (calls().joinIntoString ("\n").contains ("write-memory"), c.writes) << context;

        if (! c.writes)
            EXPECT_TRUE (! versionChooser.boxes.empty() && versionChooser.boxes.back().text == "Your device is up-to-date.") << context;
    }
}

TEST_F (BootLoaderWizard, AFailedEraseIsResetWhenTheWizardCloses)
{
    // Any call that contains the erase command reports a failure and the others succeed, so the
    // run gets past the query and stops at the erase.
    writeTool (R"(case "$*" in *flash-erase-region*) echo 'status = 1 Failed' ;; *) echo 'status = 0 Success' ;; esac)");
    FirmwareServerStandIn server (folder);

    {
        FirmwareUpgradeComponent wizard (90, true);
        wizard.doStep1();
        ASSERT_EQ (user.boxes.size(), 1u);
        EXPECT_EQ (user.boxes[0].title, "Firmware Upgrade Error");
        EXPECT_EQ (user.boxes[0].text, "Erase failed!");
        // Only the query and the erase so far: no write follows a failed erase, and the reset has
        // not been sent yet.
        EXPECT_EQ (calls().size(), 2);
    }

    const auto log = calls();
    ASSERT_EQ (log.size(), 3);
    // Closing the wizard adds the reset, so the unit does not stay in its boot loader.
    EXPECT_EQ (log[2], "-u -t 100 -- reset");
}

TEST_F (Wizard, Keys)
{
    FirmwareUpgradeComponent wizard (135, true);

    // A letter works as the key shows it, with or without Shift.
    wizard.keyPressed (juce::KeyPress ('A'));
    EXPECT_TRUE (bAuto);
    // The same key switches the mode off again, in either case.
    wizard.keyPressed (juce::KeyPress ('a'));
    EXPECT_FALSE (bAuto);

    // With no step running, Escape has nothing to stop; it still ends serial mode.
    wizard.keyPressed (juce::KeyPress ('S'));
    EXPECT_TRUE (bSerial);
    wizard.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (bEsc);
    EXPECT_FALSE (bSerial);
    // Set by hand to show that S clears an Escape left from before, which would otherwise reach
    // into the new serial run. S has also switched serial mode on again, so it is switched off
    // below.
    bEsc = true;
    wizard.keyPressed (juce::KeyPress ('s'));
    EXPECT_FALSE (bEsc);
    bSerial = false;

    wizard.keyPressed (juce::KeyPress ('T'));
    EXPECT_TRUE (bTest_fwug);
    // Test mode shows as a dot at the end of the window's name.
    EXPECT_EQ (wizard.getWindowName(), "Firmware Upgrade.");
    wizard.keyPressed (juce::KeyPress ('t'));
    EXPECT_FALSE (bTest_fwug);

    // Compared with the value before the key, so the test does not depend on which way the switch
    // starts.
    const auto anyProduct = bForAnyOrvik;
    wizard.keyPressed (juce::KeyPress ('o'));
    EXPECT_NE (bForAnyOrvik, anyProduct);

    // M switches to a hand-picked file, but the step-4 button keeps its text.
    wizard.keyPressed (juce::KeyPress ('M'));
    EXPECT_EQ (wizard.getStepButton (3).getButtonText(), "Select Version");

    wizard.keyPressed (juce::KeyPress (juce::KeyPress::F1Key));
    ASSERT_EQ (user.boxes.size(), 1u);
    EXPECT_TRUE (user.boxes[0].title.contains ("Orvik Firmware Upgrader"));
    EXPECT_TRUE (user.boxes[0].title.contains ("V1.58  Build 02"));
}

//==============================================================================
// What the user does while an upgrade runs never derails it.

TEST_F (Wizard, NothingTheUserDoesDuringAnAutomaticUpgradeDerailsIt)
{
    serveFirmware();
    FirmwareServerStandIn server (folder);
    SimulatedKeyboard keyboard (service, 135);
    keyboard.setUpgradeDelayMs (300);

    bAuto = true;
    FirmwareUpgradeComponent wizard (135, true);
    auto& session = wizard.getSession();
    // Step numbers count from one here, unlike getCurrentStep, and tell which step is running
    // right now.
    const auto running = [&session] (int step) { return session.getRunningStep() == step; };

    // While step 2 waits for upgrade mode: close, the mode keys, "Update Device Name".
    bool closeAllowedInStep2 = true, nameButtonLive = true;
    // The upgrade delay of 300 ms keeps step 2 waiting long enough for the 5 ms poll to catch it.
    ActWhen inStep2 ([&] { return running (2); }, [&]
    {
        closeAllowedInStep2 = wizard.mayClose();
        wizard.userTriedToCloseWindow();
        wizard.keyPressed (juce::KeyPress ('T'));
        wizard.keyPressed (juce::KeyPress ('m'));
        nameButtonLive = wizard.getUpdateNameButton().isEnabled();
        // Called directly, because a real click would not get through a disabled button; the
        // handler itself has to ignore it too.
        wizard.buttonClicked (&wizard.getUpdateNameButton());
    });

    // While blocks are written: close, About, and the step buttons as if clicked.
    bool closeAllowedInTransfer = true;
    // Waits for the first block, so the interruptions come while the write is under way and not
    // before it.
    ActWhen inTransfer ([&] { return running (5) && keyboard.getBlocksWritten() >= 1; }, [&]
    {
        closeAllowedInTransfer = wizard.mayClose();
        wizard.userTriedToCloseWindow();
        wizard.keyPressed (juce::KeyPress (juce::KeyPress::F1Key));
        // Both steps are called from inside the running step 5. They must return without starting
        // anything, or blocks would be written twice.
        wizard.doStep5();
        wizard.doStep1();
    });

    // No step button is live at any moment of the run.
    juce::StringArray liveWhileRunning;
    // The condition does the watching and always gives false, so the timer keeps polling for as
    // long as the object lives and the empty action is never run.
    ActWhen watch ([&]
    {
        if (session.getState() == UpgradeSession::State::running && enabledButtons (wizard) != "00000")
            liveWhileRunning.addIfNotAlreadyThere (enabledButtons (wizard) + " in step " + juce::String (session.getRunningStep()));

        return false;
    }, [] {});

    wizard.doStep1();

    // Checked first: if either had not fired, the flags below would still hold their starting
    // values.
    EXPECT_TRUE (inStep2.done && inTransfer.done);
    EXPECT_FALSE (closeAllowedInStep2);
    EXPECT_FALSE (closeAllowedInTransfer);
    EXPECT_FALSE (nameButtonLive);
    EXPECT_FALSE (bTest_fwug) << "T changed test mode in the middle of a step";
    EXPECT_TRUE (wizard.getSession().isOnline()) << "M changed the source in the middle of a step";
    EXPECT_TRUE (liveWhileRunning.isEmpty()) << liveWhileRunning.joinIntoString (", ");

    // The keyboard took every block once, in order, and is back in normal mode.
    EXPECT_EQ (keyboard.getImage(), imageBytes());
    // The image of 2048 bytes takes 4 blocks, so a higher count would mean that the extra doStep5
    // had written something.
    EXPECT_EQ (keyboard.getBlocksWritten(), 4);
    EXPECT_EQ (keyboard.getResets(), 1);
    EXPECT_TRUE (keyboard.getDeviations().isEmpty()) << keyboard.getDeviations().joinIntoString ("\n");

    // The boxes: each close that was refused says why, and the About box; none is waited for.
    auto titles = user.titles();
    const auto underWay = "Firmware Upgrade: The firmware upgrade is under way. Quitting now could leave the keyboard unusable: "
                          "quit once the upgrade has ended.";
    const auto all = titles.size();
    // Removes every copy of the refusal, so the drop in size counts them: mayClose and
    // userTriedToCloseWindow each showed one, in step 2 and again during the write. What remains
    // must be the About box alone.
    titles.removeString (underWay);
    EXPECT_EQ (all - titles.size(), 4) << user.titles().joinIntoString ("\n");
    ASSERT_EQ (titles.size(), 1) << user.titles().joinIntoString ("\n");
    EXPECT_TRUE (titles[0].contains ("Orvik Firmware Upgrader"));

    // Finished: only Start is live, and now the window may close.
    EXPECT_EQ (session.getState(), UpgradeSession::State::finished);
    EXPECT_EQ (enabledButtons (wizard), "10000");
    EXPECT_TRUE (wizard.mayClose());
}

TEST_F (Wizard, AfterASuccessUpgradeIsNeverLiveAgain)
{
    serveFirmware();
    FirmwareServerStandIn server (folder);
    SimulatedKeyboard keyboard (service, 135);
    keyboard.setUpgradeDelayMs (100);

    FirmwareUpgradeComponent wizard (135, true);
    wizard.doStep1();
    wizard.doStep2();
    wizard.doStep3();
    wizard.doStep4();
    ASSERT_EQ (wizard.getCurrentStep(), 3);

    // What the wizard shows while the success box is up, and at the next run's device chooser.
    struct EndAtTheBox : public User
    {
        bool answerMessage (Dialogs::Kind kind, const juce::String& title, const juce::String& text, bool question) override
        {
            // Read before the answer is given, so it shows the state the user sees while the box
            // is up.
            heading = wizard->getHeading();
            progress = wizard->getProgressValue();
            return User::answerMessage (kind, title, text, question);
        }

        std::optional<int> answerList (const ListChoice& choice, const juce::String& title) override
        {
            headingAtChooser = wizard->getHeading();
            progressAtChooser = wizard->getProgressValue();
            // No choice, as when the user cancels, so the next run ends at its first chooser.
            return {};
        }

        FirmwareUpgradeComponent* wizard = nullptr;
        juce::String heading, headingAtChooser;
        double progress = -1, progressAtChooser = -1;
    } endAtTheBox;

    endAtTheBox.wizard = &wizard;
    Dialogs::ScopedAnswerer answeringAtTheEnd { endAtTheBox };
    // Hides the fixture's user, so the checks below read the boxes of the answerer now in charge.
    auto& user = endAtTheBox;

    juce::StringArray seen;
    // The condition never holds, so this watches throughout the write and the box that follows it.
    ActWhen watch ([&] { seen.addIfNotAlreadyThere (enabledButtons (wizard)); return false; }, [] {});
    wizard.doStep5();

    // A single entry means that no button was live at any poll, neither while writing nor while
    // the success box was up.
    EXPECT_EQ (seen, juce::StringArray ({ "00000" })) << "buttons seen during the write and after it: " << seen.joinIntoString (", ");
    EXPECT_EQ (enabledButtons (wizard), "10000");
    EXPECT_EQ (wizard.getSession().getState(), UpgradeSession::State::finished);

    // The end is shown while the box says it, and stays after it: a full bar and the outcome.
    ASSERT_EQ (user.boxes.size(), 1u);
    EXPECT_EQ (endAtTheBox.heading, "Your firmware has been upgraded! Version 1.05.");
    EXPECT_DOUBLE_EQ (endAtTheBox.progress, 1.0);
    EXPECT_EQ (wizard.getHeading(), "Your firmware has been upgraded! Version 1.05.");
    EXPECT_DOUBLE_EQ (wizard.getProgressValue(), 1.0);
    EXPECT_TRUE (wizard.getCloseButton().isEnabled());

    // Until the next Start, which begins afresh: by the time its chooser is up the last run's
    // outcome has gone.
    wizard.doStep1();
    EXPECT_EQ (endAtTheBox.headingAtChooser, "Upgrade Progress");
    EXPECT_DOUBLE_EQ (endAtTheBox.progressAtChooser, 0.0);

    // A click on "Upgrade" that still arrived would find nothing to write with, and is not
    // offered; Start begins again.
    EXPECT_FALSE (wizard.getStepButton (4).isEnabled());
    EXPECT_EQ (keyboard.getImage(), imageBytes());
}

// Closing while the firmware is written, by the window manager (Alt+F4) or Escape, is refused
// with the box the editor's close shows; the write goes on whole. The Close button is live
// whenever the window may close.
TEST_F (Wizard, CloseAltF4AndEscapeDuringAWrite)
{
    serveFirmware();
    FirmwareServerStandIn server (folder);
    SimulatedKeyboard keyboard (service, 135);
    keyboard.setUpgradeDelayMs (100);

    FirmwareUpgradeComponent wizard (135, true);

    // A window that closes as the wizard's own dialog does once the wizard lets it.
    struct Window : public juce::DialogWindow
    {
        Window() : juce::DialogWindow ("Firmware Upgrade", juce::Colours::grey, true, false) {}
        // Only hides the window, so the test can see that the close got through and the window
        // object stays valid.
        void closeButtonPressed() override  { setVisible (false); }
    } window;

    // The window does not own the wizard, which is a local of this test. Being declared later, the
    // window is destroyed first.
    window.setContentNonOwned (&wizard, true);
    window.setVisible (true);
    EXPECT_TRUE (wizard.getCloseButton().isEnabled());

    wizard.doStep1();
    wizard.doStep2();
    wizard.doStep3();
    wizard.doStep4();
    ASSERT_EQ (wizard.getCurrentStep(), 3);

    // Left empty until the action has run; the check that it is done must therefore come before
    // they are read.
    std::optional<bool> closeLive, mayClose;
    ActWhen inTransfer ([&] { return wizard.getSession().getRunningStep() == 5 && keyboard.getBlocksWritten() >= 1; }, [&]
    {
        closeLive = wizard.getCloseButton().isEnabled();
        mayClose = wizard.mayClose();
        wizard.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    });

    wizard.doStep5();

    ASSERT_TRUE (inTransfer.done);
    EXPECT_FALSE (*closeLive);
    EXPECT_FALSE (*mayClose);
    EXPECT_EQ (keyboard.getImage(), imageBytes());
    const auto underWay = "Firmware Upgrade: The firmware upgrade is under way. Quitting now could leave the keyboard unusable: "
                          "quit once the upgrade has ended.";
    // One refusal from mayClose and one from Escape, followed by the success: the order shows that
    // the write went on to its end.
    EXPECT_EQ (user.titles(), juce::StringArray ({ underWay, underWay, "Firmware Upgrade Success: Your firmware has been upgraded!" }));
    EXPECT_TRUE (window.isVisible());

    // Once the run has ended, Close closes the window.
    ASSERT_TRUE (wizard.getCloseButton().isEnabled());
    wizard.getCloseButton().triggerClick();
    // triggerClick delivers the click through the message queue, so the loop has to run before the
    // window can react.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (window.isVisible());
}

// The cable comes out in the middle of the write: the transfer's own failure, a heading that
// says what to do, only Start live; plugged back, a second run writes the keyboard whole.
TEST_F (Wizard, ACablePulledDuringTheWriteThenASecondRun)
{
    serveFirmware();
    FirmwareServerStandIn server (folder);
    SimulatedKeyboard keyboard (service, 135);
    keyboard.setUpgradeDelayMs (100);

    FirmwareUpgradeComponent wizard (135, true);
    // Steps 1 to 4 by hand, used for both runs, so that each stops just before the write.
    const auto upToTheWrite = [&wizard]
    {
        wizard.doStep1();
        wizard.doStep2();
        wizard.doStep3();
        wizard.doStep4();
    };

    upToTheWrite();
    ASSERT_EQ (wizard.getCurrentStep(), 3);
    // Two of the four blocks have arrived when the cable goes, so the write is broken off in the
    // middle.
    ActWhen pull ([&] { return keyboard.getBlocksWritten() >= 2; }, [&] { keyboard.unplug(); });
    wizard.doStep5();

    ASSERT_TRUE (pull.done);
    ASSERT_EQ (user.boxes.size(), 1u) << user.titles().joinIntoString ("\n");
    EXPECT_EQ (user.boxes[0].title, "Firmware Upgrade Error");
    EXPECT_EQ (user.boxes[0].text, "Could not write new firmware");
    EXPECT_EQ (wizard.getHeading(), "The firmware was not written whole. Check the keyboard's USB cable and power, then click \"Start\" "
                                     "to write it again.");
    EXPECT_EQ (enabledButtons (wizard), "10000");
    EXPECT_EQ (wizard.getSession().getState(), UpgradeSession::State::failed);
    // Step 5 fills the last fifth of the bar, from 0.8 to 1.0, so a write broken off half-way has
    // to stand between the two.
    EXPECT_GT (wizard.getProgressValue(), 0.8) << "the bar shows how far the write got";
    EXPECT_LT (wizard.getProgressValue(), 1.0);
    EXPECT_TRUE (textsCutOff (wizard).isEmpty()) << textsCutOff (wizard).joinIntoString ("\n");

    keyboard.plugIn();
    // Leaves out the failure's box, so the second run has to show the success and nothing else.
    user.boxes.clear();
    upToTheWrite();
    wizard.doStep5();
    EXPECT_EQ (user.titles(), juce::StringArray ({ "Firmware Upgrade Success: Your firmware has been upgraded!" }));
    // The second run starts from the first block again, and the keyboard ends up with the whole
    // image.
    EXPECT_EQ (keyboard.getImage(), imageBytes());
    EXPECT_TRUE (keyboard.getDeviations().isEmpty()) << keyboard.getDeviations().joinIntoString ("\n");
}

TEST_F (Wizard, AnEscapeStopsOnlyTheRunItInterrupts)
{
    SimulatedKeyboard keyboard (service, 135);
    keyboard.setUpgradeDelayMs (100);
    FirmwareUpgradeComponent wizard (135, true);
    wizard.doStep1();
    ASSERT_EQ (wizard.getCurrentStep(), 0);

    // A stray Escape between steps: step 2 still enters upgrade mode.
    wizard.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    wizard.doStep2();
    EXPECT_EQ (wizard.getCurrentStep(), 1);
    EXPECT_TRUE (user.boxes.empty()) << user.titles().joinIntoString ("\n");
    EXPECT_EQ (keyboard.getState(), SimulatedKeyboard::State::upgrade);

    // Escape while step 2 waits for a unit that never answers ends that wait at once ...
    keyboard.powerCycle();
    SimulatedKeyboard::Faults deaf;
    deaf.ignoreUpgradeRequests = true;
    keyboard.setFaults (deaf);
    wizard.updateProgress (0);

    // Waits for the second request, so the Escape surely falls into the wait for an answer.
    ActWhen escape ([&] { return wizard.getSession().getRunningStep() == 2 && keyboard.getUpgradeRequests() >= 2; },
                    [&] { wizard.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); });
    const auto before = WaitClock::elapsedMs();
    wizard.doStep2();

    EXPECT_TRUE (escape.done);
    // The limit is 12000 ms. A run without Escape would make its three requests and wait after
    // each.
    EXPECT_LT (WaitClock::elapsedMs() - before, 3 * 8 * 500) << "the wait was not cut short";
    ASSERT_EQ (user.boxes.size(), 1u);
    EXPECT_EQ (user.boxes[0].text, "Unable to enter Firmware Upgrade mode!");
    EXPECT_EQ (wizard.getSession().getState(), UpgradeSession::State::failed);

    // ... and is forgotten with it: the next try waits as long as it should and succeeds.
    keyboard.setFaults ({});
    wizard.doStep2();
    EXPECT_EQ (wizard.getCurrentStep(), 1);
    EXPECT_EQ (user.boxes.size(), 1u) << user.titles().joinIntoString ("\n");
}

TEST_F (Wizard, WithNoKeyboardItSaysWhatToCheck)
{
    // The system's own loop-back port is there, as on every Linux system; it is no keyboard.
    service.presentOutput ("Midi Through Port-0", [] (const juce::MidiMessage&, double) {});
    service.presentInput ("Midi Through Port-0");

    FirmwareUpgradeComponent wizard (135, true);
    juce::String titleWhileWaiting;
    // The title is filled once the wizard starts to wait for a keyboard, so the Escape comes
    // during that wait. If the loop-back port were taken for a keyboard, the title would stay
    // empty and escape.done false.
    ActWhen escape ([&] { return wizard.getTitleText().isNotEmpty(); }, [&]
    {
        titleWhileWaiting = wizard.getTitleText();
        wizard.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    });

    struct ListReader : public User
    {
        std::optional<int> answerList (const ListChoice& choice, const juce::String& title) override
        {
            // Notes how many devices the list offers. The start value of -1 tells a list that was
            // never shown from one shown empty.
            shown = choice.entries.size();
            return User::answerList (choice, title);
        }

        int shown = -1;
    } reader;

    Dialogs::ScopedAnswerer answeringReader { reader };
    wizard.doStep1();

    EXPECT_TRUE (escape.done) << "the loop-back port ended the wait for a keyboard";
    EXPECT_TRUE (titleWhileWaiting.contains ("No Orvik keyboard found yet: check its USB cable and power")) << titleWhileWaiting;
    EXPECT_EQ (reader.shown, 0);
    ASSERT_EQ (reader.boxes.size(), 1u) << reader.titles().joinIntoString ("\n");
    EXPECT_TRUE (reader.boxes[0].text.startsWith ("No Orvik keyboard was found."));
    EXPECT_TRUE (reader.boxes[0].text.contains ("no other program is holding its MIDI port")) << reader.boxes[0].text;
    EXPECT_EQ (wizard.getCurrentStep(), -1);
    // The loop-back port is filtered out of the device names themselves, not only out of the
    // chooser.
    EXPECT_FALSE (DeviceHelpers::getDeviceNames (true, true, true).contains ("Midi Through Port-0"));
}

TEST_F (Wizard, WithoutServerOrKeptImageItSaysWhyItAsksForAFileAndWhatACancelLeaves)
{
    const FirmwareServer::ScopedAddress unreachable ("http://127.0.0.1:9/");
    SimulatedKeyboard keyboard (service, 135);
    keyboard.setUpgradeDelayMs (100);

    bAuto = true;
    FirmwareUpgradeComponent wizard (135, true);

    // What the wizard says when the file chooser opens; the chooser is cancelled.
    struct HeadingAtChooser : public User
    {
        juce::File answerFile (const juce::String& title, const juce::String& pattern) override
        {
            heading = wizard->getHeading();
            // The base class answers with the test's file, which was never set here, so the wizard
            // sees a cancelled chooser.
            return User::answerFile (title, pattern);
        }

        FirmwareUpgradeComponent* wizard = nullptr;
        juce::String heading;
    } reader;

    reader.wizard = &wizard;
    Dialogs::ScopedAnswerer answeringReader { reader };
    wizard.doStep1();

    // The run gets through the device choosers and into upgrade mode before it finds the server
    // unreachable, so the file chooser comes last and gives the reason in its title.
    EXPECT_EQ (reader.dialogs.joinIntoString (", "), "Choose Your Orvik Device, Choose Your Orvik Device, "
                                                     "Choose The Firmware File: the firmware server cannot be reached");
    EXPECT_TRUE (reader.heading.contains ("The firmware server cannot be reached and no firmware has been kept")) << reader.heading;

    // Step 4 no longer promises the server's newest: it says how to get a file, and why.
    EXPECT_EQ (wizard.getDescription (3).getText(), "Download the latest firmware on \"www.orvik.example\", then click the \"Select Version\" "
                                                    "button to browse the firmware file: the firmware server cannot be reached.");
    EXPECT_TRUE (textsCutOff (wizard).isEmpty()) << textsCutOff (wizard).joinIntoString ("\n");
    EXPECT_TRUE (reader.boxes.empty()) << reader.titles().joinIntoString ("\n");

    // Nothing was written, the unit waits in upgrade mode, and the heading says so and what to do.
    EXPECT_EQ (keyboard.getBlocksWritten(), 0);
    // A cancelled chooser ends the run without a box, so the heading alone has to tell the user
    // that the unit is still waiting.
    EXPECT_EQ (keyboard.getState(), SimulatedKeyboard::State::upgrade);
    EXPECT_TRUE (wizard.getHeading().startsWith ("The keyboard is still in firmware upgrade mode")) << wizard.getHeading();
    EXPECT_TRUE (wizard.getHeading().contains ("\"Select Version\"") && wizard.getHeading().contains ("unplug the keyboard"))
        << wizard.getHeading();
}

TEST_F (Wizard, TheSystemsQuitWaitsForAWriteSayingSoInTheTitleButNotForABox)
{
    serveFirmware();
    FirmwareServerStandIn server (folder);
    SimulatedKeyboard keyboard (service, 135);
    keyboard.setUpgradeDelayMs (100);

    bAuto = true;
    FirmwareUpgradeComponent wizard (135, true);
    juce::DialogWindow window ("Firmware Upgrade", juce::Colours::grey, true, false);
    window.setContentNonOwned (&wizard, true);

    // A quit the system asks for while blocks are written: kept, and said in the title.
    int quits = 0;
    bool quitAtOnce = true;
    juce::String titleDuringWrite;
    ActWhen inTransfer ([&] { return wizard.getSession().getRunningStep() == 5 && keyboard.getBlocksWritten() >= 1; }, [&]
    {
        // The result says whether the program may quit now. When it may not, the session keeps the
        // callback and calls it once the run has ended.
        quitAtOnce = wizard.getSession().requestQuit (true, [&quits] { ++quits; });
        titleDuringWrite = window.getName();
    });

    wizard.doStep1();
    // Gives the kept quit a chance to arrive through the message loop after the run has returned.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    ASSERT_TRUE (inTransfer.done);
    EXPECT_FALSE (quitAtOnce);
    EXPECT_TRUE (titleDuringWrite.contains ("quitting once the firmware upgrade has ended")) << titleDuringWrite;
    EXPECT_EQ (quits, 1) << "the quit that was kept goes ahead once the run has ended";
    EXPECT_EQ (keyboard.getImage(), imageBytes());

    // A run that stands at a box does nothing to the unit until it is answered: the system's
    // quit goes ahead at once.
    struct QuitAtTheBox : public User
    {
        bool answerMessage (Dialogs::Kind kind, const juce::String& title, const juce::String& text, bool question) override
        {
            // Asks for the quit while the run stands at the box. The callback does nothing, as
            // only the result matters here.
            quitAtOnce = session->requestQuit (true, [] {});
            return User::answerMessage (kind, title, text, question);
        }

        UpgradeSession* session = nullptr;
        std::optional<bool> quitAtOnce;
    } atTheBox;

    // Without a keyboard the second wizard waits for one. The Escape below ends that wait, and the
    // box about the keyboard that was not found gives atTheBox its moment.
    keyboard.unplug();
    FirmwareUpgradeComponent another (135, true);
    atTheBox.session = &another.getSession();
    Dialogs::ScopedAnswerer answeringAtTheBox { atTheBox };
    ActWhen escape ([&] { return another.getTitleText().isNotEmpty(); }, [&] { another.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); });
    another.doStep1();

    ASSERT_TRUE (atTheBox.quitAtOnce.has_value()) << "no box was shown";
    EXPECT_TRUE (*atTheBox.quitAtOnce);
}

TEST_F (Wizard, OneWizardAtATime)
{
    struct Reopener : public User
    {
        // Called in place of showing the wizard's window, so the first wizard counts as open for
        // as long as this runs. The second start is made from here.
        int answerDialog (WindowPart content, const juce::String& title) override
        {
            dialogs.add (title);

            if (title == "Firmware Upgrade")
                secondResult = FirmwareUpgrade::runWizardDialogModal (135, nullptr, true, true, false);

            juce::ignoreUnused (content);
            return 0;
        }

        int secondResult = -1;
    } reopener;

    Dialogs::ScopedAnswerer answeringReopener { reopener };
    EXPECT_FALSE (FirmwareUpgrade::isWizardOpen());
    FirmwareUpgrade::runWizardDialogModal (135, nullptr, true, true, false);

    // The second start returns 0 without opening a dialog, which is why only one dialog is
    // recorded, and shows one box instead.
    EXPECT_EQ (reopener.secondResult, 0);
    EXPECT_EQ (reopener.dialogs, juce::StringArray ({ "Firmware Upgrade" }));
    EXPECT_EQ (reopener.boxes.size(), 1u) << "the second start showed its own warning";
    // The mark is cleared once the first wizard has closed, so another can be opened later.
    EXPECT_FALSE (FirmwareUpgrade::isWizardOpen());
}

TEST_F (Wizard, UpdateDeviceNameOnLinuxAndItsHelper)
{
    // The finished children of this process that have not been reaped.
    const auto zombies = []
    {
        // Goes through the children of each thread of this process in /proc. In a stat entry the
        // state follows the program's name in brackets, and Z marks a child that has ended but has
        // not been waited for.
        juce::StringArray found;

        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            for (const auto& child : juce::StringArray::fromTokens (task.getChildFile ("children").loadFileAsString(), false))
                if (juce::File ("/proc/" + child + "/stat").loadFileAsString().fromFirstOccurrenceOf (") ", false, false).startsWith ("Z"))
                    found.add (child);

        return found;
    };

    // Children left by earlier tests are noted first and taken out again below, so only those
    // started here count.
    const auto before = zombies();
    UpgradeSession::deviceNameTools() = { "/bin/true" };   // the test's own context's

    FirmwareUpgradeComponent wizard (135, true);
    wizard.buttonClicked (&wizard.getUpdateNameButton());

    ASSERT_EQ (user.boxes.size(), 1u);
    // The upgrader's own help leads, what differs on Linux follows it.
    EXPECT_TRUE (user.boxes[0].text.startsWith ("After \"Audio MIDI Setup\" opened.\n\n1. Check \"Show MIDI Studio\" \n")) << user.boxes[0].text;
    EXPECT_TRUE (user.boxes[0].text.contains ("\nThe displaying name of your device \nwill be updated!\n\nOn Linux ")) << user.boxes[0].text;
    EXPECT_TRUE (user.boxes[0].text.contains ("aconnect -l")) << user.boxes[0].text;

    // Whatever it started has been left to the system: no finished child of ours remains.
    juce::Thread::sleep (200);
    auto after = zombies();
    for (const auto& z : before)
        after.removeString (z);
    EXPECT_TRUE (after.isEmpty()) << after.joinIntoString (" ");
}

TEST_F (Wizard, ClosingWithNoStepRunningLetsAUnitInUpgradeModeGo)
{
    SimulatedKeyboard keyboard (service, 135);
    keyboard.setUpgradeDelayMs (100);
    bAuto = true;   // automatic mode no longer keeps a window open when nothing runs

    {
        FirmwareUpgradeComponent wizard (135, true);
        // The mode is entered without the wizard's own steps, so no step is running and closing is
        // allowed.
        enterUpgradeMode (keyboard);
        EXPECT_TRUE (wizard.mayClose());
    }

    // The wizard's destructor has sent the unit back to normal mode.
    EXPECT_EQ (keyboard.getState(), SimulatedKeyboard::State::normal);
}

TEST_F (BootLoaderWizard, OfflineTheToolsImageIsPickedByHand)
{
    writeTool ("echo 'status = 0 Success'");

    // No server runs: offline, step 4 must not ask one.
    FirmwareUpgradeComponent wizard (90, false);
    wizard.updateProgress (2);
    user.file = folder.getChildFile ("fw/senna_link_v1.20.bin");
    // Must follow the constructor, which switches automatic mode on for boot-loader products.
    bAuto = false;
    wizard.doStep4();

    EXPECT_EQ (user.dialogs, juce::StringArray ({ "Choose The Firmware File" }));
    EXPECT_TRUE (user.boxes.empty()) << user.titles().joinIntoString ("\n");
    // The tool is given the path of the chosen file itself, not that of a copy.
    EXPECT_EQ (g_filepath_of_fw, user.file.getFullPathName());
    EXPECT_EQ (wizard.getCurrentStep(), 3);
}

// The program never quits in the middle of a step: the user's quit is refused, the system's
// waits for the run to end.
TEST (UpgradeDecisions, QuittingWaitsForARunningStep)
{
    using S = UpgradeSession::State;
    using A = UpgradeSession::Action;
    using R = UpgradeSession::Response;

    // In these four states nothing is being done to the unit, not even while a box or chooser is
    // open, so both kinds of quit go ahead.
    for (auto state : { S::idle, S::waitingForUser, S::finished, S::failed })
    {
        EXPECT_EQ (UpgradeSession::decide (A::quitByUser, state), R::perform);
        EXPECT_EQ (UpgradeSession::decide (A::quitBySystem, state), R::perform);
    }

    // The user gets a refusal and can ask again, while the system's request is kept and carried
    // out once the run has ended.
    EXPECT_EQ (UpgradeSession::decide (A::quitByUser, S::running), R::refuse);
    EXPECT_EQ (UpgradeSession::decide (A::quitBySystem, S::running), R::later);
}
