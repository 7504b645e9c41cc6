// The history of changes with 10,000 steps in it: how long an edit, an undo and a redo take to
// reach the editor's boxes, panel marks and buttons (target: within one frame, 16 ms), likewise a
// paste over the whole panel and the undo of R; and how much memory the 10,000 steps hold
// (target: at most 5 MiB more than none). Prints minimum / median / maximum over the runs.
//
//     build-release/bench/vask_history_bench [--runs N]

#include "ContentComponent.h"
#include "support/TestHome.h"

#include <orvik_simulation/orvik_simulation.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

namespace
{
    /** The process's resident memory in KiB. */
    long residentKiB()
    {
        std::ifstream statm ("/proc/self/statm");
        long size = 0, resident = 0;
        statm >> size >> resident;
        return resident * (long) sysconf (_SC_PAGESIZE) / 1024;
    }

    template <typename Action>
    double timed (Action&& action)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        action();
        return juce::Time::getMillisecondCounterHiRes() - start;
    }

    void report (const char* what, std::vector<double> ms, double target)
    {
        std::sort (ms.begin(), ms.end());
        std::printf ("%-34s %.2f / %.2f / %.2f ms (minimum / median / maximum; target under %.0f ms)\n",
                     what, ms.front(), ms[ms.size() / 2], ms.back(), target);
    }

    int runsFrom (int argc, char** argv)
    {
        for (int i = 1; i + 1 < argc; ++i)
            if (juce::String (argv[i]) == "--runs")
                return juce::jmax (1, juce::String (argv[i + 1]).getIntValue());

        return 5;
    }
}

int main (int argc, char** argv)
{
    TestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    ProgramContext program;
    initValueNameTables();
    const auto runs = runsFrom (argc, argv);

    {
        orvik::VirtualMidiService service;
        const orvik::MidiPorts::ScopedService usingService { service };
        Zelmo workspace;
        workspace.neverSaveSettings();
        ContentComponent editor (workspace);
        workspace.setCtMode (CtMode (CtMode::userDefined));
        editor.stabilizeControls();
        editor.getPanel().findControl (8)->triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        // 10,000 steps: Play's channel and value, turn about.
        const auto before = residentKiB();

        for (int i = 0; i < 10000; ++i)
            workspace.apply ({ 8, i % 2 == 0 ? Tags::chan : Tags::value, 1 + i % 16 });

        const auto after = residentKiB();

        std::vector<double> edits, undos, redos, pastes, resetUndos;

        for (int run = 0; run < runs; ++run)
        {
            edits.push_back (timed ([&] { editor.getChannelBox().setSelectedItemIndex ((run % 15) + 1, juce::sendNotificationSync); }));
            undos.push_back (timed ([&] { editor.getEditing().undo(); }));
            redos.push_back (timed ([&] { editor.getEditing().redo(); }));

            // Play's settings pasted over every button of the panel at once.
            editor.getEditing().copy();
            // (every button whose type, channel and value the user may set)
            for (const auto& row : Controls::table())
                if (auto* control = editor.getPanel().findControl (row.id); control != nullptr && row.bytes == ControlBytes::modeRow)
                    if (! control->getToggleState() && control->isEnabled()
                        && std::all_of (row.boxes.begin(), row.boxes.begin() + 3, [] (const AttributeSlot& slot) { return slot.editable == Editable::inUserDefined; }))
                        editor.toggleInSelection (*control);

            const auto selected = editor.selectedIds().size();
            pastes.push_back (timed ([&] { editor.getEditing().paste(); }));

            if (! editor.getStatusLine().getText().startsWith ("Pasted"))
                std::printf ("the paste into %d controls was refused: %s\n", selected, editor.getStatusLine().getText().toRawUTF8());
            editor.keyPressed (juce::KeyPress ('R'));
            resetUndos.push_back (timed ([&] { editor.getEditing().undo(); }));
            editor.getPanel().findControl (8)->triggerClick();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }

        std::printf ("with %d steps in the history:\n", 10000);
        report ("an edit in a box", edits, 16);
        report ("an undo", undos, 16);
        report ("a redo", redos, 16);
        report ("a paste over the whole panel", pastes, 16);
        report ("the undo of R", resetUndos, 16);
        std::printf ("%-34s %.2f MiB resident (target at most 5 MiB); the undo manager counts %.2f MiB\n", "10,000 steps hold",
                     (double) (after - before) / 1024.0, (double) workspace.history().unitsKept() / (1024.0 * 1024.0));
    }

    return 0;
}
