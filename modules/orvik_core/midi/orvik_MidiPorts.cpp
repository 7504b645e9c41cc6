/*
 * Picks the MIDI service that answers for a context, watches its port lists for changes, and opens
 * ports by name with a reason when that fails. A replacement installed in the context's slots wins
 * over the system service, so listing and opening follow a swap at the next call. News of a change
 * may arrive on any thread; it is only posted, and the comparison and the listener calls follow on
 * the message thread. Opening by name takes one of two paths: the base service turns the name into
 * a position and checks the port it gets, while the system service goes from the name to a listed
 * address.
 */
namespace orvik
{

MidiPortService& MidiPorts::service()
{
    auto& midi = Context::current().midi;

    // Read before systemLock is taken: while a replacement is installed, the system service is
    // neither made nor locked for.
    if (auto* s = midi.installed.load())
        return *s;

    // Two threads may ask for the first time at once; the lock lets only one of them make the
    // service.
    const std::lock_guard<std::mutex> guard (midi.systemLock);

    if (midi.system == nullptr)
        midi.system = std::make_unique<SystemMidiService> (&Context::current());

    return *midi.system;
}

// The exchange hands back the service it displaces, null when there was none. Nested scopes must
// end in reverse order: with A then B, ending A first would put null in place while B still lives,
// and ending B would then bring back A's service. The replacement is held by plain pointer and has
// to outlive the scope.
MidiPorts::ScopedService::ScopedService (MidiPortService& replacement)
    : context (Context::current()), previous (context.midi.installed.exchange (&replacement))
{
    portsMayHaveChanged();
}

MidiPorts::ScopedService::~ScopedService()
{
    // Goes through the context remembered at construction, so the slot restored is the one that
    // was changed. A null previous makes service() fall back to the system service.
    context.midi.installed.store (previous);
    portsMayHaveChanged();
}

//==============================================================================
namespace
{
    /** Compares the port lists when the service announces a change (or a service is put in
        place), and every second only while the service in place announces nothing, and tells
        the listeners when they differ. Lives while anyone listens. */
    class PortWatcher : private juce::Timer,
                        private juce::AsyncUpdater
    {
    public:
        // The lists as they stand now become the baseline, so the first listener is not told of
        // ports already there.
        PortWatcher()                   { last = currentLists(); lookOnlyWhenNeeded(); }
        ~PortWatcher() override         { stopTimer(); cancelPendingUpdate(); }

        void check()
        {
            // Asked again at each check because the service may have been swapped since, and the
            // new one may differ in whether it announces changes.
            lookOnlyWhenNeeded();
            const auto now = currentLists();

            if (now == last)
                return;

            // Stored before the listeners run, so a check started from inside one of them compares
            // with the new lists.
            last = now;
            listeners.call ([] (MidiPortsListener& l) { l.midiPortsChanged(); });
        }

        // Only posts, so it may be called from any thread and under watcherLock; several calls
        // before the message thread gets to it end in one check.
        void changed()                  { triggerAsyncUpdate(); }

        juce::ListenerList<MidiPortsListener> listeners;

    private:
        // With outputs A and B, input A and a count of 3, the text is "A\nB\n\nA\n\n3"; if A goes
        // and returns and the count reaches 5, the names match but the text does not. A service
        // that keeps the default count of 0 is compared by names alone.
        static juce::String currentLists()
        {
            // The change count catches a port that went and came back between two looks.
            return MidiPorts::getOutputNames().joinIntoString ("\n") + "\n\n" + MidiPorts::getInputNames().joinIntoString ("\n")
                   + "\n\n" + juce::String (MidiPorts::service().changeCount());
        }

        void lookOnlyWhenNeeded()
        {
            // A running timer is left alone, since starting it again would restart its second and
            // frequent checks could keep putting the next look off.
            if (MidiPorts::service().announcesChanges())
                stopTimer();
            else if (! isTimerRunning())
                startTimer (1000);
        }

        void timerCallback() override       { check(); }
        void handleAsyncUpdate() override   { check(); }

        juce::String last;
    };

    /** The context's watcher, while anyone listens. */
    PortWatcher* watcherOf (Context::MidiSlots& midi)     { return static_cast<PortWatcher*> (midi.watcher.get()); }
}

void MidiPorts::addListener (MidiPortsListener* listener)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& midi = Context::current().midi;
    const std::lock_guard<std::mutex> guard (midi.watcherLock);

