// Two real starts of the program: the second hands over to the first and quits.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <juce_graphics/juce_graphics.h>

#include "support/FirmwareServerStandIn.h"
#include "tonsel.h"
#include "support/TestTiming.h"
#include "support/VirtualDisplay.h"

#ifndef VASK_APP_PATH
 #error "VASK_APP_PATH and VASK_SIMULATOR_PATH must name the built programs"
#endif

namespace
{
    /** A started program that does not outlive the check that started it. */
    struct Program : public juce::ChildProcess
    {
        ~Program()      { kill(); }
    };

    juce::StringArray programWithEnvironment (const juce::File& home, const juce::File& runtime, int display)
    {
        return { "env", "DISPLAY=:" + juce::String (display), "HOME=" + home.getFullPathName(),
                 "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                 "XDG_CACHE_HOME=" + home.getChildFile (".cache").getFullPathName(),
                 "XDG_RUNTIME_DIR=" + runtime.getFullPathName(), VASK_APP_PATH };
    }
}

/** Runs a program and returns what it printed on its standard output; ended after ten seconds. */
juce::String runTool (const juce::StringArray& command)
{
    juce::ChildProcess p;

    if (! p.start (command, juce::ChildProcess::wantStdOut))
        return {};

    if (! p.waitForProcessToFinish (10000))
        p.kill();

    return p.readAllProcessOutput();
}

/** A window id as xdotool prints it, or an empty text. */
juce::String windowIdIn (const juce::String& output)
{
    const auto first = juce::StringArray::fromLines (output.trim())[0].trim();
    return first.containsOnly ("0123456789") ? first : juce::String();
}

/** Presses and releases the left button at a point of a window as a person does: the button
    is held for a moment, which the program needs to take it as a click. */
void pressAt (const juce::String& env, const juce::String& window, int x, int y)
{
    runTool ({ "env", env, "xdotool", "mousemove", "--window", window, juce::String (x), juce::String (y),
               "sleep", "0.05", "mousedown", "1", "sleep", "0.12", "mouseup", "1" });
}

/** Presses and releases a key as a person does. */
void pressKey (const juce::String& env, const juce::String& key)
{
    runTool ({ "env", env, "xdotool", "keydown", key, "sleep", "0.1", "keyup", key });
}

/** What is on the display, for a check that did not find what it waited for: the names of
    the windows shown, and a capture of the whole screen saved beside the tests. */
juce::String describeScreen (const juce::String& env, const juce::String& what)
{
    juce::StringArray names;

    for (const auto& id : juce::StringArray::fromLines (runTool ({ "env", env, "xdotool", "search", "--onlyvisible", "--name", "." }).trim()))
        if (id.trim().isNotEmpty())
            names.add ("\"" + runTool ({ "env", env, "xdotool", "getwindowname", id.trim() }).trim() + "\"");

    const auto shot = juce::File::getCurrentWorkingDirectory().getChildFile ("failed-" + what + ".png");
    runTool ({ "env", env, "import", "-window", "root", shot.getFullPathName() });

    return "windows shown: " + (names.isEmpty() ? juce::String ("none") : names.joinIntoString (", "))
         + "; the screen is saved in " + shot.getFullPathName();
}

/** Waits for a window whose name matches, long enough for a loaded machine; an empty text
    if it never came. */
juce::String findWindow (const juce::String& env, const juce::String& name)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + 3 * testing_time::generousWaitMs;

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        const auto found = windowIdIn (runTool ({ "env", env, "xdotool", "search", "--onlyvisible", "--name", name }));

        if (found.isNotEmpty())
            return found;

        juce::Thread::sleep (100);
    }

    return {};
}

/** A firmware catalogue for the 5S and its image (byte i is i * step + offset) in a folder
    for the server stand-in. */
void serveImageFor5S (const juce::File& files, size_t size, int step, int offset)
{
    files.getChildFile ("fw").createDirectory();
    juce::MemoryBlock image (size);

    for (size_t i = 0; i < image.getSize(); ++i)
        image[i] = (char) ((int) i * step + offset);

    files.getChildFile ("fw/tonvela_5s_harmek_iii_v1.05.bin").replaceWithData (image.getData(), image.getSize());
    files.getChildFile ("firmware.xml").replaceWithText (FirmwareServerStandIn::catalogue ({
        { "135", "Tonvela 5S (Harmek III)", "1.05", "fw/tonvela_5s_harmek_iii_v1.05.bin" } }));
}

/** A capture of a window as an image; tried again while the program runs, since on a loaded
    machine (the checked builds run several times slower) a capture can come back empty. */
juce::Image captureWindow (const juce::String& env, const juce::String& window, const juce::String& name,
                           const juce::ChildProcess& program)
{
    const auto shot = juce::File::getCurrentWorkingDirectory().getChildFile (name + ".png");
    juce::Image image;

    for (int attempt = 0; attempt < 3 && ! image.isValid() && program.isRunning(); ++attempt)
    {
        shot.deleteFile();
        runTool ({ "env", env, "import", "-window", window, shot.getFullPathName() });
        image = juce::ImageFileFormat::loadFrom (shot);

        if (! image.isValid())
            juce::Thread::sleep (1000);
    }

    return image;
}

/** The real program under Xvfb: its piano keyboard clicked, its window captured and checked. */
void checkSnapshotOfTheRunningProgram (VirtualDisplay& display)
{

    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vask-window", {}, false);
    root.getChildFile ("runtime").createDirectory();
    root.getChildFile ("home").createDirectory();

    Program program;
    ASSERT_TRUE (program.start (programWithEnvironment (root.getChildFile ("home"), root.getChildFile ("runtime"), display.number), 0));

    const auto env = "DISPLAY=:" + juce::String (display.number);
    const auto window = findWindow (env, "Tonvela S \\(Harmek III\\) Vask V1.19");

    ASSERT_TRUE (window.isNotEmpty()) << "the editor's window never appeared; " << describeScreen (env, "editor");
    juce::Thread::sleep (500);

    // Select the piano keyboard: a click on the keyboard picture.
    pressAt (env, window, 300, 250);
    runTool ({ "env", env, "xdotool", "mousemove", "--window", window, "5", "460" });
    juce::Thread::sleep (500);

    const auto image = captureWindow (env, window, "editor-window", program);

    const bool stillRunning = program.isRunning();
    program.kill();
    program.waitForProcessToFinish (5000);
    root.deleteRecursively();

    ASSERT_TRUE (stillRunning) << "the program stopped while its window was checked";
    ASSERT_TRUE (image.isValid()) << "the capture of the window came back empty three times";
    EXPECT_EQ (image.getWidth(), 979);
    EXPECT_EQ (image.getHeight(), 473);
    EXPECT_EQ (image.getPixelAt (5, 5).getARGB() | 0xff000000, 0xffeeeeeeu);

    // The keyboard's white key under the tint of the selected control.
    const auto key = image.getPixelAt (277, 254);
    EXPECT_LT (key.getBrightness(), 0.9f);
    EXPECT_GT (key.getBlue(), key.getGreen());
}

/** A window manager on the display, ready when this returns: with it windows get title
    bars, focus, key presses and closes. */
/** Two simulators (or window managers) started at the same moment by checks running side by
    side do not both come up; the checks that start one take turns through this lock. */
struct OneSimulatorAtATime
{
    OneSimulatorAtATime() : fd (open ("/tmp/vask-simulator-checks.lock", O_CREAT | O_RDWR, 0666))
    {
        if (fd >= 0)
            flock (fd, LOCK_EX);
    }

    ~OneSimulatorAtATime()
    {
        if (fd >= 0)
            close (fd);
    }

    int fd;
};

struct WindowManager : public juce::ChildProcess
{
    explicit WindowManager (const juce::String& env)
    {
        // A start that has not come up in time (a loaded machine) is ended and tried again.
        for (int attempt = 0; attempt < 3 && ! ready; ++attempt)
        {
            if (! start ({ "env", env, "openbox" }, 0))
                return;

            for (int i = 0; i < testing_time::generousWaitMs / 100 && ! ready && isRunning(); ++i)
            {
                ready = runTool ({ "env", env, "xprop", "-root", "_NET_SUPPORTING_WM_CHECK" }).contains ("window id");

                if (! ready)
                    juce::Thread::sleep (100);
            }

            if (! ready)
                kill();
        }
    }

    ~WindowManager()        { kill(); }

    bool ready = false;
};

/** Opens a box's list with a click, moves through it with an arrow key and takes the entry
    with Return, as a person using the keyboard does; waits until the list has gone. */
void chooseInBox (const juce::String& env, const juce::String& window, juce::Point<int> box,
                  const juce::String& arrow, int steps)
{
    pressAt (env, window, box.x, box.y);
    ASSERT_TRUE (findWindow (env, "^menu$").isNotEmpty()) << "no list opened; " << describeScreen (env, "list");
    juce::Thread::sleep (200);

    juce::StringArray keys { "env", env, "xdotool", "key", "--delay", "40" };

    for (int i = 0; i < steps; ++i)
        keys.add (arrow);

    keys.add ("Return");
    runTool (keys);

    const auto end = juce::Time::getMillisecondCounterHiRes() + testing_time::generousWaitMs;

    while (juce::Time::getMillisecondCounterHiRes() < end
            && windowIdIn (runTool ({ "env", env, "xdotool", "search", "--onlyvisible", "--name", "^menu$" })).isNotEmpty())
        juce::Thread::sleep (100);

    juce::Thread::sleep (200);
}

/** How many pixels of the mode and attribute boxes, captions included, differ between two
    captures of the editor by more than the smoothing of a box's corners varies between two
    drawings of the same thing. */
int differingBoxPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;

    for (int y = 386; y < 432; ++y)
        for (int x = 40; x < 900; ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const auto distance = std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                                + std::abs (p.getBlue() - q.getBlue());
            count += distance > 48 ? 1 : 0;
        }

    return count;
}

/** A user's edits survive quitting and starting again: in User Defined, "Play" is set to CC on
    channel 5 with value 64 and the keys to Curve 4, octave +2, transposition -1; Escape quits;
    after a new start the boxes show the same for both as before the quit. */
void checkEditsSurviveARestart (VirtualDisplay& display)
{
    if (! juce::File ("/usr/bin/openbox").existsAsFile())
        GTEST_SKIP() << "needs openbox";

    const auto env = "DISPLAY=:" + juce::String (display.number);
    const auto title = juce::String ("Tonvela S \\(Harmek III\\) Vask V1.19");

    // Key presses reach the program's lists only where a window manager gives it the focus.
    OneSimulatorAtATime turn;
    WindowManager windowManager (env);
    ASSERT_TRUE (windowManager.ready) << "openbox did not start";

    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vask-restart", {}, false);
    const auto home = root.getChildFile ("home"), runtime = root.getChildFile ("runtime");
    home.createDirectory();
    runtime.createDirectory();

    const juce::Point<int> modeBox { 145, 419 }, typeBox { 330, 419 }, channelBox { 470, 419 },
                           valueBox { 655, 419 }, optionBox { 840, 419 }, play { 189, 187 }, keys { 300, 250 };

    // What the boxes show after a click on a control, with the pointer moved out of the way.
    const auto look = [&env] (Program& program, const juce::String& window, std::optional<juce::Point<int>> control,
                              const juce::String& name)
    {
        if (control.has_value())
            pressAt (env, window, control->x, control->y);

        runTool ({ "env", env, "xdotool", "mousemove", "--window", window, "5", "460" });
        juce::Thread::sleep (300);
        return captureWindow (env, window, name, program);
    };

    Program first;
    ASSERT_TRUE (first.start (programWithEnvironment (home, runtime, display.number), 0));
    const auto window = findWindow (env, title);
    ASSERT_TRUE (window.isNotEmpty()) << "the editor's window never appeared; " << describeScreen (env, "first");
    juce::Thread::sleep (500);

    chooseInBox (env, window, modeBox, "Down", 5);          // "2) Cubase" to "7) User Defined"
    const auto factoryPlay = look (first, window, play, "factory-play");
    chooseInBox (env, window, typeBox, "Down", 1);          // "1) Note" to "2) CC"
    chooseInBox (env, window, channelBox, "Down", 4);       // 1 to 5
    chooseInBox (env, window, valueBox, "Up", 30);          // 94 to 64
    const auto factoryKeys = look (first, window, keys, "factory-keys");
    chooseInBox (env, window, typeBox, "Down", 3);          // Curve 1 to Curve 4
    chooseInBox (env, window, valueBox, "Down", 2);         // octave 0 to +2
    chooseInBox (env, window, optionBox, "Up", 1);          // transposition 0 to -1
    const auto editedKeys = look (first, window, keys, "edited-keys");   // the focus back on the keys, as after the restart
    const auto editedPlay = look (first, window, play, "edited-play");

    runTool ({ "env", env, "xdotool", "windowactivate", "--sync", window });
    pressKey (env, "Escape");
    ASSERT_TRUE (first.waitForProcessToFinish ((int) testing_time::generousWaitMs)) << "Escape did not quit the editor";

    Program second;
    ASSERT_TRUE (second.start (programWithEnvironment (home, runtime, display.number), 0));
    const auto again = findWindow (env, title);
    ASSERT_TRUE (again.isNotEmpty()) << "the editor's window never came back; " << describeScreen (env, "second");
    juce::Thread::sleep (500);

    const auto restoredKeys = look (second, again, keys, "restored-keys");
    const auto restoredPlay = look (second, again, play, "restored-play");

    second.kill();
    second.waitForProcessToFinish (5000);
    root.deleteRecursively();

    for (const auto* image : { &factoryPlay, &factoryKeys, &editedKeys, &editedPlay, &restoredKeys, &restoredPlay })
        ASSERT_TRUE (image->isValid()) << "a capture of the editor came back empty";

    // The edits show, and a new start shows exactly them again.
    EXPECT_GT (differingBoxPixels (factoryPlay, editedPlay), 120) << "the edits of \"Play\" did not show";
    EXPECT_GT (differingBoxPixels (factoryKeys, editedKeys), 120) << "the edits of the keys did not show";
    EXPECT_LT (differingBoxPixels (editedPlay, restoredPlay), 40) << "after a new start \"Play\" shows other settings";
    EXPECT_LT (differingBoxPixels (editedKeys, restoredKeys), 40) << "after a new start the keys show other settings";
}

// Every check starts the real program; they run one after the other in one test, so that no
// two copies of it meet on the display.
// Without a display: --help and --version answer, a start says why it cannot and fails.
TEST (RealProgram, WithoutADisplayHelpAndVersionAnswerAndAStartSaysWhy)
{
    struct Case { const char* program; const char* argument; int exitCode; const char* says; };
    const Case cases[] = {
        { VASK_APP_PATH, "--help", 0, "Usage: Tonsel [FILE.vask]" },
        { VASK_APP_PATH, "--version", 0, "Tonvela S (Harmek III) Vask " VASK_VERSION },
        { VASK_APP_PATH, "", 1, "no graphical display could be opened" },
        { VASK_SIMULATOR_PATH, "--help", 0, "F7 pulls" },
        { VASK_SIMULATOR_PATH, "--version", 0, "Simulator " VASK_VERSION },
        { VASK_SIMULATOR_PATH, "", 1, "no graphical display could be opened" },
    };

    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vask-nodisplay", {}, false);
    home.createDirectory();

    for (const auto& c : cases)
    {
        juce::StringArray command { "env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "HOME=" + home.getFullPathName(),
                                    "XDG_RUNTIME_DIR=" + home.getFullPathName(), c.program };

        if (juce::String (c.argument).isNotEmpty())
            command.add (c.argument);

        Program program;
        ASSERT_TRUE (program.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        const auto output = program.readAllProcessOutput();
        ASSERT_TRUE (program.waitForProcessToFinish (testing_time::generousWaitMs)) << c.program << " " << c.argument;

        // A crash reads as exit 0 here (the framework's exit code of a signal): the text tells.
        EXPECT_EQ ((int) program.getExitCode(), c.exitCode) << c.program << " " << c.argument << ": " << output;
        EXPECT_TRUE (output.contains (c.says)) << c.program << " " << c.argument << ": " << output;
        EXPECT_FALSE (output.contains ("Assertion")) << output;
    }

    home.deleteRecursively();
}

// The desktop's scale, however the desktop says it: its settings daemon (XSETTINGS), the X
// resource Xft.dpi (a desktop without a daemon), GDK_SCALE. At 2 the window is twice its size.
TEST (RealProgram, TheWindowFollowsTheDesktopsScaleHoweverItIsSaid)
{
    for (const auto* tool : { "/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/openbox", "/usr/bin/xrdb", "/usr/bin/xsettingsd" })
        if (! juce::File (tool).existsAsFile())
            GTEST_SKIP() << "needs Xvfb, xdotool, openbox, xrdb and xsettingsd";

    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vask-scale", {}, false);
    root.createDirectory();

    struct Case { const char* way; juce::Point<int> size; };
    const Case cases[] = { { "none", { 979, 473 } }, { "XSETTINGS", { 1958, 946 } }, { "Xft.dpi", { 1958, 946 } }, { "GDK_SCALE", { 1958, 946 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.way);
        VirtualDisplay display ("3840x2160x24", true);
        ASSERT_TRUE (display.running) << display.problem;
        const auto env = "DISPLAY=:" + juce::String (display.number);
        WindowManager windowManager (env);
        ASSERT_TRUE (windowManager.ready) << "openbox did not start";

        const auto home = root.getChildFile (juce::String (c.way).removeCharacters ("._")), runtime = home.getChildFile ("runtime");
        runtime.createDirectory();
        Program daemon;

        if (juce::String (c.way) == "XSETTINGS")
        {
            const auto settings = home.getChildFile ("xsettingsd.conf");
            settings.replaceWithText ("Gdk/WindowScalingFactor 2\n");
            ASSERT_TRUE (daemon.start ({ "env", env, "xsettingsd", "-c", settings.getFullPathName() }, 0));
            juce::Thread::sleep (500);
        }
        else if (juce::String (c.way) == "Xft.dpi")
        {
            const auto resources = home.getChildFile ("Xresources");
            resources.replaceWithText ("Xft.dpi: 192\n");
            runTool ({ "env", env, "xrdb", "-merge", resources.getFullPathName() });
            ASSERT_TRUE (runTool ({ "env", env, "xrdb", "-query" }).contains ("192")) << "the resources went with their client";
        }

        auto command = programWithEnvironment (home, runtime, display.number);
        command.insert (1, "-u");
        command.insert (2, "GDK_SCALE");

        if (juce::String (c.way) == "GDK_SCALE")
            command.insert (command.size() - 1, "GDK_SCALE=2");

        Program program;
        ASSERT_TRUE (program.start (command, 0));
        const auto window = findWindow (env, "Vask");
        ASSERT_TRUE (window.isNotEmpty()) << describeScreen (env, "scale");
        juce::Thread::sleep (500);

        const auto geometry = runTool ({ "env", env, "xdotool", "getwindowgeometry", window });
        EXPECT_TRUE (geometry.contains ("Geometry: " + juce::String (c.size.x) + "x" + juce::String (c.size.y))) << geometry;
        program.kill();
    }

    root.deleteRecursively();
}

namespace
{
    /** The window's size as xdotool reports it ("979x473"), once it is the one expected or the
        wait is over. */
    juce::String windowSizeOnceItIs (const juce::String& env, const juce::String& window, juce::Point<int> expected)
    {
        const auto wanted = juce::String (expected.x) + "x" + juce::String (expected.y);
        const auto end = juce::Time::getMillisecondCounterHiRes() + testing_time::generousWaitMs;
        juce::String size;

        do
        {
            const auto geometry = runTool ({ "env", env, "xdotool", "getwindowgeometry", window });
            size = geometry.fromFirstOccurrenceOf ("Geometry: ", false, false).upToFirstOccurrenceOf ("\n", false, false).trim();

            if (size == wanted)
                break;

            juce::Thread::sleep (100);
        }
        while (juce::Time::getMillisecondCounterHiRes() < end);

        return size;
    }

    /** A capture brought down to the size of another by averaging the pixels each of its
        pixels covers. */
    juce::Image averagedDownTo (const juce::Image& big, int width, int height)
    {
        juce::Image small (juce::Image::RGB, width, height, false);
        const auto sx = (double) big.getWidth() / width, sy = (double) big.getHeight() / height;

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const int x0 = (int) (x * sx), x1 = juce::jmax (x0 + 1, (int) ((x + 1) * sx));
                const int y0 = (int) (y * sy), y1 = juce::jmax (y0 + 1, (int) ((y + 1) * sy));
                int r = 0, g = 0, b = 0, n = 0;

                for (int v = y0; v < y1 && v < big.getHeight(); ++v)
                    for (int u = x0; u < x1 && u < big.getWidth(); ++u)
                    {
                        const auto p = big.getPixelAt (u, v);
                        r += p.getRed(); g += p.getGreen(); b += p.getBlue(); ++n;
                    }

                small.setPixelAt (x, y, juce::Colour ((juce::uint8) (r / n), (juce::uint8) (g / n), (juce::uint8) (b / n)));
            }

        return small;
    }

    /** A pixel of a capture as the mean of it and its eight neighbours: a line drawn half a
        pixel to one side at another scale then differs by a little only. */
    juce::Colour smoothedAt (const juce::Image& image, int x, int y)
    {
        int r = 0, g = 0, b = 0, n = 0;

        for (int v = juce::jmax (0, y - 1); v <= juce::jmin (image.getHeight() - 1, y + 1); ++v)
            for (int u = juce::jmax (0, x - 1); u <= juce::jmin (image.getWidth() - 1, x + 1); ++u)
            {
                const auto p = image.getPixelAt (u, v);
                r += p.getRed(); g += p.getGreen(); b += p.getBlue(); ++n;
            }

        return juce::Colour ((juce::uint8) (r / n), (juce::uint8) (g / n), (juce::uint8) (b / n));
    }

    /** How many pixels of a capture differ from the next one to the right by most of the way
        from black to white: the edges of text and lines drawn sharp. */
    int sharpEdges (const juce::Image& image)
    {
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x + 1 < image.getWidth(); ++x)
            {
                const auto p = image.getPixelAt (x, y), q = image.getPixelAt (x + 1, y);
                count += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                       + std::abs (p.getBlue() - q.getBlue()) > 400 ? 1 : 0;
            }

        return count;
    }

    /** The pixels of two captures of the same size that differ clearly, the status line's band
        left out; smoothed first, where what is compared was drawn at other scales. In all, and
        the most in any square of 20 pixels (where a text cut short or missing shows). */
    struct Differing { int total = 0, worstSquare = 0; };

    Differing clearlyDifferingPixels (const juce::Image& a, const juce::Image& b, int tolerance, bool smoothed)
    {
        constexpr int square = 20;
        const auto across = (a.getWidth() + square - 1) / square;
        std::vector<int> squares ((size_t) (across * ((a.getHeight() + square - 1) / square)));
        Differing differing;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                if (y >= 336 && y < 362)
                    continue;

                const auto p = smoothed ? smoothedAt (a, x, y) : a.getPixelAt (x, y);
                const auto q = smoothed ? smoothedAt (b, x, y) : b.getPixelAt (x, y);

                if (std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue()) > tolerance)
                {
                    ++differing.total;
                    auto& inSquare = squares[(size_t) ((y / square) * across + x / square)];
                    differing.worstSquare = juce::jmax (differing.worstSquare, ++inSquare);
                }
            }

        return differing;
    }
}

