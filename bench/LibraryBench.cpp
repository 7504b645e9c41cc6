// The library of maps with 1,000 kept maps (the modes in turn, each with a control changed):
// how long listing and finding take, seven runs each, as minimum / median / maximum (target:
// each under 100 ms). "First list" is a library that has not read the folder before (every
// file read and checked as a load checks it); "list again" one that has, with every file
// unchanged; "find" lists and then picks by part of the name, or by mode.

#include "MapLibrary.h"
#include "ProgramContext.h"
#include "support/TestHome.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
    constexpr int keptMaps = 1000;
    constexpr int runs = 7;

    double millisecondsOf (const std::function<void()>& work)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        work();
        return juce::Time::getMillisecondCounterHiRes() - start;
    }

    bool report (const char* what, std::vector<double> times)
    {
        std::sort (times.begin(), times.end());
        std::printf ("%-34s %8.1f / %8.1f / %8.1f ms (minimum / median / maximum of %d; target under 100 ms)\n",
                     what, times.front(), times[times.size() / 2], times.back(), (int) times.size());
        return times.back() < 100.0;
    }
}

int main()
{
    TestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    ProgramContext program;
    initValueNameTables();

    const auto folder = home.getFolder().getChildFile ("maps");
    MapLibrary library (folder);

    for (int i = 0; i < keptMaps; ++i)
    {
        const CtMode mode (i % CtMode::count());
        auto map = Maps::factoryMapFor (mode);
        map.getChildWithName (Tags::controls).getChild (0).setProperty (Tags::chan, 1 + i % 16, nullptr);

        if (const auto kept = library.keep (map, "Kept map " + juce::String (i + 1).paddedLeft ('0', 4)); kept.failed())
        {
            std::printf ("could not keep map %d: %s\n", i + 1, kept.getErrorMessage().toRawUTF8());
            return 1;
        }
    }

    std::vector<double> first, again, byName, byMode;
    size_t listed = 0, foundByName = 0, foundByMode = 0;

    for (int run = 0; run < runs; ++run)
    {
        MapLibrary fresh (folder);
        first.push_back (millisecondsOf ([&] { listed = fresh.list().entries.size(); }));
        again.push_back (millisecondsOf ([&] { listed = fresh.list().entries.size(); }));
        byName.push_back (millisecondsOf ([&] { foundByName = fresh.find ("map 05").size(); }));
        byMode.push_back (millisecondsOf ([&] { foundByMode = fresh.find ({}, CtMode (CtMode::logic)).size(); }));
    }

    std::printf ("%d kept maps in %s; %d entries listed, %d found by \"map 05\", %d by mode %s\n", keptMaps,
                 folder.getFullPathName().toRawUTF8(), (int) listed, (int) foundByName, (int) foundByMode,
                 CtMode (CtMode::logic).getName().toRawUTF8());

    auto ok = (int) listed == keptMaps + CtMode::count() && foundByName == 100;
    ok = report ("first list (every file read)", first) && ok;
    ok = report ("list again (files unchanged)", again) && ok;
    ok = report ("find by part of the name", byName) && ok;
    ok = report ("find by mode", byMode) && ok;
    return ok ? 0 : 1;
}
