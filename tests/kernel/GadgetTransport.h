#pragma once

#include <orvik_simulation/orvik_simulation.h>

#include <condition_variable>
#include <thread>

/**
    The simulated keyboard's transport on a Linux kernel's USB MIDI gadget (configfs with
    usb_f_midi on a UDC): presenting the unit writes its product string and binds the gadget,
    so the kernel's USB host side enumerates it as a class-compliant MIDI keyboard; withdrawing
    unbinds it. What the program sends arrives on the gadget's own raw MIDI device, which this
    transport holds open while the unit is presented, and what the unit sends is written there.

    Presenting and withdrawing take the kernel a while: they run in order on the transport's
    worker thread, as do the unit's timers, so the keyboard's threads never wait for them.
*/
class GadgetTransport : public KeyboardTransport
{
public:
    GadgetTransport (const juce::File& gadget, const juce::String& udc);
    ~GadgetTransport() override;

    void present (const juce::String& product, const juce::StringArray& portNames, Receiver receiver) override;
    void withdraw() override;
    void send (const juce::MidiMessage& message, double delayMs) override;
    void runLater (std::function<void()> action, double delayMs) override;

    /** Blocks until every queued presenting, withdrawing and timer due by now has run. */
    void settle();

    /** Lines telling what the gadget did (bound, card found, unbound), for the check's log. */
    std::function<void (const juce::String&)> log;

private:
    void doPresent (const juce::String& product, Receiver receiver);
    void doWithdraw();
    void readLoop();
    void say (const juce::String& text);

    const juce::File gadget;
    const juce::String udc;

    std::mutex lock;
    bool quitting = false;          // the reader's

    std::mutex deviceLock;
    int device = -1;
    Receiver receiver;
    orvik::MidiByteStream bytes;
    double lastWriteMs = 0.0;

    std::thread reader;
    orvik::TimedQueue work;         // last: its thread ends first
};
