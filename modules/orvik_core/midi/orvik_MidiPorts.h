#pragma once

namespace orvik
{

//==============================================================================
/** An open MIDI output. Closing it is destroying it. */
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;

    virtual juce::String getName() const = 0;
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
    virtual void sendBlockOfMessagesNow (const juce::MidiBuffer& buffer) = 0;
};

/** An open MIDI input. Its callback runs on a thread of the service, never on the
    message thread; destroying the port stops the callbacks before it returns. */
class MidiInputPort
{
public:
    virtual ~MidiInputPort() = default;

    virtual juce::String getName() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

//==============================================================================
/** What the program needs of a MIDI service: the port names in the service's order,
    and ports opened by their position in those lists. */
class MidiPortService
{
public:
    virtual ~MidiPortService() = default;

    virtual juce::StringArray getOutputNames() = 0;
    virtual juce::StringArray getInputNames() = 0;

    /** Null when there is no such port or it does not open. */
    virtual std::unique_ptr<MidiOutputPort> openOutput (int index) = 0;

    /** Null when there is no such port or it does not open. Messages reach the callback
        once the port is started; the callback's source argument may be null. */
    virtual std::unique_ptr<MidiInputPort> openInput (int index, juce::MidiInputCallback* callback) = 0;
};

//==============================================================================
/** Told on the message thread that the lists of ports have changed: a keyboard came or went. */
struct MidiPortsListener
{
    virtual ~MidiPortsListener() = default;
    virtual void midiPortsChanged() = 0;
};

//==============================================================================
/** Every part of the program lists, opens, sends and receives MIDI through here. */
struct MidiPorts
{
    /** The service in use: the operating system's, unless a ScopedService has put another
        in its place. */
    static MidiPortService& service();

    /** Routes all MIDI through another service (the simulator's, a test's) for as long as it
        lives; the service in use before comes back when it ends. Create and end it on one
        thread, with no port of the service open. */
    class ScopedService
    {
    public:
        explicit ScopedService (MidiPortService& replacement);
        ~ScopedService();

    private:
        MidiPortService* const previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedService)
    };

    /** Listeners hear of ports coming and going, on the message thread: while any listens,
        the port lists are compared every second (listing only, never opening), and at once
        when a service reports a change. Add and remove on the message thread. */
    static void addListener (MidiPortsListener* listener);
    static void removeListener (MidiPortsListener* listener);

    /** A service's news (from any thread) that its ports changed: the lists are compared at once. */
    static void portsMayHaveChanged();

    static juce::StringArray getOutputNames()     { return service().getOutputNames(); }
    static juce::StringArray getInputNames()      { return service().getInputNames(); }

    /** Opens the output listed under exactly this name (letter case included). */
    static std::unique_ptr<MidiOutputPort> openOutputNamed (const juce::String& name, bool ignoreCase = false);

    /** Opens the input listed under this name. */
    static std::unique_ptr<MidiInputPort> openInputNamed (const juce::String& name, juce::MidiInputCallback* callback,
                                                          bool ignoreCase = true);
};

/** The operating system's MIDI service, through the framework's device classes. */
class SystemMidiService : public MidiPortService
{
public:
    juce::StringArray getOutputNames() override;
    juce::StringArray getInputNames() override;
    std::unique_ptr<MidiOutputPort> openOutput (int index) override;
    std::unique_ptr<MidiInputPort> openInput (int index, juce::MidiInputCallback* callback) override;
};

} // namespace orvik
