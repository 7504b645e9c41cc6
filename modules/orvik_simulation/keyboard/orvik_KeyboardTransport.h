#pragma once

/**
    How a simulated keyboard meets the program: the ports it presents, what reaches it, what it
    sends, and its own timers. One keyboard, two transports: the in-process virtual MIDI
    service (VirtualKeyboardTransport) and, on a Linux kernel with a USB MIDI gadget, the
    gadget's raw MIDI device (the kernel check's transport), so the same keyboard behaviour is
    met by the tests and by the real MIDI stack.
*/
class KeyboardTransport
{
public:
    /** What the program sent the unit, and when it arrived (milliseconds). */
    using Receiver = std::function<void (const juce::MidiMessage&, double)>;

    virtual ~KeyboardTransport() = default;

    /** The unit appears: on USB as the product named, on a virtual service with these port
        names (one output and one input each). Everything the program sends it goes to the
        receiver, on a thread of the transport. */
    virtual void present (const juce::String& product, const juce::StringArray& portNames, Receiver receiver) = 0;

    /** The unit goes: every port it presented disappears. */
    virtual void withdraw() = 0;

    /** The unit sends a message on its first port, after the given delay. */
    virtual void send (const juce::MidiMessage& message, double delayMs) = 0;

    /** Runs one of the unit's own actions on a thread of the transport after the delay. */
    virtual void runLater (std::function<void()> action, double delayMs) = 0;
};

/** The keyboard's ports on the in-process virtual MIDI service. */
class VirtualKeyboardTransport : public KeyboardTransport
{
public:
    explicit VirtualKeyboardTransport (orvik::VirtualMidiService& s) : service (s) {}
    ~VirtualKeyboardTransport() override        { withdraw(); }

    void present (const juce::String&, const juce::StringArray& portNames, Receiver receiver) override
    {
        for (const auto& name : portNames)
            handles.push_back (service.presentOutput (name, receiver));

        for (const auto& name : portNames)
        {
            handles.push_back (service.presentInput (name));

            if (firstInput < 0)
                firstInput = handles.back();
        }
    }

    void withdraw() override
    {
        for (auto h : handles)
            service.withdraw (h);

        handles.clear();
        firstInput = -1;
    }

    void send (const juce::MidiMessage& message, double delayMs) override
    {
        if (firstInput >= 0)
            service.sendFromPeer (firstInput, message, delayMs);
    }

    void runLater (std::function<void()> action, double delayMs) override
    {
        service.runLater (std::move (action), delayMs);
    }

private:
    orvik::VirtualMidiService& service;
    std::vector<int> handles;
    int firstInput = -1;
};
