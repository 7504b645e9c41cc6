#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace orvik
{

juce::Result FirmwareImage::checkSize (juce::int64 size, const juce::String& name)
{
    if (size >= (juce::int64) minFirmwareSize && size < (juce::int64) maxFirmwareSize)
        return juce::Result::ok();

    return juce::Result::fail (name + " is " + juce::String (size) + (size == 1 ? " byte" : " bytes")
                               + "; a firmware image is " + juce::String ((int) minFirmwareSize) + " bytes up to 2 MiB ("
                               + juce::String ((juce::int64) maxFirmwareSize - 1) + " bytes).");
}

juce::Result FirmwareImage::read (const juce::File& file, juce::MemoryBlock& bytes)
{
    bytes.reset();
    const auto path = file.getFullPathName();

   #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    const auto fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
    {
        if (errno == ENOENT || errno == ENOTDIR)
            return juce::Result::fail ("There is no firmware file " + path.quoted() + ".");

        return juce::Result::fail (path.quoted() + " could not be read: " + juce::String (std::strerror (errno)) + ".");
    }

    struct Closer { int fd; ~Closer() { ::close (fd); } } closer { fd };
    struct stat info {};

    if (fstat (fd, &info) != 0)
        return juce::Result::fail (path.quoted() + " could not be read: " + juce::String (std::strerror (errno)) + ".");

    if (! S_ISREG (info.st_mode))
    {
        const auto what = S_ISDIR (info.st_mode) ? "a folder"
                        : S_ISFIFO (info.st_mode) ? "a named pipe"
                        : (S_ISCHR (info.st_mode) || S_ISBLK (info.st_mode)) ? "a device"
                        : "not a regular file";
        return juce::Result::fail (path.quoted() + " is not a firmware file: it is " + juce::String (what) + ".");
    }

    const auto size = (juce::int64) info.st_size;
    const auto fits = checkSize (size, path.quoted());

    if (fits.failed())
        return fits;

    // A file that grows while it is read is read no further than the size it was checked at.
    bytes.setSize ((size_t) size);
    size_t got = 0;

    while (got < (size_t) size)
    {
        const auto n = ::read (fd, static_cast<char*> (bytes.getData()) + got, (size_t) size - got);

        if (n < 0 && errno == EINTR)
            continue;

        if (n <= 0)
            return juce::Result::fail (path.quoted() + " could not be read"
                                       + (n < 0 ? ": " + juce::String (std::strerror (errno)) : juce::String (": it ended early")) + ".");

        got += (size_t) n;
    }

    return juce::Result::ok();
   #else
    if (! file.existsAsFile())
        return juce::Result::fail ("There is no firmware file " + path.quoted() + ".");

    const auto fits = checkSize (file.getSize(), path.quoted());

    if (fits.failed())
        return fits;

    if (! file.loadFileAsData (bytes))
        return juce::Result::fail (path.quoted() + " could not be read.");

    return checkSize ((juce::int64) bytes.getSize(), path.quoted());
   #endif
}

} // namespace orvik
