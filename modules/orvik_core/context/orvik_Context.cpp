namespace orvik
{

namespace
{
    /** The context in use: the one made last of those alive (each keeps the one before). */
    std::atomic<Context*> inUse { nullptr };
}

Context::Context()
    : previous (inUse.exchange (this))
{
}

Context::~Context()
{
    // What runs on its own (the system MIDI service's reader, the port watcher's timer, the
    // bus connection) ends while this context is still the one in use.
    {
        const std::lock_guard<std::mutex> guard (midi.watcherLock);
        midi.watcher = nullptr;
    }

    {
        const std::lock_guard<std::mutex> guard (midi.systemLock);
        midi.system = nullptr;
    }

    {
        const std::lock_guard<std::mutex> guard (realtime.lock);
        realtime.bus = nullptr;
    }

    wizardWindow = nullptr;

    jassert (inUse.load() == this);   // contexts end in the reverse order of their making
    inUse.store (previous);
}

Context& Context::current() noexcept
{
    auto* context = inUse.load();
    jassert (context != nullptr);     // the program makes its context before anything else
    return *context;
}

bool Context::exists() noexcept
{
    return inUse.load() != nullptr;
}

} // namespace orvik
