#pragma once

#include <gtest/gtest.h>
#include <optional>

#include "ContentComponent.h"
#include "support/EditorAnswers.h"

#include <orvik_simulation/orvik_simulation.h>

/** What every editor test starts from: the virtual MIDI service in place of the system's, no
    port chosen, a workspace of its own that never saves the settings. At the end the editor
    goes first, then the workspace and the service, and the live tables are written back from
    the factory ones, so no test leaves its edits to the next, in one process or in many. */
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        usingService.emplace (service);
        ownWorkspace = std::make_unique<Zelmo>();
        ownWorkspace->neverSaveSettings();
        ownWorkspace->setCurrentOutputDevice ({});
        workspace = ownWorkspace.get();
    }

    void TearDown() override
    {
        editor = nullptr;
        ownWorkspace->setCurrentOutputDevice ({});
        workspace = nullptr;
        ownWorkspace = nullptr;
        usingService.reset();
        writeFactoryTables();
    }

    /** The editor of the workspace, with the message loop pumped once. */
    void makeEditor()
    {
        editor = std::make_unique<ContentComponent> (*workspace);
        pump (20);
    }

    static void pump (int ms = 20)      { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    EditorAnswers answers;
    orvik::VirtualMidiService service;
    std::optional<orvik::MidiPorts::ScopedService> usingService;
    std::unique_ptr<Zelmo> ownWorkspace;
    Zelmo* workspace = nullptr;
    std::unique_ptr<ContentComponent> editor;
};
