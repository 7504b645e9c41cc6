#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#elif JUCE_WINDOWS
 #include <io.h>
#endif

namespace orvik
{

juce::String systemErrorText (int error)
{
    juce::String text (std::strerror (error));
    return text.substring (0, 1).toLowerCase() + text.substring (1);
}

namespace
{
   #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    /** "a folder", "a named pipe", "a device" or "not a regular file", for a file that is not one. */
    juce::String kindOfNonRegular (mode_t mode)
    {
        if (S_ISDIR (mode))                       return "a folder";
        if (S_ISFIFO (mode))                      return "a named pipe";
        if (S_ISCHR (mode) || S_ISBLK (mode))     return "a device";
        if (S_ISSOCK (mode))                      return "a socket";
        return "not a regular file";
    }

    struct Descriptor
    {
        int fd = -1;
        ~Descriptor()       { if (fd >= 0) ::close (fd); }
    };

    bool writeAll (int fd, const void* data, size_t size)
    {
        size_t done = 0;

        while (done < size)
        {
            const auto n = ::write (fd, static_cast<const char*> (data) + done, size - done);

            if (n < 0 && errno == EINTR)
                continue;

            if (n <= 0)
                return false;

            done += (size_t) n;
        }

        return true;
    }

    bool readAll (int fd, void* data, size_t size, int& error)
    {
        size_t got = 0;
        error = 0;

        while (got < size)
        {
            const auto n = ::read (fd, static_cast<char*> (data) + got, size - got);

            if (n < 0 && errno == EINTR)
                continue;

            if (n <= 0)
            {
                error = n < 0 ? errno : 0;
                return false;
            }

            got += (size_t) n;
        }

        return true;
    }

    /** Whether the file at path holds exactly these bytes. */
    bool holdsExactly (const juce::String& path, const void* data, size_t size)
    {
        Descriptor in { ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) };
        struct stat info {};

        if (in.fd < 0 || fstat (in.fd, &info) != 0 || ! S_ISREG (info.st_mode) || (size_t) info.st_size != size)
            return false;

        juce::HeapBlock<char> back (size + 1);
        int error = 0;
        return readAll (in.fd, back.get(), size, error) && (size == 0 || std::memcmp (back.get(), data, size) == 0);
    }

    /** Rewrites a file where it is, for a folder in which no copy can be made beside it: the
        space for the whole content is taken first (so a full disk refuses before a byte of the
        old content is touched), then the content is written over it and the rest cut off. */
    template <typename Fail>
    juce::Result writeInPlace (const juce::String& path, const void* data, size_t size, Fail& fail)
    {
        Descriptor out { ::open (path.toRawUTF8(), O_WRONLY | O_CLOEXEC | O_NONBLOCK) };

        if (out.fd < 0)
            return fail (systemErrorText (errno));

       #if JUCE_LINUX
        if (size > 0)
            if (const auto taken = ::posix_fallocate (out.fd, 0, (off_t) size); taken != 0 && taken != EOPNOTSUPP && taken != EINVAL)
                return fail (systemErrorText (taken));
       #endif

        if (! writeAll (out.fd, data, size) || ftruncate (out.fd, (off_t) size) != 0 || fsync (out.fd) != 0)
            return fail (systemErrorText (errno != 0 ? errno : EIO));

        return holdsExactly (path, data, size) ? juce::Result::ok()
                                               : fail ("what was written could not be read back as it was written");
    }

    /** The file a path finally names: symbolic links followed (a dangling one to the file it
        would create), up to the system's usual depth. */
    bool resolveLinks (juce::String& path, int& error)
    {
        for (int depth = 0; depth < 40; ++depth)
        {
            struct stat info {};

            if (lstat (path.toRawUTF8(), &info) != 0)
            {
                error = errno;
                return error == ENOENT;
            }

            if (! S_ISLNK (info.st_mode))
                return true;

            char target[4096];
            const auto n = ::readlink (path.toRawUTF8(), target, sizeof (target) - 1);

            if (n < 0)
            {
                error = errno;
                return false;
            }

            target[n] = 0;
            const auto text = juce::String::fromUTF8 (target, (int) n);
            path = juce::File::isAbsolutePath (text) ? text
                                                      : juce::File (path).getParentDirectory().getChildFile (text).getFullPathName();
        }

        error = ELOOP;
        return false;
    }
   #endif
}

juce::String SafeFile::sizeText (size_t bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return juce::String ((juce::int64) (bytes / (1024 * 1024))) + " MiB";

    if (bytes >= 1024 && bytes % 1024 == 0)
        return juce::String ((juce::int64) (bytes / 1024)) + " KiB";

    return juce::String ((juce::int64) bytes) + (bytes == 1 ? " byte" : " bytes");
}

