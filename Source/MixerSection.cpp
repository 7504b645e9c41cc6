/*
 * Builds the picture of the keyboard from fixed tables, with a button over each physical control,
 * and flashes a control when it is used. Each table row gives an id, a caption and a rectangle;
 * the constructor turns the rows into buttons and labels, binds them to the current map and lays
 * them out. Ids link everything afterwards: lookups, names and activity all search by them.
 * Activity is a map from id to time that a timer drains and that is painted over the children, so
 * the stacking order of the children matters only for the mouse and the pictures.
 */
#include "MixerSection.h"
#include "AttributeBoxes.h"
#include "BinaryData.h"

namespace
{
    juce::Image load (const char* data, int size)
    {
        return juce::ImageCache::getFromMemory (data, size);
    }

    // One row per control, in the section's own coordinates. A disabled one is still shown with
    // its caption but takes no clicks.
    struct Spec
    {
        int id;
        const char* label;
        juce::Rectangle<int> bounds;
        bool disabled;
    };

    const Spec pedalSpecs[] = {
        { 32, "Sus", { 704, 240, 30, 28 }, false },
        { 33, "Expr", { 818, 240, 30, 28 }, false },
        { 34, "Pitch", { 147, 222, 19, 49 }, false },
        { 35, "Mod", { 212, 222, 19, 49 }, false },
    };

    // Ids 17, 18 and 21 are missing here because the constructor places them separately, without
    // captions. An id must stay unique across all the tables, since lookups stop at the first
    // match.
    const Spec buttonSpecs[] = {
        { 1, "Flip", { 146, 54, 25, 25 }, false },  { 2, "R", { 177, 54, 25, 25 }, false },
        { 3, "W", { 208, 54, 25, 25 }, false },     { 4, "<<", { 146, 92, 25, 25 }, false },
        { 5, ">>", { 177, 92, 25, 25 }, false },    { 6, "Loop", { 208, 92, 25, 25 }, false },
        { 7, "Stop", { 146, 130, 25, 25 }, false }, { 8, "Play", { 177, 130, 25, 25 }, false },
        { 9, "Rec", { 208, 130, 25, 25 }, false },  { 10, "1<", { 36, 135, 25, 25 }, true },
        { 11, "REC", { 67, 135, 25, 25 }, false },  { 12, ">1", { 36, 173, 25, 25 }, true },
        { 13, "SOLO", { 67, 173, 25, 25 }, false }, { 14, "<<8", { 36, 214, 25, 25 }, true },
        { 15, "MUTE", { 67, 214, 25, 25 }, false }, { 16, "8>>", { 36, 252, 25, 25 }, true },
        { 19, "Prog", { 208, 17, 25, 25 }, false }, { 20, "Jog", { 146, 17, 25, 25 }, false },
        { 23, "Master", { 67, 252, 25, 25 }, true },
    };

    const Spec keySpecs[] = {
        { 41, "Tran", { 146, 179, 25, 25 }, true },
        { 42, "<Oct", { 178, 179, 25, 25 }, true },
        { 43, "ave>", { 207, 179, 25, 25 }, true },
    };

    // Shared by the picture and by control 31 above it, so the two can't drift apart.
    const juce::Rectangle<int> keyboardBounds { 257, 59, 675, 174 };
    const juce::Rectangle<int> control17Bounds { 64, 51, 76, 37 };
    // Spans y 13 to 52 and so overlaps control 17, which starts at 51, by one row. Control 18 is
    // added later and gets the mouse there.
    const juce::Rectangle<int> jogBounds { 64, 13, 76, 39 };
    const juce::Rectangle<int> faderBounds { 108, 102, 18, 175 };

    std::unique_ptr<juce::Label> makeLabel (const char* text)
    {
        // Only "Flip" goes through translation; the other captions are shown as they stand in the
        // tables.
        auto label = std::make_unique<juce::Label> (juce::String(), juce::String (text) == "Flip" ? TRANS ("Flip") : juce::String (text));
        label->setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
        label->setJustificationType (juce::Justification::centred);
        label->setEditable (false, false, false);
        label->setColour (juce::Label::textColourId, juce::Colours::black);
        label->setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
        // A name wider than the control ("Master") is drawn narrower, never cut.
        label->setMinimumHorizontalScale (0.5f);
        return label;
    }

    /** A label for each spec, made visible on the parent in the specs' order. */
    template <size_t N>
    std::vector<std::unique_ptr<juce::Label>> addLabels (juce::Component& parent, const Spec (&specs)[N])
    {
        // The labels keep the index of their specs, which the constructor relies on when it moves
        // each into its control. The parent only refers to them, so the caller must keep them
        // alive.
        std::vector<std::unique_ptr<juce::Label>> labels;

        for (const auto& s : specs)
        {
            labels.push_back (makeLabel (s.label));
            parent.addAndMakeVisible (*labels.back());
        }

        return labels;
    }

