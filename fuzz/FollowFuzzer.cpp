// Whatever the keyboard's input delivers, at the editor's following of it: the messages are
// queued as the input callback queues them and matched, on this (the message) thread, against
// a mode's map and live tables. Every control reported must be one of the panel's, and the
// one chosen must be among them.

#include "FuzzSupport.h"
#include "KeyboardFollower.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;

    static Zelmo workspace;
    static KeyboardFollower follower (workspace);
    static int selected = 0;
    static bool wired = false;

    if (! wired)
    {
        wired = true;
        workspace.neverSaveSettings();
        follower.selectedControl = [] { return selected; };
        follower.onControls = [] (const juce::Array<int>& reported, int toSelect)
        {
            for (auto id : reported)
            {
                if (id < 1 || id > numControlIds)
                {
                    std::fprintf (stderr, "control %d reported\n", id);
                    __builtin_trap();
                }
            }

            if (toSelect != 0 && ! reported.contains (toSelect))
            {
                std::fprintf (stderr, "control %d chosen, not among those reported\n", toSelect);
                __builtin_trap();
            }

            selected = toSelect;
        };
    }

    // The first byte chooses the mode, the second the control selected before.
    workspace.setCtMode (CtMode (data[0] % CtMode::count()));
    selected = data[1] % (numControlIds + 1);

    for (const auto& m : fuzz::messagesFrom (data + 2, size - 2))
        follower.receive (m);

    follower.deliverPending();
    return 0;
}
