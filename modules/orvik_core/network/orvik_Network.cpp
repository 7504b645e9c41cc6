/*
 * Reads resources over HTTP and narrows a catalogue to the entries of one product.
 * fetchAvailableFirmwares() probes the address, fetches the document, parses it and passes it to
 * the cache; readKeptCatalogue() sends a kept document through the same readCatalogue(). A
 * thread-local pointer ties a thread's requests to the Cancellation in place, and each stream is
 * registered there while in use so that another thread can stop it. Failures are told apart by
 * their message text, so the shared texts also serve as codes.
 */
namespace orvik
{

namespace
{
    // The registry's Orvik Hub 4 and Orvik Hub 8.
    const int specialCataloguePids[] = { 163, 164 };

    // Compared as well as shown: fetchAvailableFirmwares() and serverWasUnreachable() recognise
    // these failures by their exact text, so a failure of the same kind must use the same
    // constant.
    constexpr const char* unknownProductText = "Cannot fetch firmware details for Unknown product";
    constexpr const char* noMatchesText = "No firmware matches in the server, please try again manually!";

    // One pointer per thread, so a scope affects only requests made on the thread that created it.
    // Null means that nothing can stop the thread's requests.
    thread_local Network::Cancellation* currentCancellation = nullptr;
}

//==============================================================================
void Network::Cancellation::cancel()
{
    // The flag is set before the list is walked: a stream registered earlier is found in the list,
    // and one registered later sees the flag through Registration::cancelled().
    cancelled = true;
    const juce::ScopedLock sl (lock);

    for (auto* stream : open)
        stream->cancel();
}

Network::ScopedCancellation::ScopedCancellation (Cancellation& c) : previous (currentCancellation)
{
    currentCancellation = &c;
}

Network::ScopedCancellation::~ScopedCancellation()
{
    // Scopes may nest, but each must end on the thread that created it and in reverse order, or
    // the wrong pointer is put back.
    currentCancellation = previous;
}

// Must be declared after its stream, so that it is destroyed first and the pointer leaves the list
// while the stream still exists. The owner is taken once, at construction, so both ends use the
// same Cancellation.
class Network::Registration
{
public:
    explicit Registration (juce::WebInputStream& s) : stream (s), owner (currentCancellation)
    {
        if (owner != nullptr)
        {
            const juce::ScopedLock sl (owner->lock);
            owner->open.add (&stream);
        }
    }

    ~Registration()
    {
        if (owner != nullptr)
        {
            // Waits for a cancel() that is walking the list, which therefore never touches a
            // stream already destroyed.
            const juce::ScopedLock sl (owner->lock);
            owner->open.removeFirstMatchingValue (&stream);
        }
    }

    /** Checked after registering, so a cancel() in between is never missed. */
    bool cancelled() const  { return owner != nullptr && owner->isCancelled(); }

private:
    juce::WebInputStream& stream;
    Cancellation* const owner;
    JUCE_DECLARE_NON_COPYABLE (Registration)
};

bool Network::canConnectToWebsite (const juce::URL& url)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        {
            // Only the answer's status matters here, not whether its body arrives whole.
            juce::WebInputStream stream (url, false);
            stream.withConnectionTimeout (2000).withNumRedirectsToFollow (FirmwareServer::isStandIn() ? 0 : 5);
            const Registration registration (stream);

            // A cancel during an attempt makes that attempt fail; the next one then stops here
            // without connecting.
            if (registration.cancelled())
                return false;

            if (stream.connect (nullptr))
            {
                const auto status = stream.getStatusCode();

                // Any other status, such as 404, is retried just like no answer.
                if (status >= 200 && status <= 299)
                    return true;
            }
        }

        // Keep the user interface alive between attempts.
        if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
            mm->runDispatchLoopUntil (50);
        else
            juce::Thread::sleep (50);
    }

    return false;
}

juce::Result Network::fetch (const juce::URL& url, juce::MemoryBlock& body, int timeoutMs)
{
    body.reset();

    if (url.isEmpty())
        return juce::Result::fail ("No address to read from");

    juce::WebInputStream stream (url, false);
    // JUCE takes 0 as the system's default time-out and a negative value as no limit, so at least
    // 1 ms is passed to keep the wait bounded.
    stream.withConnectionTimeout (juce::jmax (1, timeoutMs)).withNumRedirectsToFollow (FirmwareServer::isStandIn() ? 0 : 5);
    const Registration registration (stream);

    if (registration.cancelled())
        return juce::Result::fail (cancelledText);

    // Cancelling the stream also makes connect() fail, so the flag decides which of the two
    // messages is true.
    if (! stream.connect (nullptr))
        return juce::Result::fail (registration.cancelled() ? juce::String (cancelledText) : "No answer from " + url.toString (false));

    const auto status = stream.getStatusCode();

    if (status < 200 || status > 299)
        return juce::Result::fail ("The server answered with status " + juce::String (status));

    // This is -1 when the server announces no length; the limit is then enforced only by the check
    // inside the loop.
    const auto announced = stream.getTotalLength();

    if (announced > maxBodyBytes)
        return juce::Result::fail ("The server's answer is too large");

    // Writes straight into body, which may be allocated larger than the data until flush() trims
    // it to size.
    juce::MemoryOutputStream out (body, false);
    char buffer[8192];

    while (! stream.isExhausted())
    {
        const auto n = stream.read (buffer, (int) sizeof (buffer));

        if (n <= 0)
            break;

        out.write (buffer, (size_t) n);

        if ((juce::int64) out.getDataSize() > maxBodyBytes)
            return juce::Result::fail ("The server's answer is too large");
    }

    out.flush();

    // Tested before the length, because a cancelled read also leaves a short body and would be
    // reported as cut short.
    if (registration.cancelled())
    {
        body.reset();
        return juce::Result::fail (cancelledText);
    }

    // With 1000 bytes announced and 800 received this fails; without an announced length only the
    // stream's error state can tell.
    if (stream.isError() || (announced >= 0 && (juce::int64) out.getDataSize() != announced))
    {
        body.reset();
        return juce::Result::fail ("The server's answer was cut short");
    }

    return juce::Result::ok();
}

