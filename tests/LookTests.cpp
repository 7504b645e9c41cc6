// The one look: every text of every window reads with a contrast of at least 4.5:1 against
// what it is drawn on, measured in the window as it is rendered.

#include <gtest/gtest.h>

#include "support/WindowsOnOwnDisplay.h"

#include <orvik_ui/orvik_ui.h>

#include "AboutComponent.h"
#include "support/Contrast.h"
#include "support/EditorFixture.h"
#include "support/TextFits.h"
#include "support/TestContext.h"

namespace
{
    /** A window's content with the window's background behind it, as it is shown. */
    struct OnBackground : public juce::Component
    {
        explicit OnBackground (juce::Component& content)
        {
            addAndMakeVisible (content);
            setSize (content.getWidth(), content.getHeight());
        }

        void paint (juce::Graphics& g) override   { g.fillAll (findColour (juce::ResizableWindow::backgroundColourId)); }
    };

    void pump (int ms = 20)     { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    class LookOfTheEditor : public EditorFixture
    {
    protected:
        void SetUp() override
        {
            EditorFixture::SetUp();
            orvik::Look::install();
        }
    };
}

TEST (Look, ItsPaletteReads)
{
    // What the palette puts together: text on its surfaces, a selection's text on it.
    const auto p = orvik::Look::palette();
    using C = juce::LookAndFeel_V4::ColourScheme::UIColour;
    const std::pair<C, C> pairs[] = { { C::defaultText, C::windowBackground }, { C::defaultText, C::widgetBackground },
                                      { C::menuText, C::menuBackground }, { C::highlightedText, C::highlightedFill } };

    for (const auto& [text, behind] : pairs)
        EXPECT_GE (contrastRatio (p.getUIColour (text), p.getUIColour (behind)), 4.5) << (int) text << " on " << (int) behind;

    EXPECT_NEAR (contrastRatio (juce::Colours::black, juce::Colours::white), 21.0, 0.01);
    EXPECT_NEAR (contrastRatio (juce::Colour (0xff777777), juce::Colours::white), 4.48, 0.01);
}

TEST_F (LookOfTheEditor, EveryTextOfTheEditorReads)
{
    makeEditor();
    EXPECT_TRUE (textsOfLowContrast (*editor).isEmpty()) << "first start: " << textsOfLowContrast (*editor).joinIntoString ("; ");

    if (auto* keys = editor->getPanel().findControl (31))
        keys->triggerClick();

    pump();
    ASSERT_NE (editor->findSelectedControl(), nullptr);
    EXPECT_TRUE (textsOfLowContrast (*editor).isEmpty()) << "a control chosen: " << textsOfLowContrast (*editor).joinIntoString ("; ");

    AboutComponent about;
    EXPECT_TRUE (textsOfLowContrast (about).isEmpty()) << "About: " << textsOfLowContrast (about).joinIntoString ("; ");
}

TEST (Look, EveryTextOfTheUpgraderItsBoxesAndChoosersReads)
{
    const TestContext context;
    orvik::WindowDialogs::install();
    orvik::Look::install();

    // The wizard, with its bar empty and filled beyond its percentage.
    {
        orvik::FirmwareUpgradeComponent wizard (135, true);
        OnBackground shown (wizard);

        for (const auto step : { -1, 2 })
        {
            wizard.updateProgress (step);
            wizard.setHeading ("The firmware was not written whole. Check the keyboard's USB cable and power, then click \"Start\" to write it again.");
            EXPECT_TRUE (textsOfLowContrast (shown).isEmpty()) << "wizard at step " << step << ": " << textsOfLowContrast (shown).joinIntoString ("; ");
        }
    }

    // The choosers: a device and a firmware version, each with its list.
    orvik::ListChoice devices;
    devices.entries = { "Tonvela 5S (HK III)", "Tonvela 3S (HK III)" };
    devices.shownIn = orvik::ListChoice::Chooser::device;
    orvik::DeviceSelectComponent deviceChooser (devices);
    OnBackground deviceShown (deviceChooser);
    EXPECT_TRUE (textsOfLowContrast (deviceShown).isEmpty()) << "device chooser: " << textsOfLowContrast (deviceShown).joinIntoString ("; ");

    // It says what the list is for.
    EXPECT_TRUE (deviceChooser.getPrompt().isVisible());
    EXPECT_TRUE (textsCutOff (deviceChooser).isEmpty()) << textsCutOff (deviceChooser).joinIntoString ("\n");

    orvik::ListChoice versions;
    versions.entries = { "Tonvela 5S (Harmek III) V1.05", "Tonvela 5S (Harmek III) V1.07" };
    versions.shownIn = orvik::ListChoice::Chooser::firmware;
    orvik::FirmwareSelectComponent versionChooser (versions);
    OnBackground versionShown (versionChooser);
    EXPECT_TRUE (textsOfLowContrast (versionShown).isEmpty()) << "version chooser: " << textsOfLowContrast (versionShown).joinIntoString ("; ");
    EXPECT_TRUE (textsCutOff (versionChooser).isEmpty()) << textsCutOff (versionChooser).joinIntoString ("\n");

    // The file chooser with a file chosen: its name, size and date on the selection.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vask-look", {}, false);
    folder.createDirectory();
    folder.getChildFile ("tonvela_5s_harmek_iii_v1.07.bin").replaceWithData ("0123456789", 10);
    folder.getChildFile ("older.bin").replaceWithData ("0123", 4);
    {
        const juce::WildcardFileFilter filter ("*.bin", "*", "*.bin");
        juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                            folder, &filter, nullptr);
        browser.setSize (600, 380);
        OnBackground fileShown (browser);

        juce::ListBox* list = nullptr;
        std::function<void (juce::Component&)> find = [&] (juce::Component& c)
        {
            if (auto* l = dynamic_cast<juce::ListBox*> (&c))
                list = l;

            for (auto* child : c.getChildren())
                find (*child);
        };
        find (browser);
        ASSERT_NE (list, nullptr);

        for (int i = 0; i < 200 && (list->getModel() == nullptr || list->getModel()->getNumRows() < 2); ++i)
            pump (10);

        ASSERT_EQ (list->getModel()->getNumRows(), 2);
        list->selectRow (1);
        pump();
        EXPECT_TRUE (textsOfLowContrast (fileShown).isEmpty()) << "file chooser: " << textsOfLowContrast (fileShown).joinIntoString ("; ");
    }
    folder.deleteRecursively();
}