juce::Result SafeFile::writeToDescriptor (int fd, const void* data, size_t size, const juce::String& name)
{
   #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    if (! writeAll (fd, data, size))
        return juce::Result::fail (name + " could not be written: " + systemErrorText (errno != 0 ? errno : EIO) + ".");

    return juce::Result::ok();
   #elif JUCE_WINDOWS
    // The C runtime's descriptor, in whatever mode the program gave it, written whole.
    for (auto* bytes = static_cast<const char*> (data); size > 0;)
    {
        const auto written = ::_write (fd, bytes, (unsigned int) juce::jmin (size, (size_t) 1 << 30));

        if (written <= 0)
            return juce::Result::fail (name + " could not be written: " + systemErrorText (errno != 0 ? errno : EIO) + ".");

        bytes += written;
        size -= (size_t) written;
    }

    return juce::Result::ok();
   #else
    juce::ignoreUnused (fd, data, size);
    return juce::Result::fail (name + " could not be written.");
   #endif
}

juce::Result SafeFile::write (const juce::File& file, const void* data, size_t size, Folders folders)
{
    if (file == juce::File())
        return juce::Result::fail ("No file was named to write.");

    const auto named = file.getFullPathName();
    auto fail = [&named] (const juce::String& why) { return juce::Result::fail (named.quoted() + " could not be written: " + why + "."); };

   #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    // The standard streams by name are written where they point, as a redirection does: a
    // file opened for appending is appended to, never replaced.
    for (const auto& [prefix, fixed] : { std::pair { "/dev/stdout", 1 }, std::pair { "/dev/stderr", 2 } })
        if (named == prefix)
            return writeToDescriptor (fixed, data, size, named.quoted());

    for (const auto* prefix : { "/dev/fd/", "/proc/self/fd/" })
        if (named.startsWith (prefix) && named.fromFirstOccurrenceOf (prefix, false, false).containsOnly ("0123456789")
            && named.length() > (int) std::strlen (prefix))
            return writeToDescriptor (named.fromFirstOccurrenceOf (prefix, false, false).getIntValue(), data, size, named.quoted());

    auto path = named;
    int error = 0;

    if (! resolveLinks (path, error))
        return fail (systemErrorText (error));

    struct stat existing {};
    const auto exists = lstat (path.toRawUTF8(), &existing) == 0;

    if (exists && ! S_ISREG (existing.st_mode))
        return juce::Result::fail (named.quoted() + " was not written: it is " + kindOfNonRegular (existing.st_mode)
                                   + ", not a regular file.");

    // A file the user may not write is not replaced behind its back, as the shell would not.
    if (exists && ::access (path.toRawUTF8(), W_OK) != 0)
        return fail (errno == EACCES || errno == EPERM ? juce::String ("it is read-only") : systemErrorText (errno));

    const juce::File target (path);
    const auto folder = target.getParentDirectory();

    if (folders == Folders::mustExist && ! folder.isDirectory())
        return fail ("its folder " + folder.getFullPathName().quoted() + " does not exist");

    if (! folder.createDirectory())
        return fail ("its folder " + folder.getFullPathName().quoted() + " could not be made");

    // The new content goes beside the file first, under a short name (a file's name may be as
    // long as the system allows), with the file's permissions from the start, so that it is
    // never readable by more people than the file itself.
    auto tempTemplate = (folder.getFullPathName() + "/.tonsel-XXXXXX").toStdString();
    Descriptor created { ::mkstemp (tempTemplate.data()) };

    if (created.fd < 0)
    {
        const auto why = errno;

        // A folder that may not be written, with a file in it that may: written in place.
        if (exists && (why == EACCES || why == EPERM || why == EROFS))
            return writeInPlace (path, data, size, fail);

        return fail (systemErrorText (why));
    }

    const auto tempPath = juce::String::fromUTF8 (tempTemplate.c_str());
    struct RemoveUnlessKept
    {
        juce::String path;
        bool kept = false;
        ~RemoveUnlessKept()     { if (! kept) ::unlink (path.toRawUTF8()); }
    } temp { tempPath };

    {
        auto& out = created;
        const auto mask = ::umask (0);
        ::umask (mask);

        if (fchmod (out.fd, exists ? (existing.st_mode & 07777) : (0666 & ~mask)) != 0)
            return fail (systemErrorText (errno));

        if (exists)
        {
            if (fchmod (out.fd, existing.st_mode & 07777) != 0)
                return fail (systemErrorText (errno));

            // Best effort: only root may give a file to someone else.
            if (geteuid() == 0 && fchown (out.fd, existing.st_uid, existing.st_gid) != 0)
                errno = 0;
        }

        if (! writeAll (out.fd, data, size) || fsync (out.fd) != 0)
            return fail (systemErrorText (errno != 0 ? errno : EIO));
    }

    if (! holdsExactly (tempPath, data, size))
        return fail ("what was written could not be read back as it was written");

    // A file with other names is rewritten where it is, so that every name keeps it; the
    // copy beside it showed that the content fits on the disk.
    if (exists && existing.st_nlink > 1)
    {
        ::unlink (tempPath.toRawUTF8());
        temp.kept = true;
        Descriptor out { ::open (path.toRawUTF8(), O_WRONLY | O_CLOEXEC | O_NONBLOCK) };

        if (out.fd < 0)
            return fail (systemErrorText (errno));

        if (! writeAll (out.fd, data, size) || ftruncate (out.fd, (off_t) size) != 0 || fsync (out.fd) != 0)
            return fail (systemErrorText (errno != 0 ? errno : EIO));

        return holdsExactly (path, data, size) ? juce::Result::ok()
                                               : fail ("what was written could not be read back as it was written");
    }

    if (::rename (tempPath.toRawUTF8(), path.toRawUTF8()) != 0)
        return fail (systemErrorText (errno));

    temp.kept = true;
    return juce::Result::ok();
   #else
    if (file.isDirectory())
        return juce::Result::fail (named.quoted() + " was not written: it is a folder, not a regular file.");

    if (! file.getParentDirectory().createDirectory())
        return fail ("its folder could not be made");

    juce::TemporaryFile temp (file);

    {
        juce::FileOutputStream out (temp.getFile());

        if (! out.openedOk() || ! out.write (data, size))
            return fail ("it could not be opened or filled");

        out.flush();

        if (out.getStatus().failed())
            return fail (out.getStatus().getErrorMessage());
    }

    juce::MemoryBlock written;

    if (! temp.getFile().loadFileAsData (written) || written.getSize() != size
         || (size > 0 && std::memcmp (written.getData(), data, size) != 0))
        return fail ("what was written could not be read back as it was written");

    return temp.overwriteTargetFileWithTemporary() ? juce::Result::ok() : fail ("it could not be replaced");
   #endif
}

