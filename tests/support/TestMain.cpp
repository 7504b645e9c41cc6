#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "tonsel.h"
#include <orvik_ui/orvik_ui.h>
#include "TestHome.h"

int main (int argc, char** argv)
{
    // Nothing a test does may touch the user's real settings.
    TestHome home;

    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;

    // The test program's own context: every test that makes none of its own runs on it.
    ProgramContext program;
    initValueNameTables();
    orvik::WindowDialogs::install();

    return RUN_ALL_TESTS();
}
