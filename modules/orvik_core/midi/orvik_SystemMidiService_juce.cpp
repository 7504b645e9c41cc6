// The operating system's MIDI service through the framework's device classes, where the program
// does not speak to the service itself.

namespace orvik
{

namespace
{
    // Owns the opened device and passes each call straight through. The pointer must not be null,
    // since nothing here tests it; portIfNamed() turns a null device away before a port is built.
    class JuceOutputPort : public MidiOutputPort
    {
    public:
        explicit JuceOutputPort (std::unique_ptr<juce::MidiOutput> o) : output (std::move (o)) {}

        juce::String getName() const override                                 { return output->getName(); }
        void sendMessageNow (const juce::MidiMessage& m) override              { output->sendMessageNow (m); }
        void sendBlockOfMessagesNow (const juce::MidiBuffer& b) override       { output->sendBlockOfMessagesNow (b); }

    private:
        std::unique_ptr<juce::MidiOutput> output;
    };

    class JuceInputPort : public MidiInputPort
    {
    public:
        explicit JuceInputPort (std::unique_ptr<juce::MidiInput> i) : input (std::move (i)) {}
        // The body runs before the member is destroyed, so the input is stopped while the device
        // still exists.
        ~JuceInputPort() override                                             { input->stop(); }

        juce::String getName() const override                                 { return input->getName(); }
        // An opened input stays silent until this is called.
        void start() override                                                 { input->start(); }
        void stop() override                                                  { input->stop(); }

    private:
        std::unique_ptr<juce::MidiInput> input;
    };

    juce::Array<PortAddress> addressesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
    {
        juce::Array<PortAddress> addresses;

        for (const auto& d : devices)
            addresses.add ({ d.name, d.identifier });

        return addresses;
    }
}

// Empty, as the framework keeps the state, but it must be a complete type by the destructor below,
// which destroys the pointer to it.
struct SystemMidiService::Impl {};

SystemMidiService::SystemMidiService (Context*) {}
SystemMidiService::~SystemMidiService() = default;

juce::Array<PortAddress> SystemMidiService::listOutputs()   { return addressesOf (juce::MidiOutput::getAvailableDevices()); }
juce::Array<PortAddress> SystemMidiService::listInputs()    { return addressesOf (juce::MidiInput::getAvailableDevices()); }
// An empty problem means there is none.
PortProblem SystemMidiService::serviceProblem()              { return {}; }
// Stays at 0, so comparing counts tells a caller nothing here; a change shows by listing the ports
// again.
juce::uint64 SystemMidiService::changeCount()                { return 0; }
bool SystemMidiService::announcesChanges()                   { return false; }

namespace
{
    // Opening goes by the identifier of the listed device, and the device opened must carry the
    // listed name: the port of one or the other kind over what the framework opened, or the
    // reason there is none.
    template <typename Port, typename Device>
    std::unique_ptr<Port> portIfNamed (std::unique_ptr<Device> device, const PortAddress& address, PortProblem& why)
    {
        if (device == nullptr)
        {
            why = { PortProblem::failed, "it is in use by another program or cannot be opened" };
            return nullptr;
        }

        // The device came in by value, so returning here destroys it and closes what was just
        // opened.
        if (device->getName() != address.name)
        {
            why = { PortProblem::notFound, {} };
            return nullptr;
        }

        return std::make_unique<Port> (std::move (device));
    }
}

std::unique_ptr<MidiOutputPort> SystemMidiService::openOutputAt (const PortAddress& address, PortProblem& why)
{
    // On success why is left as the caller passed it, so success is judged by the returned
    // pointer, not by why.
    return portIfNamed<JuceOutputPort> (juce::MidiOutput::openDevice (address.identifier), address, why);
}

std::unique_ptr<MidiInputPort> SystemMidiService::openInputAt (const PortAddress& address, juce::MidiInputCallback* callback,
                                                               PortProblem& why)
{
    // Without a callback no device is opened: the null pointer takes portIfNamed()'s first branch
    // and comes back as a failed problem.
    return portIfNamed<JuceInputPort> (callback != nullptr ? juce::MidiInput::openDevice (address.identifier, callback)
                                                           : std::unique_ptr<juce::MidiInput>(),
                                       address, why);
}

} // namespace orvik
