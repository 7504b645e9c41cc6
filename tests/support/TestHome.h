#pragma once

#include <juce_core/juce_core.h>
#include <cstdlib>

/** Points HOME and XDG_CONFIG_HOME at a fresh temporary folder for as long as it lives. */
class TestHome
{
public:
    TestHome()
    {
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    }

    ~TestHome()                             { folder.deleteRecursively(); }

    juce::File getFolder() const            { return folder; }

    juce::File settingsFile() const
    {
        return folder.getChildFile (".config/Orvik/Tonsel/Tonsel.conf");
    }

private:
    juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("vask-home", {}, false) };
};