juce::Result Network::downloadToFile (const juce::URL& url, const juce::File& target, int timeoutMs)
{
    juce::MemoryBlock body;
    const auto result = fetch (url, body, timeoutMs);

    if (result.failed())
        return result;

    // The temporary file lies beside the target and is deleted when temp goes out of scope, so a
    // failed write leaves the earlier target as it was.
    juce::TemporaryFile temp (target);

    if (! temp.getFile().replaceWithData (body.getData(), body.getSize()) || ! temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Could not write " + target.getFullPathName());

    return juce::Result::ok();
}

bool Network::usesSpecialCatalogue (int pid)
{
    return std::find (std::begin (specialCataloguePids), std::end (specialCataloguePids), pid) != std::end (specialCataloguePids);
}

juce::URL Network::catalogueUrl (int pid)
{
    return juce::URL (FirmwareServer::getBaseUrl() + (usesSpecialCatalogue (pid) ? "firmware-special.xml" : "firmware.xml"));
}

//==============================================================================
juce::Result Product::fetchAvailableFirmwares (int pid, juce::ValueTree& tree)
{
    if (pid < 0 || pid == PID_UNKNOWN)
        return juce::Result::fail (unknownProductText);

    const auto url = Network::catalogueUrl (pid);

    // Asked only after a failure, to tell a stopped request from a server that does not answer.
    const auto dropped = [] { return currentCancellation != nullptr && currentCancellation->isCancelled(); };

    if (! Network::canConnectToWebsite (url))
        return juce::Result::fail (dropped() ? Network::cancelledText : "The firmware server is currently unavailable.");

    juce::MemoryBlock body;

    if (Network::fetch (url, body, Network::catalogueTimeoutMs).failed())
        return juce::Result::fail (dropped() ? Network::cancelledText : "Error connecting to server");

    const auto result = readCatalogue (body, pid, tree);

    // Only a document that reads is kept for the times the server cannot be reached; one
    // with nothing for this product may still serve another.
    if (result.wasOk() || result.getErrorMessage() == noMatchesText)
        FirmwareCache::keepCatalogue (url.getFileName(), body);

    return result;
}

bool Product::serverWasUnreachable (const juce::Result& fetched)
{
    // Every failure but these three counts as unreachable, including an answer that arrived but
    // could not be parsed.
    return fetched.failed() && fetched.getErrorMessage() != noMatchesText
           && fetched.getErrorMessage() != unknownProductText && fetched.getErrorMessage() != Network::cancelledText;
}

juce::Result Product::readKeptCatalogue (int pid, juce::ValueTree& tree, juce::Time& fetched)
{
    if (pid < 0 || pid == PID_UNKNOWN)
        return juce::Result::fail (unknownProductText);

    // The name must be derived exactly as fetchAvailableFirmwares() does when it keeps the
    // document, or nothing is found.
    const auto kept = FirmwareCache::findCatalogue (Network::catalogueUrl (pid).getFileName());

    if (! kept.has_value())
        return juce::Result::fail ("No catalogue has been kept from an earlier connection.");

    fetched = kept->fetched;
    return readCatalogue (kept->body, pid, tree);
}

juce::Result Product::readCatalogue (const juce::MemoryBlock& body, int pid, juce::ValueTree& tree)
{
    // The text must be whole UTF-8 before the framework's text handling sees it.
    const auto* text = static_cast<const char*> (body.getData());

    // A zero byte is valid UTF-8 but would end the string early and hide what follows, so it is
    // refused separately.
    if (body.isEmpty() || body.getSize() > (size_t) SafeXml::maxBytes
        || std::memchr (text, 0, body.getSize()) != nullptr
        || ! SafeXml::isValidUtf8 (text, body.getSize()))
        return juce::Result::fail ("Error connecting to server");

    const auto xml = SafeXml::parse (juce::String::fromUTF8 (text, (int) body.getSize()));

    if (xml == nullptr)
        return juce::Result::fail ("Error connecting to server");

    auto converted = SafeXml::toTree (*xml);

    if (! converted.isValid())
        return juce::Result::fail ("Could not read server response");

    // From here on the caller's tree is replaced, even when no entry matches; the failures above
    // leave it untouched.
    tree = converted;

    // Entries are collected first and removed afterwards, since removing while iterating would
    // shift the children and skip some. An entry without a "pid" reads as 0 and is dropped for any
    // other product.
    juce::Array<juce::ValueTree> others;

    for (const auto& child : tree)
        if (child["pid"].toString().getIntValue() != pid)
            others.add (child);

    for (const auto& child : others)
        tree.removeChild (child, nullptr);

    if (tree.getNumChildren() == 0)
        return juce::Result::fail (noMatchesText);

    return juce::Result::ok();
}

} // namespace orvik
