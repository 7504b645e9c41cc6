/*
 * Lays out the panel as three pictures with buttons placed over them, and keeps each button's
 * identifier, bounds and label together in one list. The constructor fills that list, binds the
 * buttons to the current map and then sets the size, which runs the layout. Later lookups find a
 * control in the list by its identifier. Reported activity and the changed controls are held
 * separately, by identifier, and drawn on top of the children. A 30 Hz timer runs only while some
 * glow is still fading.
 */
#include "MixerSection.h"
#include "Panel.h"
#include "AttributeBoxes.h"
#include "BinaryData.h"

namespace
{
    juce::Image load (const char* data, int size)
    {
        // The cache hands back an already decoded picture for the same data while it still holds
        // one.
        return juce::ImageCache::getFromMemory (data, size);
    }

    juce::Rectangle<int> boundsOf (const Panel::Control& c)
    {
        return { c.x, c.y, c.width, c.height };
    }

    /** Where the picture has a control, from its row. */
    juce::Rectangle<int> placeOf (int id)
    {
        // An identifier without a row gives an empty rectangle, so its control is laid out with no
        // area.
        const auto* row = Controls::row (id);
        return row != nullptr ? juce::Rectangle<int> (row->place.x, row->place.y, row->place.width, row->place.height)
                              : juce::Rectangle<int>();
    }

    /** The first control on the panel of a kind, drawn by a picture of its own or not. */
    int controlOnThePanel (int kind, bool drawnByPicture)
    {
        // The first match in table order wins. Rows with a label are passed over, so a named
        // button of the same kind is not taken for Mon. Without a match the result is 0.
        for (const auto& row : Controls::table())
            if (row.onPanel && row.kind == kind && row.drawnByPicture == drawnByPicture && juce::String (row.label).isEmpty())
                return row.id;

        return 0;
    }

    // The controls placed without a name under them: the keys, Mon (over the Mon button's
    // picture), the jog wheel (over its picture) and the fader.
    int keysId()    { return controlOnThePanel (CtKind::piano, true); }
    int monId()     { return controlOnThePanel (CtKind::button, true); }
    int jogId()     { return controlOnThePanel (CtKind::jogWheel, true); }
    int faderId()   { return controlOnThePanel (CtKind::fader, false); }

    std::unique_ptr<juce::Label> makeLabel (const char* text)
    {
        // Only "Flip" is looked up in the translations; the other names appear exactly as their
        // spec spells them.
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
    std::vector<std::unique_ptr<juce::Label>> addLabels (juce::Component& parent, const std::vector<Panel::Control>& specs)
    {
        std::vector<std::unique_ptr<juce::Label>> labels;

        for (const auto& s : specs)
        {
            labels.push_back (makeLabel (s.label));
            parent.addAndMakeVisible (*labels.back());
        }

        return labels;
    }

    // Centres a 40 by 13 label under a control, overlapping its bottom edge by one pixel. A
    // control at x 100, y 50, 30 wide and 20 high gives x = 100 + 15 - 20 = 95 and y = 70 - 1 =
    // 69.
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

    // The reference returned by add points into this vector and is lost if a push_back outgrows
    // the reserve, so each loop below finishes with it before the next add.
    controls.reserve (40);

    // Children are added in this order so that each transparent control lies above its picture.
    const auto& pedalSpecs = Panel::pedals();
    const auto& buttonSpecs = Panel::buttons();
    const auto& keySpecs = Panel::keyButtons();
    // The labels become children here but get their owner only later, when label i is moved into
    // the entry of spec i. The move changes the owner, not the label's place among the children.
    auto rowLabels = addLabels (*this, buttonSpecs);

    keyboardPicture = std::make_unique<juce::ImageComponent> ("new imgcomp");
    keyboardPicture->setImage (kbd3);
    addAndMakeVisible (*keyboardPicture);

    add (keysId(), nullptr, placeOf (keysId()), "new button", false);

    auto pedalLabels = addLabels (*this, pedalSpecs);

    for (size_t i = 0; i < std::size (pedalSpecs); ++i)
    {
        auto& p = add (pedalSpecs[i].id, nullptr, boundsOf (pedalSpecs[i]), "new button", false);
        p.label = std::move (pedalLabels[i]);
    }

    for (size_t i = 0; i < std::size (buttonSpecs); ++i)
    {
        auto& p = add (buttonSpecs[i].id, nullptr, boundsOf (buttonSpecs[i]), buttonSpecs[i].disabled ? juce::String() : juce::String ("button"),
                       buttonSpecs[i].disabled);
        p.label = std::move (rowLabels[i]);
    }

    jogPicture = std::make_unique<juce::ImageComponent> ("imgcomp");
    jogPicture->setImage (knoNor);
    addAndMakeVisible (*jogPicture);

    buttonPicture = std::make_unique<juce::ImageComponent> ("imgcomp");
    buttonPicture->setImage (monNor);
    addAndMakeVisible (*buttonPicture);

    for (const auto id : { monId(), jogId(), faderId() })
        add (id, nullptr, placeOf (id), "new button", false);

    // These labels are added late because, if they were added with the other names, they would
    // rank below the keyboard picture.
    auto keyLabels = addLabels (*this, keySpecs);

    for (size_t i = 0; i < std::size (keySpecs); ++i)
    {
        auto& p = add (keySpecs[i].id, nullptr, boundsOf (keySpecs[i]), {}, true);
        p.label = std::move (keyLabels[i]);
    }

    setButtonTypes();
    // This must stay last: setting the size calls resized, which uses the three picture components
    // and the filled list.
    setSize (600, 400);
}

MixerSection::~MixerSection() = default;

// Makes one button, registers this section as its listener and appends it to the list. The bounds
// are only stored here; resized applies them.
MixerSection::Placed& MixerSection::add (int id, const char*, juce::Rectangle<int> bounds, const juce::String& name, bool disabled)
{
    Placed p;
    p.control = std::make_unique<MappableButton> (name, workspace);
    p.id = id;
    p.bounds = bounds;
    p.control->setButtonText ({});
    p.control->addListener (this);

    if (disabled)
    {
        // A disabled control lets the mouse through, so a click on it reaches whatever lies
        // beneath.
        p.control->setInterceptsMouseClicks (false, false);
        p.control->setEnabled (false);
    }

    // The parent keeps a plain pointer to the button. Moving the entry into the list is fine
    // afterwards, since the button itself stays where it is on the heap.
    addAndMakeVisible (*p.control);
    controls.push_back (std::move (p));
    return controls.back();
}

void MixerSection::bindControl (Placed& p, CtKind kind, bool transparent)
{
    p.control->setType (kind);

    // An identifier that the current map does not have is passed over, and setMapping is not
    // called for it.
    if (auto node = workspace.getCurrentMap().getControlById (p.id); node.isValid())
        p.control->setMapping (node);

    if (transparent)
        p.control->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);