// The size chosen in the program, read from the settings at the start and changed with the keys
// while it runs: the window is that much larger, and drawn again at that size, it shows what it
// shows at 100 %, every text whole (the editor's texts fit at 100 %, see Editor.NoTextIsCutOff),
// sharp rather than an enlarged picture; the size chosen last is kept for the next start.
TEST (RealProgram, TheSizeChosenInTheProgramFromTheSettingsAndTheKeys)
{
    for (const auto* tool : { "/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/openbox", "/usr/bin/import" })
        if (! juce::File (tool).existsAsFile())
            GTEST_SKIP() << "needs Xvfb, xdotool, openbox and ImageMagick";

    VirtualDisplay display ("3840x2160x24");
    ASSERT_TRUE (display.running) << display.problem;
    auto env = "DISPLAY=:" + juce::String (display.number);
    WindowManager windowManager (env);
    ASSERT_TRUE (windowManager.ready) << "openbox did not start";

    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vask-size", {}, false);
    const auto home = root.getChildFile ("home"), runtime = root.getChildFile ("runtime");
    runtime.createDirectory();
    const auto settings = home.getChildFile (".config/Orvik/Tonsel/Tonsel.conf");
    settings.getParentDirectory().createDirectory();

    const auto storedSize = [&settings]
    {
        juce::MemoryBlock bytes;
        settings.loadFileAsData (bytes);
        const auto read = Settings::readProperties (bytes);
        return read.has_value() ? (*read)["windowSize"] : juce::String ("(unreadable)");
    };

    auto command = programWithEnvironment (home, runtime, display.number);
    command.insert (1, "-u");
    command.insert (2, "GDK_SCALE");

    const std::map<int, juce::Point<int>> sizeAt { { 100, { 979, 473 } }, { 150, { 1468, 710 } }, { 175, { 1713, 828 } }, { 200, { 1958, 946 } } };
    juce::Image atHundred;

    // The window at a size: how large it is, and what it shows against the capture at 100 %.
    const auto check = [&] (Program& program, const juce::String& window, int percent, const juce::String& how,
                            std::optional<juce::Point<int>> fitted = {})
    {
        SCOPED_TRACE (juce::String (percent) + " % " + how);
        const auto expected = fitted.value_or (sizeAt.at (percent));
        EXPECT_EQ (windowSizeOnceItIs (env, window, expected), juce::String (expected.x) + "x" + juce::String (expected.y));
        runTool ({ "env", env, "xdotool", "mousemove", "0", "0" });
        juce::Thread::sleep (500);
        const auto image = captureWindow (env, window, "size-" + juce::String (percent) + "-" + how, program);
        ASSERT_TRUE (image.isValid()) << "the capture of the window came back empty";
        ASSERT_EQ (image.getWidth(), expected.x);
        ASSERT_EQ (image.getHeight(), expected.y);

        if (percent == 100)
        {
            atHundred = image;
            return;
        }

        ASSERT_TRUE (atHundred.isValid());

        // Brought down to 100 %, it is the same window: nothing cut, moved or squeezed.
        const auto differing = clearlyDifferingPixels (averagedDownTo (image, 979, 473), atHundred, 150, true);
        EXPECT_LT (differing.total, 979 * 473 / 400) << "of " << 979 * 473 << " pixels";
        EXPECT_LT (differing.worstSquare, 40) << "of 400 pixels in a square";

        // Sharp: drawn anew at the size, neither the capture at 100 % with its pixels doubled
        // nor one smoothed larger (whose edges lose their contrast).
        if (percent == 200 && ! fitted.has_value())
        {
            juce::Image doubled (juce::Image::RGB, expected.x, expected.y, false);

            for (int y = 0; y < expected.y; ++y)
                for (int x = 0; x < expected.x; ++x)
                    doubled.setPixelAt (x, y, atHundred.getPixelAt (x / 2, y / 2));

            EXPECT_GT (clearlyDifferingPixels (image, doubled, 150, false).total, 10000);
            EXPECT_GT (sharpEdges (image), sharpEdges (atHundred) * 3 / 2) << sharpEdges (atHundred);
        }
    };

    const auto store = [&settings] (int size)
    {
        juce::StringPairArray properties (false);

        if (size > 0)
            properties.set ("windowSize", juce::String (size));

        const auto bytes = Settings::writeProperties (properties);
        return settings.replaceWithData (bytes.getData(), bytes.getSize());
    };

    // Each size stored before the start, as another start left it; the last one then changed with the keys.
    for (const auto stored : { 0, 200, 150 })
    {
        ASSERT_TRUE (store (stored));

        Program program;
        ASSERT_TRUE (program.start (command, 0));
        const auto window = findWindow (env, "Vask");
        ASSERT_TRUE (window.isNotEmpty()) << describeScreen (env, "size");
        check (program, window, stored == 0 ? 100 : stored, "stored");

        if (stored == 150)
        {
            runTool ({ "env", env, "xdotool", "windowactivate", "--sync", window });
            pressKey (env, "ctrl+plus");
            EXPECT_EQ (windowSizeOnceItIs (env, window, sizeAt.at (175)), "1713x828");
            pressKey (env, "ctrl+equal");
            check (program, window, 200, "key");
            pressKey (env, "ctrl+equal");     // the largest: it stays
            pressKey (env, "ctrl+minus");
            EXPECT_EQ (windowSizeOnceItIs (env, window, sizeAt.at (175)), "1713x828");
            pressKey (env, "ctrl+0");
            check (program, window, 100, "back to the desktop's");
            pressKey (env, "ctrl+equal");
            pressKey (env, "ctrl+equal");
            pressKey (env, "ctrl+equal");
            check (program, window, 175, "key");
        }

        runTool ({ "env", env, "xdotool", "windowactivate", "--sync", window });
        pressKey (env, "Escape");
        EXPECT_TRUE (program.waitForProcessToFinish (testing_time::generousWaitMs)) << "Escape did not quit the editor";
        EXPECT_EQ (storedSize(), stored == 150 ? "175" : stored == 0 ? "" : juce::String (stored));
    }

    // 200 % where the window would not fit a 1920 by 1080 screen, at the start and from the
    // keys: drawn smaller until the window with its frame fits.
    {
        VirtualDisplay small ("1920x1080x24");
        ASSERT_TRUE (small.running) << small.problem;
        env = "DISPLAY=:" + juce::String (small.number);
        WindowManager smallManager (env);
        ASSERT_TRUE (smallManager.ready) << "openbox did not start";
        ASSERT_TRUE (store (200));

        auto onSmall = programWithEnvironment (home, runtime, small.number);
        onSmall.insert (1, "-u");
        onSmall.insert (2, "GDK_SCALE");
        Program program;
        ASSERT_TRUE (program.start (onSmall, 0));
        const auto window = findWindow (env, "Vask");
        ASSERT_TRUE (window.isNotEmpty()) << describeScreen (env, "size-small");
        const juce::Point<int> fitted { 1889, 913 };
        const auto fits = [&]
        {
            check (program, window, 200, "fitted", fitted);
            const auto geometry = runTool ({ "env", env, "xdotool", "getwindowgeometry", window });
            const auto at = geometry.fromFirstOccurrenceOf ("Position: ", false, false).upToFirstOccurrenceOf (" ", false, false);
            const auto x = at.upToFirstOccurrenceOf (",", false, false).getIntValue(), y = at.fromFirstOccurrenceOf (",", false, false).getIntValue();
            EXPECT_TRUE (x >= 0 && y >= 0 && x + fitted.x <= 1920 && y + fitted.y <= 1080) << geometry;
        };

        fits();
        runTool ({ "env", env, "xdotool", "windowactivate", "--sync", window });
        pressKey (env, "ctrl+minus");
        EXPECT_EQ (windowSizeOnceItIs (env, window, sizeAt.at (175)), "1713x828");
        pressKey (env, "ctrl+equal");
        fits();
        program.kill();
    }

    root.deleteRecursively();
}

