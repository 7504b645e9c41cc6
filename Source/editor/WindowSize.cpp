/*
 * Turns a chosen percent into the framework's global scale factor and back. The desktop's factor
 * and the percent in force live in the program context; applyAtStart records the first, and apply
 * multiplies from it, so it has to run before apply or drawnAt. Keys and the menu both go through
 * step, which moves along the settings' list of sizes.
 */
#include "WindowSize.h"

namespace
{
    /** The framework's scale the desktop's own gives, found at the start (before any size):
        the program context's. */
    float& desktopFactor()      { return ProgramContext::current().window.desktopFactor; }

    /** The size the program is drawn at now, chosen or the desktop's (100): the program context's. */
    int& appliedPercent()       { return ProgramContext::current().window.appliedPercent; }

    // 0 and a percent outside the list both count as 100.
    int effective (int percent)     { return SettingsStore::isWindowSize (percent) ? percent : 100; }
}

int WindowSize::step (int current, int direction)
{
    const auto& sizes = SettingsStore::windowSizes;
    const auto now = effective (current);

    if (direction > 0)
    {
        // Relies on the sizes being listed in ascending order: the first one above now is the
        // nearest.
        for (const auto size : sizes)
            if (size > now)
                return size;
    }
    else
    {
        for (auto i = std::size (sizes); i-- > 0;)
            if (sizes[i] < now)
                return sizes[i];
    }

    // At an end the caller's own value comes back, not now: 0 stays 0 rather than becoming 100.
    // The menu compares with current to grey the entry.
    return current;
}

std::optional<int> WindowSize::forKey (const juce::KeyPress& key, int current)
{
    const auto mods = key.getModifiers();

    // AltGr arrives as Ctrl with Alt on Windows, so characters typed with it are left alone.
    if (! mods.isCommandDown() || mods.isAltDown())
        return {};

    const auto code = key.getKeyCode();

    // This 0 is an answer, the desktop's size; an empty optional means the key is not for sizes.
    if (code == '0' || code == juce::KeyPress::numberPad0)
        return 0;

    if (code == '=' || code == '+' || code == juce::KeyPress::numberPadAdd)
        return step (current, 1);

    // The numeric pad's minus arrives as the hyphen's symbol.
    if (code == '-' || code == 0xad || code == juce::KeyPress::numberPadSubtract)
        return step (current, -1);

    return {};
}

juce::PopupMenu WindowSize::menu (int current, std::function<void (int)> choose)
{
    juce::PopupMenu sizes;
    sizes.addItem ("Larger\tCtrl+=", step (current, 1) != current, false, [choose, current] { choose (step (current, 1)); });
    sizes.addItem ("Smaller\tCtrl+-", step (current, -1) != current, false, [choose, current] { choose (step (current, -1)); });
    sizes.addSeparator();
    sizes.addItem ("The Desktop's\tCtrl+0", true, current == 0, [choose] { choose (0); });

    for (const auto size : SettingsStore::windowSizes)
        sizes.addItem (juce::String (size) + " %", true, current == size, [choose, size] { choose (size); });

    return sizes;
}

int WindowSize::drawnAt()
{
    // With a desktop factor of 1.5 and 150 applied, the scale is 2.25 and this gives 150, so 0 is
    // returned. Were the scale lowered to 1.8 to fit, it would give 120, which is returned.
    const auto drawn = juce::roundToInt (100.0f * juce::Desktop::getInstance().getGlobalScaleFactor() / desktopFactor());
    return drawn < appliedPercent() ? drawn : 0;
}

juce::String WindowSize::describe (int percent, int drawnPercent)
{
    auto text = percent == 0 ? juce::String ("Window size: the desktop's.")
                             : "Window size: " + juce::String (percent) + " % of the desktop's.";

    if (drawnPercent > 0)
        text << " Drawn at " << drawnPercent << " % so that the window fits the screen.";

    return text;
}

void WindowSize::applyAtStart (int percent)
{
    // Read before apply changes it: later sizes multiply this factor, not the scale in force, so
    // they do not compound.
    desktopFactor() = juce::Desktop::getInstance().getGlobalScaleFactor();
    apply (percent);
}

void WindowSize::apply (int percent)
{
    appliedPercent() = effective (percent);
    juce::Desktop::getInstance().setGlobalScaleFactor (desktopFactor() * (float) appliedPercent() / 100.0f);
}

juce::String WindowSize::choose (juce::Component& inWindow, Zelmo& workspace, int percent)
{
    workspace.setWindowSize (percent);

    if (auto* window = dynamic_cast<Window*> (inWindow.getTopLevelComponent()))
        window->showAtChosenSize();

    // Asked last, because drawnAt reads the scale in force once the window has been shown at its
    // new size.
    return describe (workspace.windowSize(), drawnAt());
}
