/*
 * Keeps downloaded firmware catalogues and images on the user's disk and hands them out again
 * after checking them. Each is written with an XML description beside it that holds its size and
 * SHA-256; an entry found not to match is deleted, not repaired. The keep functions write the
 * description and then the bytes, findImages() lists images by their descriptions, and readImage()
 * checks the hash when the bytes are wanted. Each of these holds a ScopedCacheLock, because
 * looking may delete too. Where the folder lies depends on the environment and on the name set in
 * the current Context.
 */
#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
#endif

namespace orvik
{

namespace
{
    // Beside every kept file: what it is and what its bytes hash to.
    constexpr const char* descriptionSuffix = ".meta.xml";

    juce::File descriptionOf (const juce::File& kept)
    {
        return kept.getSiblingFile (kept.getFileName() + descriptionSuffix);
    }

    void removeEntry (const juce::File& kept)
    {
        kept.deleteFile();
        descriptionOf (kept).deleteFile();
    }

    juce::Result writeDescription (const juce::File& kept, const juce::XmlElement& description)
    {
        const auto text = description.toString();
        return SafeFile::write (descriptionOf (kept), text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // Null when the description is missing, unreadable or of the other kind: the tag keeps a
    // catalogue's description from passing for an image's.
    std::unique_ptr<juce::XmlElement> readDescription (const juce::File& kept, const juce::String& tag)
    {
        juce::String text;

        if (! SafeXml::readTextFile (descriptionOf (kept), text, 64 * 1024))
            return {};

        auto xml = SafeXml::parse (text);
        return xml != nullptr && xml->hasTagName (tag) ? std::move (xml) : nullptr;
    }

    // SHA-256 is 256 bits, so 64 hex digits of 4 bits each. Capitals fail, as sha256Of() writes
    // small letters.
    bool isHexHash (const juce::String& s)
    {
        return s.length() == 64 && s.containsOnly ("0123456789abcdef");
    }

    /** A name the server gave, usable as a file name here: its last part, a plain ".bin"
        name with nothing that could lead outside the folder. Empty when it is not one. */
    juce::String plainImageName (const juce::String& name)
    {
        const auto last = name.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);

        // A name that would have to be altered is refused instead. The ".bin" ending also keeps an
        // image from being named like a description, which ends in ".meta.xml".
        if (last.isEmpty() || last.startsWithChar ('.') || ! last.endsWithIgnoreCase (".bin") || last.length() > 200
            || last != juce::File::createLegalFileName (last) || last.containsAnyOf ("/\\:"))
            return {};

        return last;
    }

    /** Every look into the cache and every change to it by programs of the same user (and
        threads of this one) takes its turn: a writer never finds another's entry half
        written, or removes one as damaged while it is being written. A lock file in the
        cache folder, held with flock; a writer makes the folder, a reader without one has
        nothing to read. Nested uses in one thread hold the one lock. */
    class ScopedCacheLock
    {
    public:
        // The mutex is taken first, so depth and descriptor, which are plain statics, are touched
        // by the thread that holds it.
        explicit ScopedCacheLock (bool writing) : guard (mutex())
        {
            // keepImage() calls findImages() while locked: depth goes from 1 to 2 and the inner
            // lock stops here. A second open and flock would wait for the first, held by this same
            // thread.
            if (depth()++ > 0)
                return;

           #if ! JUCE_WINDOWS
            const auto folder = FirmwareCache::getFolder();

            if (! FirmwareCache::canBeKept() || (writing ? folder.createDirectory().failed() : ! folder.isDirectory()))
                return;

            // Close-on-exec, because a child process that inherited the descriptor could keep the
            // lock held. The lock file lies above the image folders, so findImages() does not meet
            // it as a stray entry.
            descriptor() = ::open (folder.getChildFile (".lock").getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);

            // Exclusive for readers as well, since they remove damaged entries. A signal can
            // interrupt the wait, so it is begun again.
            if (descriptor() >= 0)
                while (::flock (descriptor(), LOCK_EX) != 0 && errno == EINTR) {}
           #else
            juce::ignoreUnused (writing);
           #endif
        }

        ~ScopedCacheLock()
        {
            // Inner uses stop at this test. The mutex member is released after this body, so the
            // file lock goes first.
            if (--depth() > 0 || descriptor() < 0)
                return;

           #if ! JUCE_WINDOWS
            ::flock (descriptor(), LOCK_UN);
            ::close (descriptor());
           #endif
            descriptor() = -1;
        }

    private:
        static std::recursive_mutex& mutex()    { static std::recursive_mutex m; return m; }
        static int& depth()                     { static int d = 0; return d; }
        static int& descriptor()                { static int fd = -1; return fd; }

        std::unique_lock<std::recursive_mutex> guard;
        JUCE_DECLARE_NON_COPYABLE (ScopedCacheLock)
    };

    juce::File catalogueFolder()        { return FirmwareCache::getFolder().getChildFile ("catalogues"); }
    juce::File imageFolder (int pid)    { return FirmwareCache::getFolder().getChildFile ("images").getChildFile (juce::String (pid)); }
}

juce::File FirmwareCache::getFolder()
{
   #if JUCE_WINDOWS
    // The user's local application-data folder (%LOCALAPPDATA%): kept on this machine only.
    const auto local = juce::SystemStats::getEnvironmentVariable ("LOCALAPPDATA", {});
    const auto base = juce::File::isAbsolutePath (local) ? juce::File (local)
                                                         : juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                                               .getChildFile ("AppData").getChildFile ("Local");
   #else
    // A relative path is ignored, as the XDG rules ask, and .cache in the home folder is used
    // instead.
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    const auto base = juce::File::isAbsolutePath (xdg) ? juce::File (xdg) : juce::File ("~").getChildFile (".cache");
   #endif

    return base.getChildFile ("Orvik").getChildFile (programName()).getChildFile ("firmware");
}

bool FirmwareCache::canBeKept (juce::String* why)
{
   #if JUCE_WINDOWS
    // The local application-data folder is the system's own: it is there for every user.
    if (juce::File::isAbsolutePath (juce::SystemStats::getEnvironmentVariable ("LOCALAPPDATA", {})))
        return true;
   #endif

    // The folder itself need not exist yet, as createDirectory() makes missing parents. The home
    // folder is not left to that: it has to be there.
    if (juce::File::isAbsolutePath (juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {})))
        return true;