TEST (RealProgram, ItsWindowASecondStartAndEditsKeptOverARestart)
{
    if (! juce::File ("/usr/bin/Xvfb").existsAsFile() || ! juce::File ("/usr/bin/xdotool").existsAsFile()
         || ! juce::File ("/usr/bin/import").existsAsFile())
        GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick";

    VirtualDisplay display;
    ASSERT_TRUE (display.running) << display.problem;

    checkSnapshotOfTheRunningProgram (display);

    if (HasFatalFailure())
        return;

    // Let the first program's lock go before the next one starts.
    juce::Thread::sleep (500);

    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vask-instances", {}, false);
    const auto runtime = root.getChildFile ("runtime");
    const auto firstHome = root.getChildFile ("first");
    const auto secondHome = root.getChildFile ("second");

    for (const auto& f : { runtime, firstHome, secondHome })
        f.createDirectory();

    Program first;
    ASSERT_TRUE (first.start (programWithEnvironment (firstHome, runtime, display.number), 0));

    const auto socket = runtime.getChildFile ("Tonsel-display-" + juce::String (display.number) + ".handover");

    for (int i = 0; i < 200 && ! socket.exists(); ++i)
        juce::Thread::sleep (50);

    ASSERT_TRUE (socket.exists()) << "the first start never listened";

    juce::ChildProcess second;
    ASSERT_TRUE (second.start (programWithEnvironment (secondHome, runtime, display.number), 0));
    EXPECT_TRUE (second.waitForProcessToFinish (10000));
    EXPECT_EQ (second.getExitCode(), 0u);

    // The second start never built a workspace: it saved no settings of its own.
    EXPECT_FALSE (secondHome.getChildFile (".config/Orvik/Tonsel/Tonsel.conf").exists());
    EXPECT_TRUE (first.isRunning());

    first.kill();
    first.waitForProcessToFinish (5000);
    root.deleteRecursively();

    juce::Thread::sleep (500);
    checkEditsSurviveARestart (display);
}

/** What a program saved in its settings file under a home folder: the current mode and the
    channel of a control in a mode's map. */
struct SavedWorkspace
{
    explicit SavedWorkspace (const juce::File& home)
    {
        auto options = Settings::makeOptions();
        options.doNotSave = true;
        juce::PropertiesFile file (home.getChildFile (".config/Orvik/Tonsel/Tonsel.conf"), options);

        if (auto xml = juce::parseXML (file.getValue ("modes")))
            modes = juce::ValueTree::fromXml (*xml);
    }

    juce::String current() const    { return modes["current"].toString(); }

    int channelOf (const juce::String& mode, int id) const
    {
        for (const auto& map : modes)
            if (map["mode"].toString() == mode)
                return (int) CtMap (map).getControlById (id)["chan"];

        return 0;
    }

    juce::ValueTree modes;
};

// A desktop's "open with": the editor loads the file it is started with; a second start with
// a file (a relative path, from its own folder) hands it to the running editor and exits; a
// file that is not a mapping shows the "Load Mapping" box and changes nothing.
TEST (RealProgram, OpensTheFileItIsGivenAndTheOneASecondStartHandsOver)
{
    for (const auto* tool : { "/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/import", "/usr/bin/openbox" })
        if (! juce::File (tool).existsAsFile())
            GTEST_SKIP() << "needs Xvfb, xdotool, ImageMagick and openbox";

    OneSimulatorAtATime turn;
    VirtualDisplay display;
    ASSERT_TRUE (display.running) << display.problem;
    const auto env = "DISPLAY=:" + juce::String (display.number);
    WindowManager windowManager (env);
    ASSERT_TRUE (windowManager.ready) << "openbox did not start";

    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vask-open", {}, false);
    const auto home = root.getChildFile ("home"), runtime = root.getChildFile ("runtime"), files = root.getChildFile ("files");

    for (const auto& f : { home, runtime, files })
        f.createDirectory();

    // A Reason map with control 5 on channel 9, a Bitwig map with control 7 on channel 12.
    {
        Zelmo maker;
        maker.neverSaveSettings();

        for (const auto& [mode, id, channel, name] : { std::tuple { 9, 5, 9, "good.vask" }, std::tuple { 10, 7, 12, "other.vask" } })
        {
            maker.setCtMode (CtMode (mode));
            maker.getCurrentMap().getControlById (id).setProperty ("chan", channel, nullptr);
            ASSERT_TRUE (maker.saveCurrentMapping (files.getChildFile (name)).wasOk());
        }
    }

    files.getChildFile ("crafted.vask").replaceWithText (juce::String::repeatedString ("\x01<", 50));

    const auto start = [&] (Program& program, const juce::String& file)
    {
        auto command = programWithEnvironment (home, runtime, display.number);
        command.insert (1, "--chdir=" + files.getFullPathName());
        command.add (file);
        return program.start (command, 0);
    };

    Program first;
    ASSERT_TRUE (start (first, files.getChildFile ("good.vask").getFullPathName()));
    const auto window = findWindow (env, "Tonvela S \\(Harmek III\\) Vask V");
    ASSERT_TRUE (window.isNotEmpty()) << "the editor's window never appeared; " << describeScreen (env, "open-first");
    juce::Thread::sleep (500);

    for (const auto* file : { "other.vask", "crafted.vask" })
    {
        Program second;
        ASSERT_TRUE (start (second, file));
        EXPECT_TRUE (second.waitForProcessToFinish ((int) testing_time::generousWaitMs)) << file;
        EXPECT_EQ (second.getExitCode(), 0u) << file;
    }

    const auto box = findWindow (env, "^Load Mapping$");
    ASSERT_TRUE (box.isNotEmpty()) << "the crafted file showed no box; " << describeScreen (env, "open-crafted");
    runTool ({ "env", env, "xdotool", "windowactivate", "--sync", box });
    pressKey (env, "Return");
    juce::Thread::sleep (300);

    runTool ({ "env", env, "xdotool", "windowactivate", "--sync", window });
    pressKey (env, "Escape");
    ASSERT_TRUE (first.waitForProcessToFinish ((int) testing_time::generousWaitMs)) << "Escape did not quit the editor";

    // Both files loaded, the second after the first; the crafted one changed nothing.
    const SavedWorkspace saved (home);
    EXPECT_EQ (saved.current(), "Bitwig");
    EXPECT_EQ (saved.channelOf ("Reason", 5), 9);
    EXPECT_EQ (saved.channelOf ("Bitwig", 7), 12);
    root.deleteRecursively();
}