    p.control->setColour (juce::TextButton::buttonOnColourId, juce::Colour (selectedColour));
}

void MixerSection::setButtonTypes()
{
    for (auto& p : controls)
    {
        // Those drawn by the picture itself (the keys, Mon, the jog wheel) stay transparent.
        switch (p.id)
        {
            // These three get the selected colour only; no kind is set and no mapping is bound.
            case 41: case 42: case 43:
                p.control->setColour (juce::TextButton::buttonOnColourId, juce::Colour (selectedColour));
                break;
            default:
                bindControl (p, AttributeBoxes::kindOnThePanel (p.id), Controls::row (p.id) != nullptr && Controls::row (p.id)->drawnByPicture);
                break;
        }
    }
}

void MixerSection::resized()
{
    keyboardPicture->setBounds (placeOf (keysId()));
    jogPicture->setBounds (placeOf (jogId()));
    buttonPicture->setBounds (placeOf (monId()));

    // The stored bounds are applied again on every layout, labels included. This puts the labels
    // back to their starting places, so the shifts made by keepLabelsApart do not add up from one
    // layout to the next.
    for (auto& p : controls)
    {
        p.control->setBounds (p.bounds);

        if (p.label != nullptr)
            p.label->setBounds (labelBoundsFor (p.bounds));
    }

    keepLabelsApart();
}

