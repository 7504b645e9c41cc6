// Draws the editor's embedded pictures: the five keyboard models, the jog wheel, the button
// art and the two word marks; and the program's icon for the desktop at the usual sizes. Run
// it once after changing it; its output is committed under resources/art (embedded by the
// build) and resources/icons (installed).
//
//     build/vask_artgen resources/art resources/icons

#include <juce_graphics/juce_graphics.h>
#include <juce_events/juce_events.h>
#include <orvik_core/orvik_core.h>

#include <cstdio>

namespace
{
    bool save (const juce::Image& image, const juce::File& file)
    {
        // The stream opens an existing file at its end, so without the deletion the new picture
        // would be appended to the old one.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        return out.openedOk() && png.writeImageToStream (image, out);
    }

    /** A keyboard body with a control strip on top and a row of keys below. */
    juce::Image keyboard (int numKeys, const juce::String& model)
    {
        // The image starts cleared, so the corners outside the rounded body stay transparent.
        juce::Image image (juce::Image::ARGB, 675, 174, true);
        juce::Graphics g (image);

        const juce::Rectangle<float> body (1.0f, 1.0f, 673.0f, 172.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3d42), 0, 0, juce::Colour (0xff1f2124), 0, 174, false));
        g.fillRoundedRectangle (body, 10.0f);
        g.setColour (juce::Colour (0xff5a5f66));
        g.drawRoundedRectangle (body, 10.0f, 2.0f);

        // the control strip: model name and a row of small pads
        g.setColour (juce::Colour (0xffd8dde3));
        g.setFont (juce::Font (15.0f, juce::Font::bold));
        g.drawText ("TONVELA " + model, 16, 10, 200, 20, juce::Justification::centredLeft);

        // The pads start every 32 pixels and are 24 wide, so they run from x 400 to 648 with gaps
        // of 8, clear of the model name, whose box ends at 216.
        for (int i = 0; i < 8; ++i)
        {
            g.setColour (juce::Colour (0xff54595f));
            g.fillRoundedRectangle ((float) (400 + i * 32), 12.0f, 24.0f, 16.0f, 3.0f);
        }

        // white keys fill the width; black keys follow the octave pattern
        const auto whiteFlags = std::array<bool, 12> { true, false, true, false, true, true, false, true, false, true, false, true };
        // The white keys are counted before anything is drawn, because their number decides the
        // key width. Key 0 is white in the pattern, so one key is enough to keep the divisor above
        // zero.
        int numWhite = 0;

        for (int k = 0; k < numKeys; ++k)
            numWhite += whiteFlags[(size_t) (k % 12)] ? 1 : 0;

        const float left = 12.0f, right = 663.0f, top = 44.0f, bottom = 164.0f;
        // For example, 25 keys are two octaves of 7 white keys plus one more: 15 share the 651
        // pixels, 43.4 each.
        const auto whiteWidth = (right - left) / (float) numWhite;

        int w = 0;

        for (int k = 0; k < numKeys; ++k)
        {
            if (! whiteFlags[(size_t) (k % 12)])
                continue;

            // w moves on only for white keys, so the black ones leave no hole in the row.
            const auto x = left + whiteWidth * (float) w++;
            g.setColour (juce::Colour (0xfff4f4f0));
            // Half a pixel is taken off each side, which leaves a line of the body showing between
            // neighbours.
            g.fillRect (x + 0.5f, top, whiteWidth - 1.0f, bottom - top);
            g.setColour (juce::Colour (0xff8a8a86));
            g.drawRect (x + 0.5f, top, whiteWidth - 1.0f, bottom - top, 0.8f);
        }

        // Black keys need a second pass after all the white ones, since they overlap the white key
        // on either side. Here w counts the white keys already passed.
        w = 0;

        for (int k = 0; k < numKeys; ++k)
        {
            if (whiteFlags[(size_t) (k % 12)])
            {
                ++w;
                continue;
            }

            // Starting 0.3 of a white key before the boundary and being 0.6 wide centres the black
            // key on it. With keys 43.4 wide, key 1 has w = 1: the boundary is at 55.4 and the key
            // runs from 42.38 to 68.42.
            const auto x = left + whiteWidth * (float) w - whiteWidth * 0.3f;
            g.setColour (juce::Colour (0xff111214));
            g.fillRoundedRectangle (x, top, whiteWidth * 0.6f, (bottom - top) * 0.62f, 1.5f);
        }

        return image;
    }

    juce::Image jogWheel()
    {
        juce::Image image (juce::Image::ARGB, 76, 39, true);
        juce::Graphics g (image);
        // The knob is centred at 38, 19 with a radius of 18, which the tick marks below depend on.
        const juce::Rectangle<float> knob (20.0f, 1.0f, 36.0f, 36.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6b7078), 38, 2, juce::Colour (0xff202226), 38, 38, false));
        g.fillEllipse (knob);
        g.setColour (juce::Colour (0xff9aa0a8));
        g.drawEllipse (knob, 1.5f);

        for (int i = 0; i < 12; ++i)
        {
            // The twelve ticks stand 30 degrees apart, from radius 13 to 17, just inside the rim.
            // As y grows downwards, i = 3 is the tick at the bottom.
            const auto angle = juce::MathConstants<float>::twoPi * (float) i / 12.0f;
            const auto c = knob.getCentre();
            g.drawLine (c.x + std::cos (angle) * 13.0f, c.y + std::sin (angle) * 13.0f,
                        c.x + std::cos (angle) * 17.0f, c.y + std::sin (angle) * 17.0f, 1.0f);
        }

        g.setColour (juce::Colour (0xffe0e4e8));
        g.fillEllipse (knob.getCentreX() - 3.0f, knob.getY() + 6.0f, 6.0f, 6.0f);
        return image;
    }

    juce::Image buttonArt()
    {
        juce::Image image (juce::Image::ARGB, 76, 38, true);
        juce::Graphics g (image);
        const juce::Rectangle<float> pad (4.0f, 4.0f, 68.0f, 30.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5d636b), 0, 4, juce::Colour (0xff2c2f34), 0, 34, false));
        g.fillRoundedRectangle (pad, 6.0f);
        g.setColour (juce::Colour (0xff8d949c));
        g.drawRoundedRectangle (pad, 6.0f, 1.5f);
        g.setColour (juce::Colour (0xffcfd4d9));
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        g.drawText ("MON", pad, juce::Justification::centred);
        return image;
    }

    juce::Image wordMark (int width, int height, const juce::String& text, const juce::String& tag, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.setColour (colour);
        // The text is smaller when a tag shares the line: a height of 37 with a tag gives a font
        // of 20.72, a height of 51 without one gives 36.72.
        auto font = juce::Font ((float) height * (tag.isNotEmpty() ? 0.56f : 0.72f), juce::Font::bold);
        g.setFont (font);
        auto area = image.getBounds().toFloat().reduced (2.0f, 1.0f);
        const auto textWidth = font.getStringWidthFloat (text);
        // Taking the text's part off the left leaves area holding just the rest, so the tag
        // follows the text directly. The 4 extra pixels keep the two apart, and a text wider than
        // the picture leaves the tag no room.
        g.drawText (text, area.removeFromLeft (juce::jmin (area.getWidth(), textWidth + 4.0f)), juce::Justification::centredLeft);

        if (tag.isNotEmpty())
        {
            g.setColour (colour.withAlpha (0.75f));
            g.setFont (juce::Font ((float) height * 0.34f, juce::Font::plain));
            g.drawText (tag, area, juce::Justification::centredLeft);
        }

        return image;
    }
}