// One program per desktop session: the same user, with the same session folder, has an editor
// on each of two displays; a second start on one display hands its file to that display's
// editor only, and says so on its terminal.
TEST (RealProgram, EachDisplayHasItsOwnEditorAndASecondStartHandsToItsOwn)
{
    for (const auto* tool : { "/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/openbox" })
        if (! juce::File (tool).existsAsFile())
            GTEST_SKIP() << "needs Xvfb, xdotool and openbox";

    OneSimulatorAtATime turn;
    VirtualDisplay left, right;
    ASSERT_TRUE (left.running && right.running) << left.problem << right.problem;
    const auto envLeft = "DISPLAY=:" + juce::String (left.number), envRight = "DISPLAY=:" + juce::String (right.number);
    WindowManager managerLeft (envLeft), managerRight (envRight);
    ASSERT_TRUE (managerLeft.ready && managerRight.ready) << "openbox did not start";

    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vask-displays", {}, false);
    const auto runtime = root.getChildFile ("runtime"), leftHome = root.getChildFile ("left"),
               rightHome = root.getChildFile ("right"), secondHome = root.getChildFile ("second");

    for (const auto& f : { runtime, leftHome, rightHome, secondHome })
        f.createDirectory();

    const auto file = root.getChildFile ("bitwig.vask");
    {
        Zelmo maker;
        maker.neverSaveSettings();
        maker.setCtMode (CtMode (10));
        maker.getCurrentMap().getControlById (7).setProperty ("chan", 12, nullptr);
        ASSERT_TRUE (maker.saveCurrentMapping (file).wasOk());
    }

    Program leftEditor, rightEditor;
    ASSERT_TRUE (leftEditor.start (programWithEnvironment (leftHome, runtime, left.number), 0));
    const auto leftWindow = findWindow (envLeft, "Tonvela S \\(Harmek III\\) Vask V");
    ASSERT_TRUE (leftWindow.isNotEmpty()) << describeScreen (envLeft, "displays-left");

    ASSERT_TRUE (rightEditor.start (programWithEnvironment (rightHome, runtime, right.number), 0));
    const auto rightWindow = findWindow (envRight, "Tonvela S \\(Harmek III\\) Vask V");
    ASSERT_TRUE (rightWindow.isNotEmpty()) << "the editor on a second display did not start; " << describeScreen (envRight, "displays-right");
    EXPECT_TRUE (leftEditor.isRunning());

    // The window's one size is in its hints, so the window manager offers no maximising.
    juce::Thread::sleep (500);
    const auto hints = runTool ({ "env", envLeft, "xprop", "-id", leftWindow, "WM_NORMAL_HINTS" });
    const auto sizeAfter = [&hints] (const char* what) { return hints.fromFirstOccurrenceOf (what, false, false).upToFirstOccurrenceOf ("\n", false, false).trim(); };
    EXPECT_TRUE (sizeAfter ("minimum size:").isNotEmpty() && sizeAfter ("minimum size:") == sizeAfter ("maximum size:")) << hints;

    juce::ChildProcess second;
    auto command = programWithEnvironment (secondHome, runtime, right.number);
    command.add (file.getFullPathName());
    ASSERT_TRUE (second.start (command, juce::ChildProcess::wantStdOut));
    const auto finished = second.waitForProcessToFinish ((int) testing_time::generousWaitMs);

    if (! finished)
        second.kill();

    const auto said = second.readAllProcessOutput();
    EXPECT_TRUE (finished) << "the second start did not hand over and go";
    EXPECT_EQ (second.getExitCode(), 0u);
    EXPECT_TRUE (said.contains ("is already running on this display") && said.contains (file.getFullPathName())) << said;
    EXPECT_FALSE (secondHome.getChildFile (".config/Orvik/Tonsel/Tonsel.conf").exists());
    juce::Thread::sleep (1000);

    for (const auto& [env, window, program] : { std::tuple { envLeft, leftWindow, &leftEditor }, std::tuple { envRight, rightWindow, &rightEditor } })
    {
        runTool ({ "env", env, "xdotool", "windowactivate", "--sync", window });
        pressKey (env, "Escape");
        EXPECT_TRUE (program->waitForProcessToFinish ((int) testing_time::generousWaitMs)) << "Escape did not quit the editor on " << env;
    }

    EXPECT_EQ (SavedWorkspace (rightHome).channelOf ("Bitwig", 7), 12);
    EXPECT_EQ (SavedWorkspace (rightHome).current(), "Bitwig");
    EXPECT_NE (SavedWorkspace (leftHome).channelOf ("Bitwig", 7), 12);
    root.deleteRecursively();
}

// The same user with an editor on each of two displays: each loads a map of its own mode, and
// whichever quits first, the settings keep both.
TEST (RealProgram, TwoEditorsOfOneUserQuittingInEitherOrderKeepBothEdits)
{
    for (const auto* tool : { "/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/openbox" })
        if (! juce::File (tool).existsAsFile())
            GTEST_SKIP() << "needs Xvfb, xdotool and openbox";

    OneSimulatorAtATime turn;
    VirtualDisplay left, right;
    ASSERT_TRUE (left.running && right.running) << left.problem << right.problem;
    const auto envLeft = "DISPLAY=:" + juce::String (left.number), envRight = "DISPLAY=:" + juce::String (right.number);
    WindowManager managerLeft (envLeft), managerRight (envRight);
    ASSERT_TRUE (managerLeft.ready && managerRight.ready) << "openbox did not start";

    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vask-two", {}, false);
    const auto runtime = root.getChildFile ("runtime"), home = root.getChildFile ("home");

    for (const auto& f : { runtime, home })
        f.createDirectory();

    for (const bool leftQuitsFirst : { true, false })
    {
        // Reason with control 5 on a channel, Bitwig with control 7 on another: new for each round.
        const auto reasonChannel = leftQuitsFirst ? 9 : 3, bitwigChannel = leftQuitsFirst ? 12 : 14;
        const auto reason = root.getChildFile ("reason.vask"), bitwig = root.getChildFile ("bitwig.vask");
        {
            Zelmo maker;
            maker.neverSaveSettings();

            for (const auto& [mode, id, channel, file] : { std::tuple { 9, 5, reasonChannel, reason }, std::tuple { 10, 7, bitwigChannel, bitwig } })
            {
                maker.setCtMode (CtMode (mode));
                maker.getCurrentMap().getControlById (id).setProperty ("chan", channel, nullptr);
                ASSERT_TRUE (maker.saveCurrentMapping (file).wasOk());
            }
        }

        Program leftEditor, rightEditor;
        auto command = programWithEnvironment (home, runtime, left.number);
        command.add (reason.getFullPathName());
        ASSERT_TRUE (leftEditor.start (command, 0));
        const auto leftWindow = findWindow (envLeft, "Tonvela S \\(Harmek III\\) Vask V");
        ASSERT_TRUE (leftWindow.isNotEmpty()) << describeScreen (envLeft, "two-left");

        command = programWithEnvironment (home, runtime, right.number);
        command.add (bitwig.getFullPathName());
        ASSERT_TRUE (rightEditor.start (command, 0));
        const auto rightWindow = findWindow (envRight, "Tonvela S \\(Harmek III\\) Vask V");
        ASSERT_TRUE (rightWindow.isNotEmpty()) << describeScreen (envRight, "two-right");
        juce::Thread::sleep (1000);

        const std::tuple<juce::String, juce::String, Program*> editors[] = { { envLeft, leftWindow, &leftEditor }, { envRight, rightWindow, &rightEditor } };

        for (int i = 0; i < 2; ++i)
        {
            const auto& [env, window, program] = editors[leftQuitsFirst ? i : 1 - i];
            runTool ({ "env", env, "xdotool", "windowactivate", "--sync", window });
            pressKey (env, "Escape");
            EXPECT_TRUE (program->waitForProcessToFinish ((int) testing_time::generousWaitMs)) << "Escape did not quit the editor on " << env;
        }

        const SavedWorkspace saved (home);
        EXPECT_EQ (saved.channelOf ("Reason", 5), reasonChannel) << "left quit first: " << (int) leftQuitsFirst;
        EXPECT_EQ (saved.channelOf ("Bitwig", 7), bitwigChannel) << "left quit first: " << (int) leftQuitsFirst;
        EXPECT_EQ (saved.current(), leftQuitsFirst ? "Bitwig" : "Reason");
    }

    root.deleteRecursively();
}

// The simulator's "Firmware Upgrade" takes its simulated 5S through all five steps, driven
// with real mouse and key events; the wizard is captured on the way.

/** Presses keys one after another as a person does, with a moment between them. */
void typeKeys (const juce::String& env, const juce::String& keys)
{
    auto command = juce::StringArray { "env", env, "xdotool", "key", "--delay", "150" };
    command.addTokens (keys, " ", {});
    runTool (command);
    juce::Thread::sleep (300);
}

/** Waits until a window has the keyboard focus again (a chooser or box before it has gone),
    and a moment more for the program to put its own focus back. */
void waitForFocus (const juce::String& env, const juce::String& window)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + testing_time::generousWaitMs;

    while (juce::Time::getMillisecondCounterHiRes() < end
           && runTool ({ "env", env, "xdotool", "getwindowfocus" }).trim() != window)
        juce::Thread::sleep (100);

    juce::Thread::sleep (1200);
}

/** The name of the window that has the keyboard focus. */
juce::String focusedWindowName (const juce::String& env)
{
    return runTool ({ "env", env, "xdotool", "getwindowfocus", "getwindowname" }).trim();
}