juce::Result SafeFile::read (const juce::File& file, juce::MemoryBlock& bytes, size_t maxBytes,
                             const juce::String& kind, const SizeCheck& checkSize)
{
    bytes.reset();
    const auto path = file.getFullPathName();

    if (file == juce::File())
        return juce::Result::fail ("No " + kind + " was named.");

    auto checked = [&] (juce::int64 size)
    {
        if (checkSize)
            return checkSize (size);

        return size > (juce::int64) maxBytes ? juce::Result::fail (path.quoted() + " is larger than " + sizeText (maxBytes) + ".")
                                             : juce::Result::ok();
    };

   #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    Descriptor in { ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) };

    if (in.fd < 0)
    {
        if (errno == ENOENT || errno == ENOTDIR)
            return juce::Result::fail ("There is no " + kind + " " + path.quoted() + ".");

        return juce::Result::fail (path.quoted() + " could not be read: " + systemErrorText (errno) + ".");
    }

    struct stat info {};

    if (fstat (in.fd, &info) != 0)
        return juce::Result::fail (path.quoted() + " could not be read: " + systemErrorText (errno) + ".");

    if (! S_ISREG (info.st_mode))
        return juce::Result::fail (path.quoted() + " is not a " + kind + ": it is " + kindOfNonRegular (info.st_mode) + ".");

    const auto size = (juce::int64) info.st_size;

    if (const auto fits = checked (size); fits.failed())
        return fits;

    // A file that grows while it is read is read no further than the size it was checked at.
    bytes.setSize ((size_t) size);
    int error = 0;

    if (! readAll (in.fd, bytes.getData(), (size_t) size, error))
    {
        bytes.reset();
        return juce::Result::fail (path.quoted() + " could not be read: "
                                   + (error != 0 ? systemErrorText (error) : juce::String ("it ended early")) + ".");
    }

    return juce::Result::ok();
   #else
    if (file.isDirectory())
        return juce::Result::fail (path.quoted() + " is not a " + kind + ": it is a folder.");

    if (! file.existsAsFile())
        return juce::Result::fail ("There is no " + kind + " " + path.quoted() + ".");

    if (const auto fits = checked (file.getSize()); fits.failed())
        return fits;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return juce::Result::fail (path.quoted() + " could not be read: " + in.getStatus().getErrorMessage() + ".");

    in.readIntoMemoryBlock (bytes, (ssize_t) maxBytes + 1);
    return checked ((juce::int64) bytes.getSize());
   #endif
}

} // namespace orvik