    // Making the watcher lists the ports through service(), which may take systemLock while
    // watcherLock is held; taking the two in the opposite order elsewhere could deadlock.
    if (midi.watcher == nullptr)
        midi.watcher = std::make_shared<PortWatcher>();

    watcherOf (midi)->listeners.add (listener);
}

void MidiPorts::removeListener (MidiPortsListener* listener)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& midi = Context::current().midi;
    const std::lock_guard<std::mutex> guard (midi.watcherLock);

    if (midi.watcher == nullptr)
        return;

    watcherOf (midi)->listeners.remove (listener);

    // The last listener to leave ends the watcher, and with it the timer and any posted check.
    if (watcherOf (midi)->listeners.isEmpty())
        midi.watcher = nullptr;
}

void MidiPorts::portsMayHaveChanged()
{
    // With no context left there is nothing to tell.
    if (Context::exists())
        portsMayHaveChanged (Context::current());
}

void MidiPorts::portsMayHaveChanged (Context& context)
{
    auto& midi = context.midi;
    // Held across the call so that removeListener cannot destroy the watcher between the lookup
    // and the post. With nobody listening the news is dropped.
    const std::lock_guard<std::mutex> guard (midi.watcherLock);

    if (auto* watcher = watcherOf (midi))
        watcher->changed();
}

std::unique_ptr<MidiOutputPort> MidiPorts::openOutputNamed (const juce::String& name, bool ignoreCase, PortProblem* why)
{
    PortProblem problem;
    auto port = service().openOutputNamed (name, ignoreCase, problem);

    // Written on success too, so a problem left from an earlier attempt does not linger in the
    // caller's variable.
    if (why != nullptr)
        *why = problem;

    return port;
}

std::unique_ptr<MidiInputPort> MidiPorts::openInputNamed (const juce::String& name, juce::MidiInputCallback* callback,
                                                          bool ignoreCase, PortProblem* why)
{
    PortProblem problem;
    auto port = service().openInputNamed (name, callback, ignoreCase, problem);

    if (why != nullptr)
        *why = problem;

    return port;
}

//==============================================================================
namespace
{
    // Shared by both directions. The name becomes a position in the list passed in, and of
    // duplicates the first wins: "B" in A, B, B gives 1.
    template <typename Port, typename Open>
    std::unique_ptr<Port> openChecked (const juce::StringArray& names, const juce::String& name, bool ignoreCase,
                                       PortProblem& why, MidiPortService& service, Open open)
    {
        why = service.serviceProblem();

        if (why)
            return nullptr;

        const auto index = names.indexOf (name, ignoreCase);

        if (index < 0)
        {
            why = { PortProblem::notFound, {} };
            return nullptr;
        }

        auto port = open (index);

        if (port == nullptr)
        {
            // The port type tells the service which direction is meant: true for an output, false
            // for an input.
            why = service.heldElsewhere (std::is_same_v<Port, MidiOutputPort>, name, ignoreCase)
                      ? PortProblem { PortProblem::inUse, {} }
                      : PortProblem { PortProblem::failed, "it did not open" };
            return nullptr;
        }

        // The list may have changed between the look and the opening: only the port asked for
        // is ever handed back.
        if (! (ignoreCase ? port->getName().equalsIgnoreCase (name) : port->getName() == name))
        {
            why = { PortProblem::notFound, {} };
            // Returning here destroys the port just opened, which closes it.
            return nullptr;
        }

        return port;
    }
}

std::unique_ptr<MidiOutputPort> MidiPortService::openOutputNamed (const juce::String& name, bool ignoreCase, PortProblem& why)
{
    return openChecked<MidiOutputPort> (getOutputNames(), name, ignoreCase, why, *this,
                                        [this] (int index) { return openOutput (index); });
}

std::unique_ptr<MidiInputPort> MidiPortService::openInputNamed (const juce::String& name, juce::MidiInputCallback* callback,
                                                                bool ignoreCase, PortProblem& why)
{
    return openChecked<MidiInputPort> (getInputNames(), name, ignoreCase, why, *this,
                                       [this, callback] (int index) { return openInput (index, callback); });
}

juce::String PortProblem::summary() const
{
    switch (kind)
    {
        case noAccess:  return "MIDI not allowed: no access to /dev/snd/seq (audio group)";
        case noService: return "No MIDI service: /dev/snd/seq is missing";
        case inUse:     return "In use by another program";
        case notFound:  return "Not connected";
        case failed:    return "Could not be opened";
        case none:
        default:        return {};
    }
}