    // A strip 40 wide, centred under the control and overlapping it by one pixel. For "Flip" at
    // 146, 54 with size 25 by 25 that gives x 138 and y 78.
    juce::Rectangle<int> labelBoundsFor (juce::Rectangle<int> c)
    {
        return { c.getX() + c.getWidth() / 2 - 20, c.getBottom() - 1, 40, 13 };
    }
}

MixerSection::MixerSection (Zelmo& w) : workspace (w)
{
    kbd3 = load (BinaryData::kbd3_png, BinaryData::kbd3_pngSize);
    knoNor = load (BinaryData::knoNor_png, BinaryData::knoNor_pngSize);
    monNor = load (BinaryData::monNor_png, BinaryData::monNor_pngSize);

    // add() returns references into this vector. The thirty controls added below fit in the
    // reserved space, so nothing is moved while they are being built.
    controls.reserve (40);

    // Children are added in this order so that each transparent control lies above its picture.
    auto rowLabels = addLabels (*this, buttonSpecs);

    keyboardPicture = std::make_unique<juce::ImageComponent> ("new imgcomp");
    keyboardPicture->setImage (kbd3);
    addAndMakeVisible (*keyboardPicture);

    // Added after the picture, so it lies above it and receives the mouse over the keys.
    add (31, nullptr, keyboardBounds, "new button", false);

    auto pedalLabels = addLabels (*this, pedalSpecs);

    for (size_t i = 0; i < std::size (pedalSpecs); ++i)
    {
        auto& p = add (pedalSpecs[i].id, nullptr, pedalSpecs[i].bounds, "new button", false);
        p.label = std::move (pedalLabels[i]);
    }

    for (size_t i = 0; i < std::size (buttonSpecs); ++i)
    {
        auto& p = add (buttonSpecs[i].id, nullptr, buttonSpecs[i].bounds, buttonSpecs[i].disabled ? juce::String() : juce::String ("button"),
                       buttonSpecs[i].disabled);
        // The label now belongs to the control's entry; rowLabels keeps an empty pointer at that
        // index.
        p.label = std::move (rowLabels[i]);
    }

    jogPicture = std::make_unique<juce::ImageComponent> ("imgcomp");
    jogPicture->setImage (knoNor);
    addAndMakeVisible (*jogPicture);

    buttonPicture = std::make_unique<juce::ImageComponent> ("imgcomp");
    buttonPicture->setImage (monNor);
    addAndMakeVisible (*buttonPicture);

    // These two must come after the jog and button pictures, which would otherwise cover them and
    // take their clicks.
    add (17, nullptr, control17Bounds, "new button", false);
    add (18, nullptr, jogBounds, "new button", false);
    add (21, nullptr, faderBounds, "new button", false);

    auto keyLabels = addLabels (*this, keySpecs);

    for (size_t i = 0; i < std::size (keySpecs); ++i)
    {
        auto& p = add (keySpecs[i].id, nullptr, keySpecs[i].bounds, {}, true);
        p.label = std::move (keyLabels[i]);
    }

    setButtonTypes();
    // Comes last because a change of size calls resized(), which uses all three pictures without
    // checking them.
    setSize (600, 400);
}

MixerSection::~MixerSection() = default;

MixerSection::Placed& MixerSection::add (int id, const char*, juce::Rectangle<int> bounds, const juce::String& name, bool disabled)
{
    Placed p;
    p.control = std::make_unique<MappableButton> (name, workspace);
    p.id = id;
    p.bounds = bounds;
    // Captions are separate labels below the control, so the button itself carries no text.
    p.control->setButtonText ({});
    p.control->addListener (this);

    if (disabled)
    {
        // Clicks pass through to whatever lies behind, instead of being swallowed by a control
        // that can't react.
        p.control->setInterceptsMouseClicks (false, false);
        p.control->setEnabled (false);
    }

    addAndMakeVisible (*p.control);
    // Only the entry moves. The button stays at its address on the heap, so the parent's pointer
    // to it remains valid.
    controls.push_back (std::move (p));
    return controls.back();
}

void MixerSection::bindControl (Placed& p, CtKind kind, bool transparent)
{
    p.control->setType (kind);

    // When the current map has no node for this id, setMapping() is not called and the control
    // keeps the mapping it had.
    if (auto node = workspace.getCurrentMap().getControlById (p.id); node.isValid())
        p.control->setMapping (node);

    if (transparent)
        p.control->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);

    // The colour's alpha is 0x70, about 44 percent, so the picture still shows through a selected
    // control.
    p.control->setColour (juce::TextButton::buttonOnColourId, juce::Colour (selectedColour));
}

