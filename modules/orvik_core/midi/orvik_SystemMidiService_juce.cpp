// The operating system's MIDI service through the framework's device classes, where the program
// does not speak to the service itself.

namespace orvik
{

namespace
{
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
        ~JuceInputPort() override                                             { input->stop(); }

        juce::String getName() const override                                 { return input->getName(); }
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

    juce::StringArray namesOf (const juce::Array<PortAddress>& addresses)
    {
        juce::StringArray names;

        for (const auto& a : addresses)
            names.add (a.name);

        return names;
    }
}

struct SystemMidiService::Impl {};

SystemMidiService::SystemMidiService() = default;
SystemMidiService::~SystemMidiService() = default;

juce::Array<PortAddress> SystemMidiService::listOutputs()   { return addressesOf (juce::MidiOutput::getAvailableDevices()); }
juce::Array<PortAddress> SystemMidiService::listInputs()    { return addressesOf (juce::MidiInput::getAvailableDevices()); }
juce::StringArray SystemMidiService::getOutputNames()        { return namesOf (listOutputs()); }
juce::StringArray SystemMidiService::getInputNames()         { return namesOf (listInputs()); }
PortProblem SystemMidiService::serviceProblem()              { return {}; }
juce::uint64 SystemMidiService::changeCount()                { return 0; }

// Opening goes by the identifier of the listed device, and the device opened must carry the
// listed name.
std::unique_ptr<MidiOutputPort> SystemMidiService::openOutputAt (const PortAddress& address, PortProblem& why)
{
    if (auto output = juce::MidiOutput::openDevice (address.identifier))
    {
        if (output->getName() == address.name)
            return std::make_unique<JuceOutputPort> (std::move (output));

        why = { PortProblem::notFound, {} };
        return nullptr;
    }

    why = { PortProblem::failed, "it is in use by another program or cannot be opened" };
    return nullptr;
}

std::unique_ptr<MidiInputPort> SystemMidiService::openInputAt (const PortAddress& address, juce::MidiInputCallback* callback,
                                                               PortProblem& why)
{
    if (callback != nullptr)
    {
        if (auto input = juce::MidiInput::openDevice (address.identifier, callback))
        {
            if (input->getName() == address.name)
                return std::make_unique<JuceInputPort> (std::move (input));

            why = { PortProblem::notFound, {} };
            return nullptr;
        }
    }

    why = { PortProblem::failed, "it is in use by another program or cannot be opened" };
    return nullptr;
}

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
    return MidiPortService::openOutputNamed (name, ignoreCase, why);
}

std::unique_ptr<MidiInputPort> SystemMidiService::openInputNamed (const juce::String& name, juce::MidiInputCallback* callback,
                                                                  bool ignoreCase, PortProblem& why)
{
    return MidiPortService::openInputNamed (name, callback, ignoreCase, why);
}

} // namespace orvik
