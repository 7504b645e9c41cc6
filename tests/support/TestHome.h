#pragma once

#include <juce_core/juce_core.h>
#include <cstdlib>

#if JUCE_WINDOWS
 #include <process.h>
#else
 #include <unistd.h>
#endif

/** Points HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DATA_HOME and TMPDIR at a fresh temporary folder for as long as it
    lives: tests run as several processes at once, and a temporary file one of them makes
    (a downloaded image, say) must never be taken for another's. */
class TestHome
{
public:
    TestHome()
    {
        folder.createDirectory();
        folder.getChildFile ("tmp").createDirectory();
       #if JUCE_WINDOWS
        // The user's application-data folders as the environment names them (%APPDATA%,
        // %LOCALAPPDATA%), and the temporary folder the framework asks the system for (%TMP%).
        set ("USERPROFILE", folder);
        set ("APPDATA", folder.getChildFile ("AppData/Roaming"));
        set ("LOCALAPPDATA", folder.getChildFile ("AppData/Local"));
        set ("TMP", folder.getChildFile ("tmp"));
        set ("TEMP", folder.getChildFile ("tmp"));
       #else
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CACHE_HOME", folder.getChildFile (".cache").getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_DATA_HOME", folder.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
        setenv ("TMPDIR", folder.getChildFile ("tmp").getFullPathName().toRawUTF8(), 1);
       #endif
    }

    ~TestHome()                             { folder.deleteRecursively(); }

    juce::File getFolder() const            { return folder; }

    juce::File settingsFile() const
    {
        return folder.getChildFile (settingsPathInHome());
    }

    /** Where the settings file lies inside the user's home, as this system places it. */
    static juce::String settingsPathInHome()
    {
       #if JUCE_WINDOWS
        return "AppData\\Roaming\\Orvik\\Tonsel\\Tonsel.conf";
       #else
        return ".config/Orvik/Tonsel/Tonsel.conf";
       #endif
    }

private:
   #if JUCE_WINDOWS
    static void set (const char* name, const juce::File& value)
    {
        _wputenv_s (juce::String (name).toWideCharPointer(), value.getFullPathName().toWideCharPointer());
    }
   #endif

    // Named by the process, not by looking for a free name: processes that start at the same
    // moment would otherwise both find the same name free and share the folder.
    juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("vask-home-" + juce::String ((int) getpid()) + "-"
                                           + juce::String::toHexString (juce::Random::getSystemRandom().nextInt())) };
};
