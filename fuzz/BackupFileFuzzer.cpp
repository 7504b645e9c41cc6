// A backup file's bytes from anywhere, read as bringing a backup back reads them. Whatever they
// hold, the read either fails with a message and gives nothing, or gives maps and a product
// that save, read back and save again to the very same bytes. Everything stays in memory.

#include "FuzzSupport.h"
#include "KeyboardBackup.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    KeyboardBackup::Contents contents;
    contents.pid = -1;

    if (KeyboardBackup::read (juce::MemoryBlock (data, size), "The backup", contents).failed())
    {
        // A backup that cannot be read gives nothing.
        if (contents.pid != -1 || ! contents.maps.empty())
            __builtin_trap();

        return 0;
    }

    juce::MemoryBlock saved, savedAgain;

    if (KeyboardBackup::bytesOf (contents, saved).failed())
        __builtin_trap();

    KeyboardBackup::Contents reread;
    const auto again = KeyboardBackup::read (saved, "The saved backup", reread);

    if (again.failed())
    {
        // What the program writes must read.
        std::fprintf (stderr, "the saved backup does not read: %s\n", again.getErrorMessage().toRawUTF8());
        __builtin_trap();
    }

    if (KeyboardBackup::bytesOf (reread, savedAgain).failed() || saved != savedAgain || reread.pid != contents.pid)
    {
        // And it must give the same maps back.
        std::fprintf (stderr, "saved:\n%s\nsaved after reading it:\n%s\n",
                      saved.toString().toRawUTF8(), savedAgain.toString().toRawUTF8());
        __builtin_trap();
    }

    return 0;
}