// Everything a user does, with the keyboard alone: a mode, a control and its four boxes, Save
// File (a name typed without extension), R and Load File, Send Data, and a whole firmware
// upgrade through the wizard, its choosers and boxes.
TEST (Simulator, TheMainFlowsWithTheKeyboardAlone)
{
    for (const auto* tool : { "/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/openbox" })
        if (! juce::File (tool).existsAsFile())
            GTEST_SKIP() << "needs Xvfb, xdotool and openbox";

    OneSimulatorAtATime turn;
    VirtualDisplay display;
    ASSERT_TRUE (display.running) << display.problem;
    const auto env = "DISPLAY=:" + juce::String (display.number);
    WindowManager windowManager (env);
    ASSERT_TRUE (windowManager.ready) << "openbox did not start";

    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vask-keys", {}, false);
    const auto files = root.getChildFile ("files"), runtime = root.getChildFile ("runtime");
    serveImageFor5S (files, 2048, 7, 1);
    runtime.createDirectory();
    FirmwareServerStandIn server (files);
    ASSERT_TRUE (server.isRunning());

    const auto report = root.getChildFile ("report.txt");
    Program simulator;
    ASSERT_TRUE (simulator.start ({ "env", env, "HOME=" + root.getFullPathName(),
                                    "XDG_CONFIG_HOME=" + root.getChildFile (".config").getFullPathName(),
                                    "XDG_CACHE_HOME=" + root.getChildFile (".cache").getFullPathName(),
                                    "XDG_RUNTIME_DIR=" + runtime.getFullPathName(),
                                    VASK_SIMULATOR_PATH, "--firmware-url", server.getBaseUrl(), "--report", report.getFullPathName() }, 0));
    const auto editor = findWindow (env, "Simulator");
    ASSERT_TRUE (editor.isNotEmpty()) << describeScreen (env, "keys-editor");
    juce::Thread::sleep (500);
    runTool ({ "env", env, "xdotool", "windowactivate", "--sync", editor });
    juce::Thread::sleep (300);

    // The focus starts on the model. Two stops on, the mode: "2) Cubase" down to "7) User
    // Defined"; back to the panel, whose stop is the keys: Space selects them; past the mode,
    // the four boxes: curve 1 to 4, channel 1 to 5, octave two up, transposition one down.
    typeKeys (env, "Tab Tab Down Down Down Down Down shift+Tab space");
    typeKeys (env, "Tab Tab Down Down Down Tab Down Down Down Down Tab Down Down Tab Up");

    // Save File is five stops on; Escape in the name field closes the chooser, Space opens it
    // again; the name is typed without an extension.
    typeKeys (env, "Tab Tab Tab Tab Tab space");
    ASSERT_TRUE (findWindow (env, "^Save Mapping$").isNotEmpty()) << describeScreen (env, "keys-save");
    juce::Thread::sleep (300);
    typeKeys (env, "Escape");
    waitForFocus (env, editor);
    EXPECT_TRUE (windowIdIn (runTool ({ "env", env, "xdotool", "search", "--onlyvisible", "--name", "^Save Mapping$" })).isEmpty());
    typeKeys (env, "space");
    ASSERT_TRUE (findWindow (env, "^Save Mapping$").isNotEmpty()) << describeScreen (env, "keys-save-again");
    juce::Thread::sleep (300);
    runTool ({ "env", env, "xdotool", "type", "--delay", "60", "keys" });
    typeKeys (env, "Return");
    waitForFocus (env, editor);     // the focus is back on Save File once the chooser has gone
    const auto saved = root.getChildFile ("keys.vask");
    EXPECT_TRUE (saved.existsAsFile()) << describeScreen (env, "keys-saved");
    const auto keysOf = [] (const juce::File& f) -> juce::String
    {
        if (const auto xml = juce::parseXML (f))
            if (auto* controls = xml->getChildByName ("controls"))
                for (auto* c : controls->getChildIterator())
                    if (c->getIntAttribute ("id") == 31)
                        return c->getStringAttribute ("chan") + "/" + c->getStringAttribute ("curve");

        return {};
    };
    EXPECT_EQ (keysOf (saved), "5/3");

    // R brings the factory map back; Load File (one stop back) brings the saved one.
    typeKeys (env, "r shift+Tab space");
    ASSERT_TRUE (findWindow (env, "^Load Mapping$").isNotEmpty()) << describeScreen (env, "keys-load");
    juce::Thread::sleep (300);
    runTool ({ "env", env, "xdotool", "type", "--delay", "60", "keys.vask" });
    typeKeys (env, "Return");
    waitForFocus (env, editor);

    // Send Data, one stop back: the keyboard takes the keys on channel 5; Return closes "Done!",
    // read for a while, and the next key goes on from Send Data.
    typeKeys (env, "shift+Tab space");
    ASSERT_TRUE (findWindow (env, "^Send Mapping$").isNotEmpty()) << describeScreen (env, "keys-send");
    juce::Thread::sleep (3000);
    typeKeys (env, "Return");
    waitForFocus (env, editor);
    EXPECT_TRUE (report.loadFileAsString().contains ("keys on channel 5")) << report.loadFileAsString();

    // Firmware Upgrade, two stops back; OK has the focus on the warning. In the wizard the focus
    // goes on to the step to take; choosers confirm with Return, boxes close with Return.
    typeKeys (env, "shift+Tab shift+Tab space");
    ASSERT_TRUE (findWindow (env, "Firmware Upgrader about to start").isNotEmpty()) << describeScreen (env, "keys-warning");
    juce::Thread::sleep (300);
    typeKeys (env, "Return");
    ASSERT_TRUE (findWindow (env, "^Firmware Upgrade").isNotEmpty()) << describeScreen (env, "keys-wizard");
    juce::Thread::sleep (500);

    juce::StringArray seen;
    const auto end = juce::Time::getMillisecondCounterHiRes() + 6 * testing_time::generousWaitMs;

    while (juce::Time::getMillisecondCounterHiRes() < end && ! report.loadFileAsString().contains ("upgraded"))
    {
        const auto focused = focusedWindowName (env);
        seen.addIfNotAlreadyThere (focused);
        typeKeys (env, focused.startsWith ("Firmware Upgrade") && ! focused.contains ("Success") ? "space" : "Return");
        juce::Thread::sleep (700);
    }

    EXPECT_TRUE (report.loadFileAsString().contains ("upgraded 2048 bytes")) << report.loadFileAsString() << "; windows: "
                                                                              << seen.joinIntoString (" | ") << "; " << describeScreen (env, "keys-upgrade");
    simulator.kill();
    root.deleteRecursively();
}

TEST (Simulator, FirmwareUpgradeThroughAllFiveSteps)
{
    OneSimulatorAtATime turn;

    if (! juce::File ("/usr/bin/Xvfb").existsAsFile() || ! juce::File ("/usr/bin/xdotool").existsAsFile()
         || ! juce::File ("/usr/bin/import").existsAsFile())
        GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick";

    VirtualDisplay display;
    ASSERT_TRUE (display.running) << display.problem;

    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vask-simulator", {}, false);
    const auto files = root.getChildFile ("files");
    serveImageFor5S (files, 2048, 11, 0);

    FirmwareServerStandIn server (files);
    ASSERT_TRUE (server.isRunning());

    const auto report = root.getChildFile ("report.txt");
    const auto env = "DISPLAY=:" + juce::String (display.number);
    const auto runtime = root.getChildFile ("runtime");
    runtime.createDirectory();
    const juce::StringArray simulatorCommand { "env", env, "HOME=" + root.getFullPathName(),
                                               "XDG_CONFIG_HOME=" + root.getChildFile (".config").getFullPathName(),
                                    "XDG_CACHE_HOME=" + root.getChildFile (".cache").getFullPathName(),
                                               "XDG_CACHE_HOME=" + root.getChildFile (".cache").getFullPathName(),
                                               "XDG_RUNTIME_DIR=" + runtime.getFullPathName(),
                                               VASK_SIMULATOR_PATH, "--firmware-url", server.getBaseUrl(),
                                               "--report", report.getFullPathName(), "--automatic" };
    Program simulator;
    ASSERT_TRUE (simulator.start (simulatorCommand, 0));

    const auto editor = findWindow (env, "Simulator");
    ASSERT_TRUE (editor.isNotEmpty()) << "the simulator's window never appeared; " << describeScreen (env, "simulator");
    juce::Thread::sleep (500);

    // A second start hands over to the first simulator and goes, by its own identity; the
    // real program's hand-over is not the one it uses.
    const auto displayPart = "-display-" + juce::String (display.number) + ".handover";
    EXPECT_TRUE (runtime.getChildFile ("TonselSimulator" + displayPart).exists());
    EXPECT_FALSE (runtime.getChildFile ("Tonsel" + displayPart).exists());
    {
        juce::ChildProcess second;
        ASSERT_TRUE (second.start (simulatorCommand, 0));
        EXPECT_TRUE (second.waitForProcessToFinish (testing_time::generousWaitMs)) << "the second start did not hand over";
        EXPECT_EQ (second.getExitCode(), 0u);
        EXPECT_TRUE (simulator.isRunning());
    }

    // "Firmware Upgrade", then OK on the warning.
    pressAt (env, editor, 112, 451);
    const auto warning = findWindow (env, "Firmware Upgrader about to start");
    ASSERT_TRUE (warning.isNotEmpty()) << "no warning after a press on \"Firmware Upgrade\"; " << describeScreen (env, "warning");
    juce::Thread::sleep (300);
    runTool ({ "env", env, "xdotool", "windowfocus", "--sync", warning });
    pressKey (env, "Return");

    const auto wizard = findWindow (env, "^Firmware Upgrade$");
    ASSERT_TRUE (wizard.isNotEmpty()) << "no wizard after Return on the warning; " << describeScreen (env, "wizard");
    juce::Thread::sleep (500);

    // In automatic mode Start runs the chain through all five steps by itself. (Synthetic key
    // presses do not reach the dialog under a bare X server, so the simulator starts in it.)
    pressAt (env, wizard, 62, 102);

    const auto end = juce::Time::getMillisecondCounterHiRes() + 6 * testing_time::generousWaitMs;

    while (juce::Time::getMillisecondCounterHiRes() < end && ! report.loadFileAsString().contains ("upgraded"))
        juce::Thread::sleep (100);

    const auto shot = juce::File::getCurrentWorkingDirectory().getChildFile ("wizard-window.png");
    shot.deleteFile();
    runTool ({ "env", env, "import", "-window", wizard, shot.getFullPathName() });

    EXPECT_TRUE (report.loadFileAsString().contains ("upgraded 2048 bytes"))
        << "the simulator reported: \"" << report.loadFileAsString() << "\"; " << describeScreen (env, "upgrade");

    const auto captured = juce::ImageFileFormat::loadFrom (shot);
    ASSERT_TRUE (captured.isValid()) << "the capture of the wizard came back empty";
    EXPECT_GE (captured.getWidth(), 514);    // the content, with the dialog's own frame around it
    EXPECT_GE (captured.getHeight(), 491);

    simulator.kill();
    root.deleteRecursively();
}