/** The program's icon: a small keyboard with a knob and a lit pad, readable at 16 pixels. */
static juce::Image appIcon (int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const auto s = (float) size;

    // Positions and sizes are fractions of the icon's side, so the drawing keeps its proportions
    // from 16 to 256 pixels.
    const juce::Rectangle<float> body (s * 0.03f, s * 0.14f, s * 0.94f, s * 0.72f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3d42), 0, body.getY(), juce::Colour (0xff1f2124), 0, body.getBottom(), false));
    g.fillRoundedRectangle (body, s * 0.1f);

    // the control strip: a knob and a lit pad
    g.setColour (juce::Colour (0xffd8dde3));
    g.fillEllipse (body.getX() + s * 0.08f, body.getY() + s * 0.06f, s * 0.17f, s * 0.17f);
    g.setColour (juce::Colour (0xffff9f1c));
    g.fillRoundedRectangle (body.getRight() - s * 0.27f, body.getY() + s * 0.08f, s * 0.17f, s * 0.13f, s * 0.03f);

    // seven white keys and five black ones
    const juce::Rectangle<float> keys (body.getX() + s * 0.07f, body.getY() + s * 0.3f, body.getWidth() - s * 0.14f, body.getHeight() - s * 0.36f);
    // The gap never drops below one pixel, or the keys would merge in small icons. At size 16 a
    // key takes 1.83 pixels, of which 0.83 is painted; at 256 the gap is 4.
    const auto white = keys.getWidth() / 7.0f, gap = juce::jmax (1.0f, s / 64.0f);

    for (int i = 0; i < 7; ++i)
    {
        g.setColour (juce::Colour (0xfff5f5f0));
        g.fillRect (keys.getX() + (float) i * white + gap * 0.5f, keys.getY(), white - gap, keys.getHeight());
    }

    // Black key i straddles the left edge of white key i. Number 3 is left out because no black
    // key lies between the third and fourth white keys of an octave starting at C.
    for (const int i : { 1, 2, 4, 5, 6 })
    {
        g.setColour (juce::Colour (0xff111214));
        g.fillRect (keys.getX() + (float) i * white - white * 0.3f, keys.getY(), white * 0.6f, keys.getHeight() * 0.6f);
    }

    return image;
}