    const auto home = juce::File ("~");

    if (home.isDirectory())
        return true;

    if (why != nullptr)
        *why = "the home folder " + home.getFullPathName() + " does not exist";

    return false;
}

// A reference into the current context: assigning to it moves the folder that getFolder() gives
// from then on.
juce::String& FirmwareCache::programName()
{
    return Context::current().names.cache;
}

juce::String FirmwareCache::sha256Of (const juce::MemoryBlock& bytes)
{
    return juce::SHA256 (bytes).toHexString().toLowerCase();
}

juce::String FirmwareCache::Image::describe() const
{
    return Product::getName ((Product::PID) pid) + " firmware " + version + ", downloaded on " + fetched.formatted ("%Y-%m-%d");
}

//==============================================================================
void FirmwareCache::keepCatalogue (const juce::String& name, const juce::MemoryBlock& body)
{
    // A name that is not a legal file name as it stands is refused. Nothing is reported, here or
    // for failed writes: the catalogue is then simply not kept.
    const auto plain = juce::File::createLegalFileName (name);

    if (plain.isEmpty() || plain != name || body.isEmpty() || ! canBeKept())
        return;

    const ScopedCacheLock lock (true);

    const auto kept = catalogueFolder().getChildFile (plain);

    // The description goes first: a catalogue whose bytes do not match it is dropped, so a
    // write cut short between the two leaves nothing that is trusted.
    juce::XmlElement description ("keptCatalogue");
    // Kept as text because a time in milliseconds, such as 1700000000000, does not fit a 32-bit
    // integer attribute.
    description.setAttribute ("fetched", juce::String (juce::Time::getCurrentTime().toMilliseconds()));
    description.setAttribute ("size", juce::String ((juce::int64) body.getSize()));
    description.setAttribute ("sha256", sha256Of (body));

    // A failed description stops the second write, and either failure removes both halves.
    if (writeDescription (kept, description).failed() || ! SafeFile::replaceWithData (kept, body.getData(), body.getSize()))
        removeEntry (kept);
}

std::optional<FirmwareCache::Catalogue> FirmwareCache::findCatalogue (const juce::String& name)
{
    const auto plain = juce::File::createLegalFileName (name);

    if (plain.isEmpty() || plain != name)
        return {};

    const ScopedCacheLock lock (false);
    const auto kept = catalogueFolder().getChildFile (plain);

    // Neither half there is simply a miss; one half alone goes on and is removed below.
    if (! kept.existsAsFile() && ! descriptionOf (kept).existsAsFile())
        return {};

    Catalogue found;
    const auto description = readDescription (kept, "keptCatalogue");

    // Cheap tests come first: the bytes are loaded once the size agrees and is within the limit,
    // and hashed last.
    if (description != nullptr && kept.getSize() == description->getStringAttribute ("size").getLargeIntValue()
        && kept.getSize() <= SafeXml::maxBytes && kept.loadFileAsData (found.body)
        && sha256Of (found.body) == description->getStringAttribute ("sha256"))
    {
        found.fetched = juce::Time (description->getStringAttribute ("fetched").getLargeIntValue());
        return found;
    }

    removeEntry (kept);
    return {};
}

//==============================================================================
juce::Result FirmwareCache::keepImage (int pid, const juce::String& fileName, const juce::String& version,
                                       const juce::MemoryBlock& bytes, juce::Time fetched)
{
    const auto name = plainImageName (fileName);

    if (name.isEmpty() || bytes.isEmpty() || pid <= 0)
        return juce::Result::fail ("Not a firmware image that can be kept: " + fileName.quoted());

    if (juce::String why; ! canBeKept (&why))
        return juce::Result::fail ("Could not keep the firmware: " + why);

    const ScopedCacheLock lock (true);

    const auto kept = imageFolder (pid).getChildFile (name);

    juce::XmlElement description ("keptImage");
    description.setAttribute ("pid", pid);
    description.setAttribute ("name", name);
    description.setAttribute ("version", version);
    description.setAttribute ("fetched", juce::String (fetched.toMilliseconds()));
    description.setAttribute ("size", juce::String ((juce::int64) bytes.getSize()));
    description.setAttribute ("sha256", sha256Of (bytes));

    auto written = writeDescription (kept, description);

    if (written.wasOk())
        written = SafeFile::write (kept, bytes.getData(), bytes.getSize());

    if (written.failed())
    {
        removeEntry (kept);
        return juce::Result::fail ("Could not keep the firmware in " + imageFolder (pid).getFullPathName() + " ("
                                   + written.getErrorMessage().trimCharactersAtEnd (".") + ")");
    }

    // The most recently fetched stay.
    auto images = findImages (pid);
    // findImages() sorts by version; a stable sort by date keeps that order among equal dates.
    std::stable_sort (images.begin(), images.end(), [] (const Image& a, const Image& b) { return a.fetched > b.fetched; });

    // With a limit of 3 and five images, entries 3 and 4 are removed. An image kept with an early
    // fetched time can itself be among them.
    for (size_t i = (size_t) imagesKeptPerProduct; i < images.size(); ++i)
        removeEntry (images[i].file);

    return juce::Result::ok();
}

// Lists what is fit to use and clears away the rest on the way. Hashes are checked for their form
// here, not against the bytes, which saves reading every image.
std::vector<FirmwareCache::Image> FirmwareCache::findImages (int pid)
{
    std::vector<Image> images;
    const ScopedCacheLock lock (false);
    const auto folder = imageFolder (pid);

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();

        // The suffix is 9 characters, so "unit.bin.meta.xml" leads back to "unit.bin".
        if (file.getFileName().endsWith (descriptionSuffix))
        {
            // A description whose image is gone describes nothing.
            const auto image = file.getSiblingFile (file.getFileName().dropLastCharacters ((int) std::strlen (descriptionSuffix)));

            if (! image.existsAsFile())
                file.deleteFile();

            continue;
        }

        const auto description = readDescription (file, "keptImage");
        Image image;

        if (description != nullptr)
        {
            image.pid      = description->getIntAttribute ("pid");
            image.fileName = description->getStringAttribute ("name");
            image.version  = description->getStringAttribute ("version");
            image.fetched  = juce::Time (description->getStringAttribute ("fetched").getLargeIntValue());
            image.sha256   = description->getStringAttribute ("sha256");
            image.size     = description->getStringAttribute ("size").getLargeIntValue();
            image.file     = file;
        }

        // Catches a file with no description, one moved here from another product's folder and one
        // whose write was cut short.
        if (description == nullptr || image.pid != pid || image.fileName != file.getFileName()
            || plainImageName (image.fileName).isEmpty() || image.version.isEmpty()
            || image.fetched.toMilliseconds() <= 0 || ! isHexHash (image.sha256)
            || image.size <= 0 || file.getSize() != image.size)
        {
            removeEntry (file);
            continue;
        }

        images.push_back (image);
    }

    // Highest version first, and the latest fetched among equal versions; newestImage() relies on
    // this by taking the front.
    std::sort (images.begin(), images.end(), [] (const Image& a, const Image& b)
    {
        const auto order = FirmwareVersion::compare (a.version, b.version);
        return order != 0 ? order > 0 : a.fetched > b.fetched;
    });

    return images;
}

std::optional<FirmwareCache::Image> FirmwareCache::newestImage (int pid)
{
    const auto images = findImages (pid);

    if (images.empty())
        return {};

    return images.front();
}

// The image comes from an earlier look, so its file may have changed or gone since; a missing file
// has size 0 and fails the test. On failure bytes is empty, even when the data had been loaded.
juce::Result FirmwareCache::readImage (const Image& image, juce::MemoryBlock& bytes)
{
    bytes.reset();
    const ScopedCacheLock lock (false);

    if (image.size > 0 && image.file.getSize() == image.size && image.file.loadFileAsData (bytes)
        && sha256Of (bytes) == image.sha256)
        return juce::Result::ok();

    bytes.reset();
    removeEntry (image.file);
    return juce::Result::fail ("The kept firmware file " + image.fileName.quoted() + " was damaged and has been deleted.");
}

} // namespace orvik