void MixerSection::keepLabelsApart()
{
    // A name wider than its 40 pixels gets the room it needs, so it is never drawn narrower; two
    // names of one row that would come closer than a few pixels move apart, the left one first
    // (as far as its text still reaches the middle of its control). The keys' "<Oct" and "ave>"
    // are one word on the picture and stay as they are.
    constexpr float gap = 3.0f;
    std::vector<Placed*> named;

    for (auto& p : controls)
        if (p.label != nullptr && Controls::row (p.id) != nullptr)
            named.push_back (&p);

    const auto textWidth = [] (const Placed& p) { return p.label->getFont().getStringWidthFloat (p.label->getText()); };

    for (auto* p : named)
    {
        // A text 50.2 pixels wide gives 51 + 4 = 55, while one of 30 stays at the minimum of 40.
        // The label grows around its centre, so the name stays centred under its control.
        const auto width = juce::jmax (40, (int) std::ceil (textWidth (*p)) + 4);
        p->label->setBounds (p->label->getBounds().withSizeKeepingCentre (width, p->label->getHeight()));
    }

    // Sorting by row and then from left to right makes neighbours in a row adjacent in the list,
    // which the pairwise pass below depends on.
    std::sort (named.begin(), named.end(), [] (const Placed* a, const Placed* b)
    {
        return a->label->getY() != b->label->getY() ? a->label->getY() < b->label->getY() : a->label->getX() < b->label->getX();
    });

    for (size_t i = 0; i + 1 < named.size(); ++i)
    {
        auto& left = *named[i];
        auto& right = *named[i + 1];

        if (left.label->getY() != right.label->getY())
            continue;

        // The texts are measured, not the labels, whose boxes may overlap without harm. With a
        // left text 44 wide centred at 100 and a right one 40 wide centred at 140, the ends are
        // 122 and 120, so the overlap is 122 + 3 - 120 = 5.
        const auto leftText = textWidth (left), rightText = textWidth (right);
        const auto leftEnd = (float) left.label->getBounds().getCentreX() + leftText / 2.0f;
        const auto rightStart = (float) right.label->getBounds().getCentreX() - rightText / 2.0f;
        const auto overlap = leftEnd + gap - rightStart;

        if (overlap <= 0.0f)
            continue;

        // The left name may move only until its text ends at the middle of its control. In the
        // example above it has 22 pixels of room and takes all 5. With only 2 pixels of room it
        // would move 2, and the right name would move the remaining 3.
        const auto leftRoom = juce::jmax (0.0f, leftEnd - (float) left.bounds.getCentreX());
        const auto leftMove = (int) std::ceil (juce::jmin (overlap, leftRoom));
        const auto rightMove = (int) std::ceil (juce::jmax (0.0f, overlap - (float) leftMove));
        left.label->setTopLeftPosition (left.label->getX() - leftMove, left.label->getY());
        right.label->setTopLeftPosition (right.label->getX() + rightMove, right.label->getY());
    }
}

// The list keeps ownership of the returned button. Entries are added only during construction, so
// the pointer stays good as long as this section lives.
MappableButton* MixerSection::findControl (int id) const
{
    for (auto& p : controls)
        if (p.id == id)
            return p.control.get();

    return nullptr;
}

juce::String MixerSection::getLabelText (int id) const
{
    for (auto& p : controls)
        if (p.id == id && p.label != nullptr)
            return p.label->getText();

    return {};
}

//==============================================================================
void MixerSection::showActivity (int id)
{
    if (findControl (id) == nullptr)
        return;

    // A repeated report overwrites the time, so the glow starts again at full strength.
    activity[id] = juce::Time::getMillisecondCounterHiRes();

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
    // The strength falls linearly with age: 225 ms after the report it is 1 - 225 / 450 = 0.5. The
    // limits hold it at 0 once the time is over.
    return (float) juce::jlimit (0.0, 1.0, 1.0 - age / activityMs);
}

void MixerSection::timerCallback()
{
    // erase returns the entry after the removed one, so the loop advances by itself in that case
    // and must not step again.
    for (auto it = activity.begin(); it != activity.end();)
        it = activityOf (it->first) <= 0.0f ? activity.erase (it) : std::next (it);

    if (activity.empty())
        stopTimer();

    // This repaint is needed even when the timer has just stopped, because it clears the last glow
    // from the screen.
    repaint();
}

void MixerSection::showChanged (const juce::Array<int>& ids)
{
    // The comparison includes the order, so the same identifiers in another order count as a
    // change.
    if (ids == changed)
        return;

    changed = ids;

    // Every control is visited, so one that has left the list loses its tooltip.
    for (auto& p : controls)
        p.control->setTooltip (changed.contains (p.id) ? "Changed from the factory map of this mode" : juce::String());

    repaint();
}

// The marks are drawn by the parent after its children, so the buttons cannot cover them and they
// may reach past a button's edges.
void MixerSection::paintOverChildren (juce::Graphics& g)
{
    for (const auto id : changed)
        if (auto* control = findControl (id); control != nullptr && control->isVisible())
        {
            const auto corner = control->getBounds().toFloat();
            // For a control whose right edge is 100 and top is 50, the dot is centred at (98, 52)
            // and sticks out one pixel on both sides.
            const auto dot = juce::Rectangle<float> (6.0f, 6.0f).withCentre ({ corner.getRight() - 2.0f, corner.getY() + 2.0f });
            g.setColour (juce::Colour (0xff1e88e5));
            g.fillEllipse (dot);
            g.setColour (juce::Colours::white);
            g.drawEllipse (dot, 1.0f);
        }

    for (const auto& [id, when] : activity)
    {
        juce::ignoreUnused (when);
        const auto strength = activityOf (id);
        auto* control = findControl (id);

        if (strength <= 0.0f || control == nullptr)
            continue;

        // The fill and the outline fade together: at strength 0.5 their opacities are 0.225 and
        // 0.5.
        const auto area = control->getBounds().toFloat().expanded (3.0f);
        g.setColour (juce::Colour (0xffffa020).withAlpha (0.45f * strength));
        g.fillRoundedRectangle (area, 5.0f);
        g.setColour (juce::Colour (0xffff8000).withAlpha (strength));
        g.drawRoundedRectangle (area, 5.0f, 2.0f);
    }
}
