namespace orvik
{

namespace
{
    std::atomic<MidiPortService*> installedService { nullptr };

    class SystemOutputPort : public MidiOutputPort
    {
    public:
        explicit SystemOutputPort (std::unique_ptr<juce::MidiOutput> o) : output (std::move (o)) {}

        juce::String getName() const override                                 { return output->getName(); }
        void sendMessageNow (const juce::MidiMessage& m) override              { output->sendMessageNow (m); }
        void sendBlockOfMessagesNow (const juce::MidiBuffer& b) override       { output->sendBlockOfMessagesNow (b); }

    private:
        std::unique_ptr<juce::MidiOutput> output;
    };

    class SystemInputPort : public MidiInputPort
    {
    public:
        explicit SystemInputPort (std::unique_ptr<juce::MidiInput> i) : input (std::move (i)) {}
        ~SystemInputPort() override                                           { input->stop(); }

        juce::String getName() const override                                 { return input->getName(); }
        void start() override                                                 { input->start(); }
        void stop() override                                                  { input->stop(); }

    private:
        std::unique_ptr<juce::MidiInput> input;
    };

    juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
    {
        juce::StringArray names;

        for (const auto& d : devices)
            names.add (d.name);

        return names;
    }
}

MidiPortService& MidiPorts::service()
{
    static SystemMidiService systemService;

    if (auto* s = installedService.load())
        return *s;

    return systemService;
}

MidiPorts::ScopedService::ScopedService (MidiPortService& replacement)
    : previous (installedService.exchange (&replacement))
{
    portsMayHaveChanged();
}

MidiPorts::ScopedService::~ScopedService()
{
    installedService.store (previous);
    portsMayHaveChanged();
}

//==============================================================================
namespace
{
    /** Compares the port lists every second, and at once when asked, and tells the listeners
        when they differ. Lives while anyone listens. */
    class PortWatcher : private juce::Timer,
                        private juce::AsyncUpdater
    {
    public:
        PortWatcher()                   { last = currentLists(); startTimer (1000); }
        ~PortWatcher() override         { stopTimer(); cancelPendingUpdate(); }

        void check()
        {
            const auto now = currentLists();

            if (now == last)
                return;

            last = now;
            listeners.call ([] (MidiPortsListener& l) { l.midiPortsChanged(); });
        }

        void changed()                  { triggerAsyncUpdate(); }

        juce::ListenerList<MidiPortsListener> listeners;

    private:
        static juce::String currentLists()
        {
            return MidiPorts::getOutputNames().joinIntoString ("\n") + "\n\n" + MidiPorts::getInputNames().joinIntoString ("\n");
        }

        void timerCallback() override       { check(); }
        void handleAsyncUpdate() override   { check(); }

        juce::String last;
    };

    std::mutex watcherLock;
    std::unique_ptr<PortWatcher> watcher;
}

void MidiPorts::addListener (MidiPortsListener* listener)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::lock_guard<std::mutex> guard (watcherLock);

    if (watcher == nullptr)
        watcher = std::make_unique<PortWatcher>();

    watcher->listeners.add (listener);
}

void MidiPorts::removeListener (MidiPortsListener* listener)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::lock_guard<std::mutex> guard (watcherLock);

    if (watcher == nullptr)
        return;

    watcher->listeners.remove (listener);

    if (watcher->listeners.isEmpty())
        watcher = nullptr;
}

void MidiPorts::portsMayHaveChanged()
{
    const std::lock_guard<std::mutex> guard (watcherLock);

    if (watcher != nullptr)
        watcher->changed();
}

std::unique_ptr<MidiOutputPort> MidiPorts::openOutputNamed (const juce::String& name, bool ignoreCase)
{
    const auto index = getOutputNames().indexOf (name, ignoreCase);
    return index >= 0 ? service().openOutput (index) : nullptr;
}

std::unique_ptr<MidiInputPort> MidiPorts::openInputNamed (const juce::String& name, juce::MidiInputCallback* callback,
                                                          bool ignoreCase)
{
    const auto index = getInputNames().indexOf (name, ignoreCase);
    return index >= 0 ? service().openInput (index, callback) : nullptr;
}

//==============================================================================
// Opening goes by the identifier of the listed device, so a machine without a MIDI service
// lists nothing, and nothing is ever asked of the framework for a port that is not there.
juce::StringArray SystemMidiService::getOutputNames()    { return namesOf (juce::MidiOutput::getAvailableDevices()); }
juce::StringArray SystemMidiService::getInputNames()     { return namesOf (juce::MidiInput::getAvailableDevices()); }

std::unique_ptr<MidiOutputPort> SystemMidiService::openOutput (int index)
{
    const auto devices = juce::MidiOutput::getAvailableDevices();

    if (! juce::isPositiveAndBelow (index, devices.size()))
        return nullptr;

    if (auto output = juce::MidiOutput::openDevice (devices[index].identifier))
        return std::make_unique<SystemOutputPort> (std::move (output));

    return nullptr;
}

std::unique_ptr<MidiInputPort> SystemMidiService::openInput (int index, juce::MidiInputCallback* callback)
{
    const auto devices = juce::MidiInput::getAvailableDevices();

    if (callback == nullptr || ! juce::isPositiveAndBelow (index, devices.size()))
        return nullptr;

    if (auto input = juce::MidiInput::openDevice (devices[index].identifier, callback))
        return std::make_unique<SystemInputPort> (std::move (input));

    return nullptr;
}

} // namespace orvik
