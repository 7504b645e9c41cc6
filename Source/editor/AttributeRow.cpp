/*
 * Builds, places and fills four combo boxes with captions, held in two arrays indexed by
 * AttributeBoxes::Which. A choice in a box goes out through onChoice as the box and the item's
 * index; refilling by show or showNothing sends no notification, so it does not come back as a
 * choice. The row still owns the boxes and captions after addTo has made them children of the
 * parent.
 */
#include "AttributeRow.h"

namespace
{
    constexpr AttributeBoxes::Which order[] = { AttributeBoxes::typeBox, AttributeBoxes::channelBox,
                                                AttributeBoxes::valueBox, AttributeBoxes::optionBox };

    /** The boxes' widths and the space between them, left to right. */
    constexpr int widths[] = { 110, 110, 200, 110 };
    constexpr int gap = 30;
}

AttributeRow::AttributeRow()
{
    const char* const firstCaptions[] = { "Msg Type", "Channel", "Message", "Clockwise" };

    for (const auto which : order)
    {
        auto box = std::make_unique<MapComboBox>();
        // Capturing the box by reference works because moving the unique_ptr below leaves the box
        // at the same address. An index of -1, meaning no item is selected, is not passed on.
        box->onChange = [this, which, &b = *box]
        {
            if (const auto item = b.getSelectedItemIndex(); item >= 0 && onChoice != nullptr)
                onChoice (which, item);
        };
        boxes[(size_t) which] = std::move (box);

        auto label = std::make_unique<juce::Label>();
        label->setText (firstCaptions[(size_t) which], juce::dontSendNotification);
        label->setColour (juce::Label::textColourId, juce::Colours::black);
        label->setJustificationType (juce::Justification::centred);
        captions[(size_t) which] = std::move (label);
    }
}

void AttributeRow::addTo (juce::Component& parent)
{
    for (const auto which : order)
    {
        parent.addAndMakeVisible (*captions[(size_t) which]);
        parent.addAndMakeVisible (*boxes[(size_t) which]);
    }
}

void AttributeRow::layOut (int x, int y)
{
    for (const auto which : order)
    {
        const auto width = widths[(size_t) which];
        boxes[(size_t) which]->setBounds (x, y, width, 22);
        // The caption starts 20 above its box and is 22 high, so the two overlap by 2.
        captions[(size_t) which]->setBounds (x, y - 20, width, 22);
        x += width + gap;
    }
}

void AttributeRow::show (const AttributeBoxes::Description& description)
{
    for (const auto which : order)
        captions[(size_t) which]->setText (description[(size_t) which].caption, juce::dontSendNotification);

    // In the order the editor has always filled them: the channel first.
    for (const auto which : { AttributeBoxes::channelBox, AttributeBoxes::typeBox, AttributeBoxes::valueBox, AttributeBoxes::optionBox })
        show (which, description[(size_t) which]);
}

void AttributeRow::show (AttributeBoxes::Which which, const AttributeBoxes::Box& description)
{
    auto& b = box (which);
    b.clear (juce::dontSendNotification);
    b.get_values() = description.values;

    // Item ids start at 1 since a ComboBox keeps 0 for no selection; item i must match values[i],
    // which getMappedValue reads by index.
    for (int i = 0; i < description.items.size(); ++i)
        b.addItem (description.items[i], i + 1);

    b.setEnabled (description.enabled);
    b.setTooltip (description.tooltip);
    b.setSelectedItemIndex (description.selected, juce::dontSendNotification);
}

void AttributeRow::showNothing (const juce::String& tooltip)
{
    for (auto& b : boxes)
    {
        b->clear (juce::dontSendNotification);
        b->setEnabled (false);
        b->setTooltip (tooltip);
    }
}
