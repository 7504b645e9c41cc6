namespace orvik
{

namespace
{
    InUse<Context>& inUse()
    {
        static InUse<Context> contexts;
        return contexts;
    }
}

Context::Context()
{
    inUse().add (*this);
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
    inUse().remove (*this);
}

Context& Context::current() noexcept
{
    auto* context = inUse().current();
    jassert (context != nullptr);     // the program makes its context before anything else
    return *context;
}

bool Context::exists() noexcept
{
    return inUse().current() != nullptr;
}

} // namespace orvik
