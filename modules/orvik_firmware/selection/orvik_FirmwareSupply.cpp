/*
 * Gets the bytes of a firmware image from the server, from a kept copy or from a file given by
 * hand. obtain fetches the catalogue through the Asker; an empty one leads to the kept image or to
 * needFile, a filled one to chooseVersion and then download. Files given by hand bypass obtain and
 * go through checkName and read. An Image receives its bytes only after the checks on them have
 * passed.
 */
namespace orvik
{

FirmwareSupply::Obtained FirmwareSupply::obtain (int pid, Asker& asker)
{
    Obtained obtained;

    // Filled on the asker's worker and read once the request has ended.
    juce::ValueTree catalogue ("firmwares");
    // The request writes to a local through a reference, so whileWaiting must not return before
    // the request has ended. The same holds in download.
    obtained.fetched = asker.whileWaiting ([pid, &catalogue] { return Product::fetchAvailableFirmwares (pid, catalogue); });
    // A catalogue with entries never counts as unreachable, whatever the fetch returned.
    obtained.unreachable = catalogue.getNumChildren() == 0 && Product::serverWasUnreachable (obtained.fetched);

    // The kind is still its default, stopped, which is what the caller has to see here.
    if (asker.stopAsked())
        return obtained;

    asker.catalogueArrived (catalogue, obtained.unreachable);

    if (catalogue.getNumChildren() == 0)
    {
        // Set ahead of the exits below: nothing kept, a file preferred and a kept image that fails
        // to read all return needFile. Only a stop or a successful read replaces it.
        obtained.kind = Obtained::Kind::needFile;
        obtained.stage = Obtained::Stage::kept;

        // Without the server the image kept from an earlier download is offered.
        const auto kept = obtained.unreachable ? FirmwareCache::newestImage (pid) : std::nullopt;

        if (! kept.has_value())
            return obtained;

        switch (asker.offerKept (*kept))
        {
            case Asker::KeptAnswer::stop:        obtained.kind = Obtained::Kind::stopped; return obtained;
            case Asker::KeptAnswer::chooseFile:  return obtained;
            case Asker::KeptAnswer::write:       break;
        }

        if (const auto read = readKept (*kept, obtained.image); read.failed())
        {
            obtained.keptFailure = read.getErrorMessage();
            return obtained;
        }

        obtained.kind = Obtained::Kind::image;
        return obtained;
    }

    // Entries that came with an error are not offered: the run fails before a version is asked
    // for.
    if (obtained.fetched.failed())
    {
        obtained.kind = Obtained::Kind::failed;
        obtained.failure = obtained.fetched.getErrorMessage();
        return obtained;
    }

    const auto index = asker.chooseVersion (catalogue);

    if (! index.has_value())
    {
        obtained.kind = Obtained::Kind::stopped;
        return obtained;
    }

    auto downloaded = download (pid, catalogue, *index, asker);
    // download starts a fresh Obtained, so the catalogue request's result has to be carried over.
    // unreachable needs no copy, being false whenever there are entries.
    downloaded.fetched = obtained.fetched;
    return downloaded;
}

FirmwareSupply::Obtained FirmwareSupply::download (int pid, const juce::ValueTree& catalogue, int index, Asker& asker, bool checkSize)
{
    Obtained obtained;
    obtained.stage = Obtained::Stage::download;

    const auto url = firmwareDownloadUrl (catalogue, index);
    const auto version = catalogue.getChild (index)["version"].toString();
    asker.downloading (version, url.getFileName());

    juce::MemoryBlock bytes;
    const auto fetched = asker.whileWaiting ([&url, &bytes] { return Network::fetch (url, bytes, Network::downloadTimeoutMs); });

    if (fetched.failed())
    {
        obtained.kind = Obtained::Kind::failed;
        obtained.failure = fetched.getErrorMessage();
        return obtained;
    }

    // A download the keyboard would not take is neither written nor kept: a kept copy is
    // never replaced by it.
    if (const auto size = checkSize ? FirmwareImage::checkSize ((juce::int64) bytes.getSize(), "The downloaded firmware " + url.getFileName().quoted())
                                    : juce::Result::ok();
        size.failed())
    {
        obtained.kind = Obtained::Kind::failed;
        obtained.refused = true;
        obtained.failure = size.getErrorMessage();
        return obtained;
    }

    // Kept for the times the server cannot be reached; not keeping it never stops the upgrade.
    obtained.image.keeping = FirmwareCache::keepImage (pid, url.getFileName(), version, bytes);
    // Moved only after keepImage has had the bytes; the other way round it would be given a block
    // already emptied.
    obtained.image.bytes = std::move (bytes);
    obtained.image.version = version;
    // This only forms a path that carries the image's file name; the line writes no file there.
    obtained.image.origin = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (url.getFileName());
    obtained.kind = Obtained::Kind::image;
    return obtained;
}

juce::Result FirmwareSupply::readKept (const FirmwareCache::Image& kept, Image& into)
{
    // The bytes checked here are the bytes written: nothing is read again in between.
    juce::MemoryBlock bytes;

    if (const auto read = FirmwareCache::readImage (kept, bytes); read.failed())
        return read;

    into.bytes = std::move (bytes);
    into.origin = kept.file;
    into.version = kept.version;
    into.kept = kept;
    return juce::Result::ok();
}

juce::Result FirmwareSupply::checkName (const juce::File& file, int pid)
{
    if (! isValidFmwName (file.getFileNameWithoutExtension().toLowerCase().trim(), (unsigned int) pid))
        return juce::Result::fail (notMatchingFirmwareText (file.getFileName(), (unsigned int) pid));

    return juce::Result::ok();
}

juce::Result FirmwareSupply::read (const juce::File& file, Image& into)
{
    // Read into a local first, so a failed read leaves the caller's Image as it was.
    juce::MemoryBlock bytes;

    if (const auto result = FirmwareImage::read (file, bytes); result.failed())
        return result;

    into.bytes = std::move (bytes);
    into.origin = file;
    into.version = versionInName (file.getFileNameWithoutExtension());
    // An Image used before may still name a kept copy, which these bytes do not come from.
    into.kept.reset();
    return juce::Result::ok();
}

juce::String FirmwareSupply::versionInName (const juce::String& name)
{
    // Without "_v" JUCE returns the whole name as the tail, so "105" would pass for a version if
    // the next line did not ask for "_v" too. Its digit test turns away an empty tail, as in
    // "image_v", and one made of points alone.
    const auto tail = name.fromLastOccurrenceOf ("_v", false, true);
    return name.containsIgnoreCase ("_v") && tail.containsOnly ("0123456789.") && tail.containsAnyOf ("0123456789") ? tail : juce::String();
}

} // namespace orvik
