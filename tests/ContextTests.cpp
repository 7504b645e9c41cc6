#include <gtest/gtest.h>

#include "tonsel.h"
#include <orvik_simulation/orvik_simulation.h>
#include "support/TestContext.h"
#include "support/WizardUser.h"

using namespace orvik;

namespace
{
    /** What one context holds that a second must never see: a workspace with its port (and
        the live tables it writes), a wizard's session, a MIDI service with one keyboard, someone answering the boxes and a
        firmware server's address, each put in place on its context. */
    struct Holdings
    {
        Holdings (TestContext& c, const juce::String& keyboardName, const juce::String& serverAddress)
            : context (c), port (keyboardName), address (serverAddress)
        {
            service.presentOutput (port, [] (const juce::MidiMessage&, double) {});
            workspace.neverSaveSettings();
            workspace.setCurrentOutputDevice (port);
        }

        TestContext& context;
        const juce::String port, address;
        VirtualMidiService service;
        const MidiPorts::ScopedService usingService { service };
        User user;
        const Dialogs::ScopedAnswerer answering { user };
        const FirmwareServer::ScopedAddress server { address };
        Zelmo workspace { context };
        FirmwareUpgradeComponent wizard { 135, true, context.core };
        UpgradeSession& session = wizard.getSession();
    };

    /** Whether the context in use shows exactly what these holdings put there. */
    void expectInUse (const Holdings& h)
    {
        EXPECT_EQ (&ProgramContext::current(), &h.context);
        EXPECT_EQ (&Context::current(), &h.context.core);
        EXPECT_EQ (Zelmo::getInstance(), &h.workspace);
        EXPECT_EQ (&liveTables(), &h.context.tables);
        EXPECT_EQ (&h.workspace.tables(), &h.context.tables);
        EXPECT_EQ (g_lastSelectedDevice, h.port);
        EXPECT_EQ (MidiPorts::getOutputNames(), juce::StringArray (h.port));
        EXPECT_EQ (&MidiPorts::service(), &h.service);
        EXPECT_EQ (Dialogs::currentAnswerer(), &h.user);
        EXPECT_EQ (FirmwareServer::getBaseUrl(), h.address);
        EXPECT_TRUE (FirmwareServer::isStandIn());
    }
}

TEST (Contexts, TwoContextsInOneProcessNeverSeeEachOthersState)
{
    TestContext first;
    Holdings one (first, "Tonvela 5S (HK III)", "http://127.0.0.1:1001/");
    one.session.bAuto = true;
    one.session.g_filepath_of_fw = "/opt/first/image.bin";
    first.core.names.settings = "FirstProgram";
    expectInUse (one);

    {
        TestContext second;

        // A fresh context: nothing the first holds is seen through it.
        EXPECT_EQ (&ProgramContext::current(), &second);
        EXPECT_EQ (Zelmo::getInstance(), nullptr);
        EXPECT_TRUE (g_lastSelectedDevice.isEmpty());
        EXPECT_EQ (Dialogs::currentAnswerer(), nullptr);
        EXPECT_FALSE (FirmwareServer::isStandIn());
        EXPECT_EQ (second.core.midi.installed.load(), nullptr);
        EXPECT_FALSE (second.bAuto);
        EXPECT_TRUE (second.g_filepath_of_fw.isEmpty());
        EXPECT_EQ (Settings::applicationName(), "Tonsel");

        // Its own of everything, with other values.
        Holdings two (second, "Tonvela 8S (HK III)", "http://127.0.0.1:2002/");
        two.session.bSerial = true;
        two.session.g_blhost = "/opt/second/blhost";
        expectInUse (two);

        // The live tables by name are the second's: a byte written there is not the first's.
        const auto firstByte = first.tables.ud[3 * rowSize + 2];
        ud[3 * rowSize + 2] = (juce::uint8) (firstByte + 1);
        EXPECT_EQ (second.tables.ud[3 * rowSize + 2], firstByte + 1);
        EXPECT_EQ (first.tables.ud[3 * rowSize + 2], firstByte);
        EXPECT_FALSE (two.session.bAuto);
        EXPECT_EQ (&two.session.bAuto, &second.core.upgrader.automatic);

        // A box asked for now is answered by the second's user alone.
        Dialogs::showMessage (Dialogs::Kind::plain, "Second", "asked on the second context");
        EXPECT_EQ (two.user.boxes.size(), 1u);
        EXPECT_TRUE (one.user.boxes.empty());

        // What is made on the first while the second is in use is the first's.
        {
            Zelmo late (first);
            EXPECT_EQ (first.workspace(), &late);
            EXPECT_EQ (Zelmo::getInstance(), &two.workspace);

            FirmwareUpgradeComponent lateWizard (135, true, first.core);
            EXPECT_EQ (&lateWizard.getSession().bAuto, &first.core.upgrader.automatic);
            EXPECT_TRUE (lateWizard.getSession().bAuto);

            // Its session set its tool's path where it was made, and nowhere else.
            EXPECT_EQ (first.g_blhost, defaultBlhostPath);
            EXPECT_EQ (second.g_blhost, "/opt/second/blhost");
        }

        EXPECT_EQ (first.workspace(), &one.workspace);

        // The first's values stand as they were set, whatever the second did.
        EXPECT_TRUE (first.bAuto);
        EXPECT_FALSE (first.bSerial);
        EXPECT_EQ (first.g_filepath_of_fw, "/opt/first/image.bin");
        EXPECT_EQ (first.core.dialogs.answerer, &one.user);
        EXPECT_EQ (first.core.midi.installed.load(), &one.service);
        EXPECT_EQ (first.core.firmwareServerAddress, one.address);
        EXPECT_EQ (one.workspace.getCurrentOutputDevice(), one.port);
    }

    // The second has ended: the first is in use again, intact.
    expectInUse (one);
    EXPECT_TRUE (one.session.bAuto);
    EXPECT_FALSE (one.session.bSerial);
    EXPECT_EQ (one.session.g_filepath_of_fw, "/opt/first/image.bin");
    EXPECT_EQ (Settings::applicationName(), "FirstProgram");

    Dialogs::showMessage (Dialogs::Kind::plain, "First", "asked on the first context");
    ASSERT_EQ (one.user.boxes.size(), 1u);
    EXPECT_EQ (one.user.boxes[0].title, "First");
}

// The context in use is the one made last of those alive, whatever order they end in.
TEST (Contexts, OneEndingBeforeALaterOneLeavesTheLaterInUse)
{
    auto* const outer = &ProgramContext::current();
    auto first = std::make_unique<TestContext>();
    auto second = std::make_unique<TestContext>();
    auto* const secondCore = &second->core;
    auto* const secondTables = &second->tables;

    first.reset();
    EXPECT_EQ (&ProgramContext::current(), second.get());
    EXPECT_EQ (&Context::current(), secondCore);
    EXPECT_EQ (&liveTables(), secondTables);

    second.reset();
    EXPECT_EQ (&ProgramContext::current(), outer);
    EXPECT_EQ (&Context::current(), &outer->core);
    EXPECT_EQ (&liveTables(), &outer->tables);
}
