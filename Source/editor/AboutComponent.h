#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The About box: the application's name, version, copyright and a link to the maker. */
class AboutComponent : public juce::Component
{
public:
    AboutComponent();

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr const char* buildTag = "38";
    static constexpr const char* makerPage = "https://www.orvik.example/";


private:
    std::unique_ptr<juce::Label> titleLabel, copyrightLabel;
    std::unique_ptr<juce::HyperlinkButton> linkButton;
    std::unique_ptr<juce::Label> versionLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutComponent)
};