// A box is a window of its own: shown on a display of the test's own.
TEST (Look, EveryBoxReadsWithItsSymbolInside)
{
    WindowsOnOwnDisplay display;

    if (display.skipReason.isNotEmpty())
        GTEST_SKIP() << display.skipReason;

    ASSERT_TRUE (display.problem.isEmpty()) << display.problem;
    orvik::WindowDialogs::install();

    // Boxes of every kind, with their buttons.
    for (const auto type : { juce::MessageBoxIconType::WarningIcon, juce::MessageBoxIconType::InfoIcon, juce::MessageBoxIconType::NoIcon })
    {
        juce::AlertWindow box ("Firmware Upgrade", "The firmware upgrade is under way. Quitting now could leave the keyboard unusable.", type);
        box.addButton ("OK", 1);
        box.addButton ("Cancel", 0);
        orvik::KeyboardUse::applyTo (box);
        box.setSize (420, 180);
        EXPECT_TRUE (textsOfLowContrast (box).isEmpty()) << "box " << (int) type << ": " << textsOfLowContrast (box).joinIntoString ("; ");

        // The message, drawn by the box itself, reads too; the symbol lies inside the box,
        // clear of its edges.
        const auto image = box.createComponentSnapshot (box.getLocalBounds());
        EXPECT_GE (contrastOfArea (image, { 90, 40, box.getWidth() - 100, 40 }), 4.5) << "box " << (int) type;
        const auto ground = box.findColour (juce::AlertWindow::backgroundColourId).getARGB();

        for (const auto& corner : { juce::Point<int> (4, 4), juce::Point<int> (40, 4), juce::Point<int> (4, 40) })
            EXPECT_EQ (image.getPixelAt (corner.x, corner.y).getARGB(), ground) << "box " << (int) type << " at " << corner.toString();
    }

}
