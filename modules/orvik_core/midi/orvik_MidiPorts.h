#pragma once

namespace orvik
{

class Context;

//==============================================================================
/** An open MIDI output. Closing it is destroying it. */
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;

    virtual juce::String getName() const = 0;
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
    virtual void sendBlockOfMessagesNow (const juce::MidiBuffer& buffer) = 0;

    /** False once the port it was connected to has gone (unplugged, switched to another mode,
        re-enumerated): what is sent from then on reaches nobody. */
    virtual bool isConnected() const            { return true; }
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

    /** False once the port it listens to has gone, even when a port of the same name has come
        back since: nothing more arrives through this one, it has to be opened again. */
    virtual bool isConnected() const            { return true; }
};

//==============================================================================
/** Why a port could not be opened, or why nothing can be listed. */
struct PortProblem
{
    enum Kind
    {
        none,
        notFound,       // no port of that name is there (now)
        inUse,          // another program holds the device
        noAccess,       // the MIDI service refuses this user
        noService,      // there is no MIDI service on this machine
        failed          // anything else; detail says what
    };

    Kind kind = none;
    juce::String detail;

    explicit operator bool() const              { return kind != none; }

    /** What to tell the user, naming the port where it matters and what to do about it. */
    juce::String describe (const juce::String& portName) const;

    /** The cause in a few words, for a status line or an empty list (the service's problems). */
    juce::String summary() const;
};

//==============================================================================
/** What the program needs of a MIDI service: the port names in the service's order,
    and ports opened by their position in those lists. */
class Context;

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

    /** Opens the port listed under this name, checking that the port opened carries it; null
        with the reason in why otherwise. A service that can tell a port held by another program
        or a refused connection says so here. */
    virtual std::unique_ptr<MidiOutputPort> openOutputNamed (const juce::String& name, bool ignoreCase, PortProblem& why);
    virtual std::unique_ptr<MidiInputPort> openInputNamed (const juce::String& name, juce::MidiInputCallback* callback,
                                                           bool ignoreCase, PortProblem& why);

    /** Why the service itself cannot be used (no access, none there); none when it can. */
    virtual PortProblem serviceProblem()        { return {}; }

    /** True when the service knows that another program holds the device behind the port of
        this name: the port opened by name that does not open is then "in use", not "failed". */
    virtual bool heldElsewhere (bool output, const juce::String& name, bool ignoreCase)
    {
        juce::ignoreUnused (output, name, ignoreCase);
        return false;
    }

    /** Grows with every port that came or went, so a port unplugged and plugged back between
        two looks at the lists still counts as a change. */
    virtual juce::uint64 changeCount()          { return 0; }

    /** True while the service calls MidiPorts::portsMayHaveChanged itself whenever a port comes
        or goes, so that nobody needs to look at the lists from time to time. */
    virtual bool announcesChanges()             { return false; }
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
    /** The service in use in the context in use: the operating system's (the context's own,
        made when first asked for), unless a ScopedService has put another in its place. */
    static MidiPortService& service();

    /** Routes all MIDI through another service (the simulator's, a test's) for as long as it
        lives, in the context in use; the service in use before comes back in that context
        when it ends. Create and end it on one thread, with no port of the service open. */
    class ScopedService
    {
    public:
        explicit ScopedService (MidiPortService& replacement);
        ~ScopedService();

    private:
        Context& context;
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

    /** The same for the listeners of one context (a service's own thread tells its owner's). */
    static void portsMayHaveChanged (Context& context);

    static juce::StringArray getOutputNames()     { return service().getOutputNames(); }
    static juce::StringArray getInputNames()      { return service().getInputNames(); }

    /** Opens the output listed under exactly this name (letter case included); when it does
        not open, why (if given) says why. */
    static std::unique_ptr<MidiOutputPort> openOutputNamed (const juce::String& name, bool ignoreCase = false,
                                                            PortProblem* why = nullptr);

    /** Opens the input listed under this name. */
    static std::unique_ptr<MidiInputPort> openInputNamed (const juce::String& name, juce::MidiInputCallback* callback,
                                                          bool ignoreCase = true, PortProblem* why = nullptr);

    /** Why the MIDI service cannot be used at all; none when it can. */
    static PortProblem serviceProblem()          { return service().serviceProblem(); }
};

//==============================================================================
/** Where a port was listed: its name and the service's own identifier for it. */
struct PortAddress
{
    juce::String name;
    juce::String identifier;
};

/** The operating system's MIDI service. On Linux it speaks to the ALSA sequencer itself, so
    that a refused connection (another program holds the device), a subscription dropped when
    a device goes, and a sequencer this user may not open are all seen; elsewhere it goes
    through the framework's device classes. */
class SystemMidiService : public MidiPortService
{
public:
    /** The context it serves: the port changes it hears of on its own thread are told to that
        context's listeners (none: the context in use). */
    explicit SystemMidiService (Context* owner = nullptr);
    ~SystemMidiService() override;

    juce::StringArray getOutputNames() override;
    juce::StringArray getInputNames() override;
    std::unique_ptr<MidiOutputPort> openOutput (int index) override;
    std::unique_ptr<MidiInputPort> openInput (int index, juce::MidiInputCallback* callback) override;
    std::unique_ptr<MidiOutputPort> openOutputNamed (const juce::String& name, bool ignoreCase, PortProblem& why) override;
    std::unique_ptr<MidiInputPort> openInputNamed (const juce::String& name, juce::MidiInputCallback* callback,
                                                   bool ignoreCase, PortProblem& why) override;
    PortProblem serviceProblem() override;
    juce::uint64 changeCount() override;
    bool announcesChanges() override;

    /** The outputs and inputs with their identifiers, in the service's order. */
    juce::Array<PortAddress> listOutputs();
    juce::Array<PortAddress> listInputs();

    /** Opens the port at a listed address, if it still carries the listed name: a port that
        went and was replaced by another at the same address is reported as gone (notFound),
        never opened in its place. */
    std::unique_ptr<MidiOutputPort> openOutputAt (const PortAddress& address, PortProblem& why);
    std::unique_ptr<MidiInputPort> openInputAt (const PortAddress& address, juce::MidiInputCallback* callback, PortProblem& why);

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

} // namespace orvik