// The detail is added for noAccess, noService and failed only. A port X that failed with "it did
// not open" reads "X: could not open device: it did not open".
juce::String PortProblem::describe (const juce::String& portName) const
{
    switch (kind)
    {
        case none:
            return {};

        case notFound:
            return portName + ": device does not exist (it was unplugged, switched off or switched to another mode)";

        case inUse:
            return portName + " is in use by another program. Close the program that holds the keyboard's MIDI port "
                              "(a music program or MIDI tool that opens the device directly, such as amidi), then try again.";

        case noAccess:
            return "The MIDI service cannot be opened: this user may not use /dev/snd/seq. Add the user to the \"audio\" "
                   "group and log in again, or allow MIDI access if the program runs in a sandbox."
                   + (detail.isNotEmpty() ? " (" + detail + ")" : juce::String());

        case noService:
            return "The MIDI service cannot be opened: there is no /dev/snd/seq on this machine (the ALSA sequencer is not loaded)."
                   + (detail.isNotEmpty() ? " (" + detail + ")" : juce::String());

        case failed:
        default:
            return portName + ": could not open device" + (detail.isNotEmpty() ? ": " + detail : juce::String());
    }
}

//==============================================================================
// What the operating system's service does the same way on every platform: names and positions
// come from one listing, and every opening goes through the checked opening at an address.
namespace
{
    juce::StringArray namesOf (const juce::Array<PortAddress>& addresses)
    {
        juce::StringArray names;

        for (const auto& a : addresses)
            names.add (a.name);

        return names;
    }

    /** The listed address of that name, opened by open (address, why); why says what failed. */
    template <typename Open>
    auto openListed (const juce::Array<PortAddress>& addresses, const juce::String& name, bool ignoreCase, PortProblem& why, Open open)
        -> decltype (open (addresses.getReference (0), why))
    {
        // The first match decides: if it does not open, its reason stands and a later port of the
        // same name is not tried.
        for (const auto& a : addresses)
            if (ignoreCase ? a.name.equalsIgnoreCase (name) : a.name == name)
                return open (a, why);

        why = { PortProblem::notFound, {} };
        return nullptr;
    }
}

juce::StringArray SystemMidiService::getOutputNames()        { return namesOf (listOutputs()); }
juce::StringArray SystemMidiService::getInputNames()         { return namesOf (listInputs()); }

// The list is taken afresh, so the position counts in the current order, not in one the caller saw
// earlier. With two ports, 0 and 1 are tried, while -1 and 2 give null; the reason for a failure
// is discarded.
std::unique_ptr<MidiOutputPort> SystemMidiService::openOutput (int index)
{
    const auto all = listOutputs();
    PortProblem why;
    return juce::isPositiveAndBelow (index, all.size()) ? openOutputAt (all[index], why) : nullptr;
}

std::unique_ptr<MidiInputPort> SystemMidiService::openInput (int index, juce::MidiInputCallback* callback)
{
    const auto all = listInputs();
    PortProblem why;
    return juce::isPositiveAndBelow (index, all.size()) ? openInputAt (all[index], callback, why) : nullptr;
}

std::unique_ptr<MidiOutputPort> SystemMidiService::openOutputNamed (const juce::String& name, bool ignoreCase, PortProblem& why)
{
    // Asked before listing, so that a service that cannot be used is reported as such and not as a
    // missing port.
    why = serviceProblem();

    if (why)
        return nullptr;

    // The address goes straight to the opening, with no position that could shift in between, and
    // the reason comes from openOutputAt itself, without heldElsewhere.
    return openListed (listOutputs(), name, ignoreCase, why,
                       [this] (const PortAddress& a, PortProblem& w) { return openOutputAt (a, w); });
}

std::unique_ptr<MidiInputPort> SystemMidiService::openInputNamed (const juce::String& name, juce::MidiInputCallback* callback,
                                                                  bool ignoreCase, PortProblem& why)
{
    why = serviceProblem();

    if (why)
        return nullptr;

    return openListed (listInputs(), name, ignoreCase, why,
                       [this, callback] (const PortAddress& a, PortProblem& w) { return openInputAt (a, callback, w); });
}

} // namespace orvik