/** Waits until a report file holds a text; false if it never came. */
bool reportSays (const juce::File& report, const juce::String& text, int waitMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + waitMs;

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        if (report.loadFileAsString().contains (text))
            return true;

        juce::Thread::sleep (50);
    }

    return report.loadFileAsString().contains (text);
}

/** Whether a window whose name matches is shown now. */
bool isShown (const juce::String& env, const juce::String& name)
{
    return windowIdIn (runTool ({ "env", env, "xdotool", "search", "--onlyvisible", "--name", name })).isNotEmpty();
}

// A slow simulated keyboard upgraded in automatic mode while the user closes the wizard
// during step 2 and during the write, presses F1 during the write and clicks "Firmware
// Upgrade" again: every block arrives once, in order, and the About box never holds the
// write up.
TEST (Simulator, NothingTheUserDoesDerailsAnUpgrade)
{
    OneSimulatorAtATime turn;

    for (const auto* tool : { "/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/import", "/usr/bin/openbox" })
        if (! juce::File (tool).existsAsFile())
            GTEST_SKIP() << "needs Xvfb, xdotool, ImageMagick and openbox";

    VirtualDisplay display;
    ASSERT_TRUE (display.running) << display.problem;
    const auto env = "DISPLAY=:" + juce::String (display.number);
    WindowManager windowManager (env);
    ASSERT_TRUE (windowManager.ready) << "openbox did not start";

    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vask-derail", {}, false);
    const auto files = root.getChildFile ("files");
    serveImageFor5S (files, 16384, 7, 1);

    FirmwareServerStandIn server (files);
    ASSERT_TRUE (server.isRunning());

    const auto report = root.getChildFile ("report.txt");
    const auto runtime = root.getChildFile ("runtime");
    runtime.createDirectory();

    Program simulator;
    ASSERT_TRUE (simulator.start ({ "env", env, "HOME=" + root.getFullPathName(),
                                    "XDG_CONFIG_HOME=" + root.getChildFile (".config").getFullPathName(),
                                    "XDG_CACHE_HOME=" + root.getChildFile (".cache").getFullPathName(),
                                    "XDG_RUNTIME_DIR=" + runtime.getFullPathName(),
                                    VASK_SIMULATOR_PATH, "--firmware-url", server.getBaseUrl(),
                                    "--report", report.getFullPathName(), "--automatic", "--reply-delay", "120" }, 0));

    const auto editor = findWindow (env, "Simulator");
    ASSERT_TRUE (editor.isNotEmpty()) << "the simulator's window never appeared; " << describeScreen (env, "derail-editor");
    juce::Thread::sleep (500);

    pressAt (env, editor, 112, 451);
    const auto warning = findWindow (env, "Firmware Upgrader about to start");
    ASSERT_TRUE (warning.isNotEmpty()) << describeScreen (env, "derail-warning");
    runTool ({ "env", env, "xdotool", "windowactivate", "--sync", warning });
    pressKey (env, "Return");

    const auto wizard = findWindow (env, "^Firmware Upgrade");
    ASSERT_TRUE (wizard.isNotEmpty()) << describeScreen (env, "derail-wizard");
    juce::Thread::sleep (500);
    pressAt (env, wizard, 62, 102);

    const auto closeWizard = [&]
    {
        runTool ({ "env", env, "xdotool", "windowactivate", "--sync", wizard });
        pressKey (env, "alt+F4");
        juce::Thread::sleep (500);
    };

    // Step 2 asks the keyboard into upgrade mode: a close now is refused.
    ASSERT_TRUE (reportSays (report, "entering upgrade mode", 3 * testing_time::generousWaitMs))
        << report.loadFileAsString() << "; " << describeScreen (env, "derail-step2");
    closeWizard();
    EXPECT_TRUE (isShown (env, "^Firmware Upgrade")) << "the wizard closed during step 2; " << describeScreen (env, "derail-closed2");

    // The write: a close is refused, F1 opens the About box, "Firmware Upgrade" in the
    // editor makes no second wizard.
    ASSERT_TRUE (reportSays (report, "writing", 3 * testing_time::generousWaitMs))
        << report.loadFileAsString() << "; " << describeScreen (env, "derail-write");
    closeWizard();
    EXPECT_TRUE (isShown (env, "^Firmware Upgrade")) << "the wizard closed during the write; " << describeScreen (env, "derail-closed-write");

    runTool ({ "env", env, "xdotool", "windowactivate", "--sync", wizard });
    pressKey (env, "F1");
    EXPECT_TRUE (findWindow (env, "Orvik Firmware Upgrader").isNotEmpty()) << describeScreen (env, "derail-about");

    pressAt (env, editor, 112, 451);
    juce::Thread::sleep (300);
    EXPECT_FALSE (isShown (env, "Firmware Upgrader about to start")) << "a second wizard was started; " << describeScreen (env, "derail-second");

    // The write completes with the About box still up.
    EXPECT_TRUE (reportSays (report, "upgraded 16384 bytes in 32 blocks, deviations: none", 6 * testing_time::generousWaitMs))
        << "the simulator reported: \"" << report.loadFileAsString() << "\"; " << describeScreen (env, "derail-result");
    EXPECT_TRUE (isShown (env, "Orvik Firmware Upgrader")) << "the About box was gone before the write ended; " << describeScreen (env, "derail-about-gone");

    EXPECT_TRUE (simulator.isRunning()) << report.loadFileAsString();

    simulator.kill();
    root.deleteRecursively();
}

namespace
{
    /** The simulator on a display with a window manager, its files in a folder of its own and
        the firmware server stand-in serving a 5S image; ended when the check ends. */
    struct SimulatorUnderTest
    {
        SimulatorUnderTest (const char* name, size_t imageSize, const juce::StringArray& options)
            : root (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, {}, false))
        {
            serveImageFor5S (root.getChildFile ("files"), imageSize, 5, 3);
            server = std::make_unique<FirmwareServerStandIn> (root.getChildFile ("files"));
            env = "DISPLAY=:" + juce::String (display.number);
            windowManager = std::make_unique<WindowManager> (env);
            root.getChildFile ("runtime").createDirectory();
            started = display.running && windowManager->ready && server->isRunning() && launch (server->getBaseUrl(), options);

            if (! display.running)              problem = display.problem;
            else if (! windowManager->ready)    problem = "the window manager did not come up";
            else if (! server->isRunning())     problem = "the firmware server stand-in did not start";
            else if (! started)                 problem = "the simulator could not be started";
        }

        /** Starts the simulator (again, after the last one has gone) with this server address. */
        bool launch (const juce::String& url, const juce::StringArray& options)
        {
            simulator.kill();
            juce::StringArray command { "env", env, "HOME=" + root.getFullPathName(),
                                        "XDG_CONFIG_HOME=" + root.getChildFile (".config").getFullPathName(),
                                        "XDG_CACHE_HOME=" + root.getChildFile (".cache").getFullPathName(),
                                        "XDG_RUNTIME_DIR=" + root.getChildFile ("runtime").getFullPathName(),
                                        VASK_SIMULATOR_PATH, "--firmware-url", url, "--report", report().getFullPathName() };
            command.addArray (options);
            return simulator.start (command, 0);
        }

        ~SimulatorUnderTest()
        {
            simulator.kill();
            windowManager = nullptr;
            server = nullptr;
            root.deleteRecursively();
        }

        juce::File report() const       { return root.getChildFile ("report.txt"); }

        /** The editor's window, once shown; "Firmware Upgrade", OK on the warning: the wizard's. */
        juce::String openWizard (const juce::String& what)
        {
            editor = findWindow (env, "Simulator");

            if (editor.isEmpty())
                return {};

            juce::Thread::sleep (500);
            pressAt (env, editor, 112, 451);
            const auto warning = findWindow (env, "Firmware Upgrader about to start");

            if (warning.isEmpty())
                return {};

            runTool ({ "env", env, "xdotool", "windowactivate", "--sync", warning });
            pressKey (env, "Return");
            const auto wizard = findWindow (env, "^Firmware Upgrade");
            juce::Thread::sleep (500);
            juce::ignoreUnused (what);
            return wizard;
        }

        VirtualDisplay display;
        juce::File root;
        juce::String env, editor;
        std::unique_ptr<FirmwareServerStandIn> server;
        std::unique_ptr<WindowManager> windowManager;
        Program simulator;
        bool started = false;
        juce::String problem;
    };

    /** The top of the window manager's stack, as a decimal window id. */
    juce::String topOfStack (const juce::String& env)
    {
        const auto stacking = runTool ({ "env", env, "xprop", "-root", "_NET_CLIENT_LIST_STACKING" });
        const auto last = stacking.fromLastOccurrenceOf (" ", false, false).trim();
        return last.startsWith ("0x") ? juce::String (last.substring (2).getHexValue64()) : juce::String();
    }
}