// Overwrites the state of existing controls and adds none, so it can be repeated after the current
// map changes.
void MixerSection::setButtonTypes()
{
    for (auto& p : controls)
    {
        // Those drawn by the picture itself (the keys, Mon, the jog wheel) stay transparent.
        switch (p.id)
        {
            // These three get only the selection colour: no kind is set and no mapping is looked
            // up for them.
            case 41: case 42: case 43:
                p.control->setColour (juce::TextButton::buttonOnColourId, juce::Colour (selectedColour));
                break;
            default:
                bindControl (p, AttributeBoxes::kindOnThePanel (p.id), p.id == 31 || p.id == 17 || p.id == 18);
                break;
        }
    }
}

void MixerSection::resized()
{
    keyboardPicture->setBounds (keyboardBounds);
    jogPicture->setBounds (jogBounds);
    buttonPicture->setBounds (control17Bounds);

    // Positions are fixed and don't scale with the section's size. Controls 17, 18, 21 and 31 have
    // no label, hence the check.
    for (auto& p : controls)
    {
        p.control->setBounds (p.bounds);

        if (p.label != nullptr)
            p.label->setBounds (labelBoundsFor (p.bounds));
    }
}

// The section keeps ownership of the result. An id in no table, such as 22, gives null.
MappableButton* MixerSection::findControl (int id) const
{
    for (auto& p : controls)
        if (p.id == id)
            return p.control.get();

    return nullptr;
}

// Returns the text as displayed, so "Flip" may come back translated, whereas panelEntryOf() gives
// the table's own spelling.
juce::String MixerSection::getLabelText (int id) const
{
    for (auto& p : controls)
        if (p.id == id && p.label != nullptr)
            return p.label->getText();

    return {};
}

MixerSection::PanelEntry MixerSection::panelEntryOf (int id)
{
    for (const auto& spec : pedalSpecs)     if (spec.id == id) return { spec.label, spec.disabled };
    for (const auto& spec : buttonSpecs)    if (spec.id == id) return { spec.label, spec.disabled };
    for (const auto& spec : keySpecs)       if (spec.id == id) return { spec.label, spec.disabled };
    return {};
}

juce::String MixerSection::controlName (int id)
{
    const std::pair<int, const char*> named[] = { { 17, "Mon" }, { 18, "Jog wheel" }, { 21, "Fader" }, { 31, "Keys" },
                                                  { 32, "Sustain pedal" }, { 33, "Expression pedal" },
                                                  { 34, "Pitch wheel" }, { 35, "Modulation wheel" } };

    // Full names win over captions: 32 gives "Sustain pedal", not "Sus". Id 7 has no full name and
    // falls back to "Stop", and 22 has neither and becomes "Control 22".
    for (const auto& [namedId, text] : named)
        if (namedId == id)
            return text;

    if (const auto entry = panelEntryOf (id); entry.label.isNotEmpty())
        return entry.label;

    return "Control " + juce::String (id);
}

//==============================================================================
void MixerSection::showActivity (int id)
{
    if (findControl (id) == nullptr)
        return;

    // A repeated use overwrites the time, so the highlight returns to full strength instead of
    // stacking.
    activity[id] = juce::Time::getMillisecondCounterHiRes();

    // The timer runs only while something is fading; timerCallback() stops it again.
    if (! isTimerRunning())
        startTimerHz (30);

    repaint();
}

float MixerSection::activityOf (int id) const
{
    const auto found = activity.find (id);

    if (found == activity.end())
        return 0.0f;

    const auto age = juce::Time::getMillisecondCounterHiRes() - found->second;
    // Falls in a straight line from 1 at the moment of use to 0 at activityMs: after a quarter of
    // that time it is 0.75. The limits hold it at 0 afterwards.
    return (float) juce::jlimit (0.0, 1.0, 1.0 - age / activityMs);
}

void MixerSection::timerCallback()
{
    for (auto it = activity.begin(); it != activity.end();)
        it = activityOf (it->first) <= 0.0f ? activity.erase (it) : std::next (it);

    if (activity.empty())
        stopTimer();

    // Also needed on the last tick, to wipe the final faint highlight after the timer has stopped.
    repaint();
}

// Drawn over the children because the buttons and pictures would hide a highlight painted beneath
// them.
void MixerSection::paintOverChildren (juce::Graphics& g)
{
    for (const auto& [id, when] : activity)
    {
        juce::ignoreUnused (when);
        const auto strength = activityOf (id);
        auto* control = findControl (id);

        // An entry can run out between two ticks and still be in the map when a repaint comes.
        if (strength <= 0.0f || control == nullptr)
            continue;

        const auto area = control->getBounds().toFloat().expanded (3.0f);
        // The fill stays weaker than the outline so that the control remains readable: at strength
        // 0.5 their alphas are 0.225 and 0.5.
        g.setColour (juce::Colour (0xffffa020).withAlpha (0.45f * strength));
        g.fillRoundedRectangle (area, 5.0f);
        g.setColour (juce::Colour (0xffff8000).withAlpha (strength));
        g.drawRoundedRectangle (area, 5.0f, 2.0f);
    }
}
