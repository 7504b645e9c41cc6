#pragma once

namespace orvik
{

//==============================================================================
/**
    An in-process MIDI service for tests: peers present named ports on it, receive
    what the program sends (in order, with the time it arrived) and answer on the
    service's own delivery thread, as a real input callback would be called.

    Ports are listed in the order they were presented. A port that is withdrawn
    disappears from the lists; an output the program still holds to it goes dead,
    and an input the program still holds receives nothing more from it.
*/
class VirtualMidiService : public MidiPortService
{
public:
    /** What a peer receives: the message and the time it arrived, in milliseconds. */
    using Receiver = std::function<void (const juce::MidiMessage&, double)>;

    VirtualMidiService();
    ~VirtualMidiService() override;

    //==============================================================================
    /** Presents a port that the program sees as a MIDI output; returns its handle. */
    int presentOutput (const juce::String& name, Receiver receiver);

    /** Presents a port that the program sees as a MIDI input; returns its handle. */
    int presentInput (const juce::String& name);

    /** Takes a port away. */
    void withdraw (int handle);

    /** Sends a message from a peer's port to every input the program has open on it,
        on the delivery thread, after the given delay. */
    void sendFromPeer (int inputHandle, const juce::MidiMessage& message, double delayMs = 0.0);

    /** Runs a peer's action on the delivery thread after the given delay. */
    void runLater (std::function<void()> action, double delayMs);

    /** How many inputs the program has open on this port. */
    int numOpenConnections (int inputHandle) const;

    /** Another program holds the device behind the ports of this name (or lets it go): while
        held, opening them is refused as a system service refuses a device in use. */
    void holdElsewhere (const juce::String& name, bool held = true);

    //==============================================================================
    juce::StringArray getOutputNames() override;
    juce::StringArray getInputNames() override;
    std::unique_ptr<MidiOutputPort> openOutput (int index) override;
    std::unique_ptr<MidiInputPort> openInput (int index, juce::MidiInputCallback* callback) override;
    juce::uint64 changeCount() override         { return changes.load(); }
    bool announcesChanges() override            { return true; }
    bool heldElsewhere (bool output, const juce::String& name, bool ignoreCase) override;

    /** The service as one this user may not open (or, with none, as it is): while set it lists
        nothing and says why. */
    void setServiceProblem (PortProblem problem);
    PortProblem serviceProblem() override;

    static double now()     { return TimedQueue::now(); }

private:
    struct Port;
    struct Connection;
    class OutputPort;
    class InputPort;

    int present (const juce::String& name, bool isOutput, std::shared_ptr<Receiver> receiver);
    juce::StringArray namesOf (bool outputs);
    std::shared_ptr<Port> portAt (bool outputs, int index);

    mutable std::mutex lock;
    std::vector<std::shared_ptr<Port>> ports;
    std::vector<std::shared_ptr<Connection>> connections;
    int nextHandle = 1;
    std::atomic<juce::uint64> changes { 0 };
    PortProblem refusal;
    TimedQueue deliveries;      // last: its thread ends first, before the ports go
};

} // namespace orvik