// Every way out of the program while the firmware is written (the editor window closed with
// Alt+F4, Escape in the editor, SIGTERM from the system) leaves the write whole: the user's are
// refused, the system's waits for the end of the run and then quits. The simulator keeps what
// it downloads in its own cache, never in the real program's.
TEST (Simulator, NoWayOfQuittingCutsAWriteShort)
{
    OneSimulatorAtATime turn;

    for (const auto* tool : { "/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/openbox" })
        if (! juce::File (tool).existsAsFile())
            GTEST_SKIP() << "needs Xvfb, xdotool and openbox";

    // The keyboard answers slowly enough that the write outlasts the clicks and keys below, which
    // take longer in the checked builds.
    const auto replyDelay = juce::String ((int) (400 * testing_time::slowdown));
    SimulatorUnderTest s ("vask-quit", 16384, { "--automatic", "--reply-delay", replyDelay });
    ASSERT_TRUE (s.started) << s.problem;
    const auto& env = s.env;

    const auto wizard = s.openWizard ("quit");
    ASSERT_TRUE (wizard.isNotEmpty()) << describeScreen (env, "quit-wizard");
    pressAt (env, wizard, 62, 102);
    ASSERT_TRUE (reportSays (s.report(), "writing", 3 * testing_time::generousWaitMs))
        << s.report().loadFileAsString() << "; " << describeScreen (env, "quit-write");

    // The editor's window closed by the window manager, then Escape in it: refused.
    runTool ({ "env", env, "xdotool", "windowactivate", "--sync", s.editor });
    pressKey (env, "alt+F4");
    juce::Thread::sleep (700);
    EXPECT_TRUE (s.simulator.isRunning()) << "Alt+F4 on the editor ended the program during the write";
    EXPECT_TRUE (findWindow (env, "^Firmware Upgrade").isNotEmpty()) << describeScreen (env, "quit-after-close");

    runTool ({ "env", env, "xdotool", "windowactivate", "--sync", s.editor });
    pressKey (env, "Escape");
    juce::Thread::sleep (700);
    EXPECT_TRUE (s.simulator.isRunning()) << "Escape in the editor ended the program during the write";

    // The system asks: the program waits for the write and the reset, then goes by itself.
    ASSERT_FALSE (s.report().loadFileAsString().contains ("upgraded")) << "the write ended before the system asked to quit";
    runTool ({ "pkill", "-TERM", "-f", s.report().getFullPathName() });
    EXPECT_TRUE (s.simulator.waitForProcessToFinish (6 * testing_time::generousWaitMs)) << "the program did not quit after the write";
    EXPECT_EQ (s.simulator.getExitCode(), 0u);
    EXPECT_TRUE (s.report().loadFileAsString().contains ("upgraded 16384 bytes in 32 blocks, deviations: none"))
        << "the simulator reported: \"" << s.report().loadFileAsString() << "\"";

    const auto cache = s.root.getChildFile (".cache/Orvik");
    EXPECT_TRUE (cache.getChildFile ("TonselSimulator/firmware/images/135").isDirectory()) << "the simulator kept nothing";
    EXPECT_FALSE (cache.getChildFile ("Tonsel").exists()) << "the simulator wrote into the real program's cache";
}

// While "Choose Your Orvik Device" is up, clicks on the wizard's buttons and on the editor
// leave it on top, with the focus.
TEST (Simulator, TheDeviceChooserStaysOnTopWhateverIsClicked)
{
    OneSimulatorAtATime turn;

    for (const auto* tool : { "/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/openbox", "/usr/bin/xprop" })
        if (! juce::File (tool).existsAsFile())
            GTEST_SKIP() << "needs Xvfb, xdotool, openbox and xprop";

    SimulatorUnderTest s ("vask-chooser", 2048, {});
    ASSERT_TRUE (s.started) << s.problem;
    const auto& env = s.env;

    const auto wizard = s.openWizard ("chooser");
    ASSERT_TRUE (wizard.isNotEmpty()) << describeScreen (env, "chooser-wizard");
    pressAt (env, wizard, 62, 102);
    const auto chooser = findWindow (env, "Choose Your Orvik Device");
    ASSERT_TRUE (chooser.isNotEmpty()) << describeScreen (env, "chooser-shown");
    juce::Thread::sleep (500);

    // The wizard's greyed buttons and its corner, and the editor beside it: all away from the
    // chooser, which sits in the middle of the wizard.
    const std::pair<juce::String, juce::Point<int>> clicks[] = {
        { wizard, { 62, 102 } },  { wizard, { 446, 102 } }, { wizard, { 20, 470 } },
        { s.editor, { 40, 300 } }, { s.editor, { 880, 60 } }, { wizard, { 158, 102 } }
    };

    const auto activeWindow = [&env] { return runTool ({ "env", env, "xdotool", "getactivewindow" }).trim(); };

    for (const auto& [window, at] : clicks)
    {
        pressAt (env, window, at.x, at.y);

        // The window manager and the program take their turns; a hidden chooser stays hidden.
        const auto end = juce::Time::getMillisecondCounterHiRes() + testing_time::generousWaitMs;
        juce::Thread::sleep (300);

        while (juce::Time::getMillisecondCounterHiRes() < end && (topOfStack (env) != chooser || activeWindow() != chooser))
            juce::Thread::sleep (100);

        EXPECT_EQ (topOfStack (env), chooser) << "after a click at " << at.toString() << "; " << describeScreen (env, "chooser-hidden");
        EXPECT_EQ (activeWindow(), chooser) << "after a click at " << at.toString();
    }
}

// The cable comes out in the middle of the write: the write's own failure in its box, a heading
// that says what to do; plugged back (F7, with the upgrader's window in front), the next run
// writes the keyboard whole.
TEST (Simulator, ACablePulledMidWriteThenPluggedBackWritesWhole)
{
    OneSimulatorAtATime turn;

    for (const auto* tool : { "/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/openbox" })
        if (! juce::File (tool).existsAsFile())
            GTEST_SKIP() << "needs Xvfb, xdotool and openbox";

    SimulatorUnderTest s ("vask-cable", 4096, { "--automatic", "--pull-cable-at-block", "2" });
    ASSERT_TRUE (s.started) << s.problem;
    const auto& env = s.env;

    const auto wizard = s.openWizard ("cable");
    ASSERT_TRUE (wizard.isNotEmpty()) << describeScreen (env, "cable");
    pressAt (env, wizard, 62, 102);

    const auto failed = findWindow (env, "^Firmware Upgrade Error$");
    ASSERT_TRUE (failed.isNotEmpty()) << s.report().loadFileAsString() << "; " << describeScreen (env, "cable-failed");
    EXPECT_TRUE (reportSays (s.report(), "heading: The firmware was not written whole. Check the keyboard's USB cable and power, "
                                         "then click \"Start\" to write it again.", testing_time::generousWaitMs))
        << s.report().loadFileAsString();
    runTool ({ "env", env, "xdotool", "windowactivate", "--sync", failed });
    pressKey (env, "Return");
    juce::Thread::sleep (500);

    runTool ({ "env", env, "xdotool", "windowactivate", "--sync", wizard });
    pressKey (env, "F7");
    juce::Thread::sleep (500);
    pressAt (env, wizard, 62, 102);
    ASSERT_TRUE (reportSays (s.report(), "upgraded 4096 bytes", 6 * testing_time::generousWaitMs))
        << s.report().loadFileAsString() << "; " << describeScreen (env, "cable-second");
    EXPECT_TRUE (reportSays (s.report(), "deviations: none", testing_time::generousWaitMs)) << s.report().loadFileAsString();
    EXPECT_TRUE (reportSays (s.report(), "heading: Your firmware has been upgraded! Version 1.05.", testing_time::generousWaitMs))
        << s.report().loadFileAsString();
}

// Without the server, the automatic run writes the image kept from an earlier download, and its
// heading says so, with the version and the day it was downloaded.
TEST (Simulator, OfflineTheKeptImageIsWrittenAndTheHeadingSaysSo)
{
    OneSimulatorAtATime turn;

    for (const auto* tool : { "/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/openbox" })
        if (! juce::File (tool).existsAsFile())
            GTEST_SKIP() << "needs Xvfb, xdotool and openbox";

    SimulatorUnderTest s ("vask-offline", 2048, { "--automatic" });
    ASSERT_TRUE (s.started) << s.problem;
    const auto& env = s.env;

    // Online first: the image is downloaded, written and kept.
    auto wizard = s.openWizard ("offline-first");
    ASSERT_TRUE (wizard.isNotEmpty()) << describeScreen (env, "offline-first");
    pressAt (env, wizard, 62, 102);
    ASSERT_TRUE (reportSays (s.report(), "upgraded 2048 bytes", 6 * testing_time::generousWaitMs))
        << s.report().loadFileAsString() << "; " << describeScreen (env, "offline-first-write");
    EXPECT_FALSE (s.report().loadFileAsString().contains ("writing the kept firmware"));

    // The server gone (its address refuses every connection): the kept image is written.
    s.report().deleteFile();
    ASSERT_TRUE (s.launch ("http://127.0.0.1:9/", { "--automatic" }));
    wizard = s.openWizard ("offline-second");
    ASSERT_TRUE (wizard.isNotEmpty()) << describeScreen (env, "offline-second");
    pressAt (env, wizard, 62, 102);
    ASSERT_TRUE (reportSays (s.report(), "upgraded 2048 bytes", 6 * testing_time::generousWaitMs))
        << s.report().loadFileAsString() << "; " << describeScreen (env, "offline-second-write");
    EXPECT_TRUE (s.report().loadFileAsString().contains (
        ": writing the kept firmware 1.05 of " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d")))
        << "the headings were: " << s.report().loadFileAsString();
}