// Draws all the pictures in memory before writing them. The first file that cannot be written ends
// the run with exit code 1, leaving those already written in place.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI init;
    // A relative argument is resolved against the working directory, while an absolute path is
    // taken as it is.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "resources/art");
    folder.createDirectory();

    // One picture for each keyboard model, then the panel's and the window's art.
    std::vector<std::pair<juce::String, juce::Image>> pictures;

    // File names, key counts and labels come from the shared model table, so a model added there
    // gets its picture without a change here.
    for (const auto& model : orvik::KeyboardModels::all())
        pictures.emplace_back (model.pictureFile(), keyboard (model.keys, model.shortName));

    pictures.insert (pictures.end(), {
        { "knoNor.png", jogWheel() },
        { "monNor.png", buttonArt() },
        { "prod.png", wordMark (207, 37, "TONVELA S", "Harmek III", juce::Colour (0xff1d4e89)) },
        { "OrvikLogo.png", wordMark (175, 51, "ORVIK", {}, juce::Colour (0xffc0392b)) },
    });

    for (const auto& [name, image] : pictures)
    {
        if (! save (image, folder.getChildFile (name)))
        {
            std::fprintf (stderr, "could not write %s\n", name.toRawUTF8());
            return 1;
        }
    }

    std::printf ("pictures written to %s\n", folder.getFullPathName().toRawUTF8());

    // Icons are drawn only when a second folder is given; with one argument or none the run ends
    // after the pictures.
    if (argc > 2)
    {
        const auto icons = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);

        for (const int size : { 16, 32, 48, 64, 128, 256 })
        {
            const auto dimensions = juce::String (size) + "x" + juce::String (size);
            const auto file = icons.getChildFile ("hicolor/" + dimensions + "/apps/com.orvik.Tonsel.png");
            // Each size has a folder of its own, such as hicolor/16x16/apps, which must exist
            // before save opens the file, as save creates no folders.
            file.getParentDirectory().createDirectory();

            if (! save (appIcon (size), file))
            {
                std::fprintf (stderr, "could not write %s\n", file.getFullPathName().toRawUTF8());
                return 1;
            }
        }

        std::printf ("icons written to %s\n", icons.getFullPathName().toRawUTF8());
    }

    return 0;
}
