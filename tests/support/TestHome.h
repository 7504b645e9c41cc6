#pragma once

#include <juce_core/juce_core.h>
#include <cstdlib>

/** Points HOME, XDG_CONFIG_HOME and TMPDIR at a fresh temporary folder for as long as it
    lives: tests run as several processes at once, and a temporary file one of them makes
    (a downloaded image, say) must never be taken for another's. */
class TestHome
{
public:
    TestHome()
    {
        folder.createDirectory();
        folder.getChildFile ("tmp").createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        setenv ("TMPDIR", folder.getChildFile ("tmp").getFullPathName().toRawUTF8(), 1);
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
