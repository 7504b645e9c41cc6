#pragma once

/**
    A Tonvela S (Harmek III) keyboard, written from the
    keyboard's side of the protocols: it presents its normal-mode ports, decodes the
    mapping transfer, enters firmware-upgrade mode on request, speaks the upgrade
    protocol with its replies, and can be told to misbehave in every way the protocol
    has to survive.

    Everything it receives is recorded with its arrival time; anything that breaks the
    protocols is reported as a deviation, so tests can catch a faulty sender.
*/
class SimulatedKeyboard
{
public:
    struct Faults
    {
        bool ignoreUpgradeRequests = false;     // never enters upgrade mode
        bool noConnectReply = false;
        bool noEraseReply = false;
        bool noResetReply = false;
        int noReplyToBlock = -1;                // block k (counted from 0 in a transfer) is never answered
        int lostReplyBlock = -1;                // the answer to block k is lost ...
        int lostReplies = 1;                    // ... this many times; the unit repeats it
        double replyRepeatMs = 5500.0;          // each time once the program has waited this long more
        bool powerCycleOnReset = false;         // answers the reset asking for a power cycle
        double replyDelayMs = 0.0;              // every answer comes this late (wall clock)
        int lateReplyBlock = -1;                // the answer to block k alone ...
        double lateReplyMs = 4000.0;            // ... comes once the program has waited this long
        int vanishAtBlock = -1;                 // the unit disappears when block k arrives

        // The repeated and the late answers are placed by the program's own wait clock
        // (orvik::WaitClock), not by the wall clock: 5.5 s of the program's waits is past its
        // first 150-poll reply wait and inside its second on any machine, however slowly the
        // polls themselves run.
    };

    enum class State
    {
        normal,
        enteringUpgrade,
        upgrade,
        gone
    };

    struct Mapping
    {
        int product = -1;
        int mode = -1;
        std::vector<juce::uint8> bytes;
    };

    struct Arrival
    {
        std::vector<juce::uint8> bytes;
        double timeMs;
    };

    static constexpr const char* upgradePortName = "Orvik firmware upgrade";

    /** On the virtual MIDI service. a keyboard model's pid picks the model; with numbered ports the
        names end in " Port 1" and so on. */
    SimulatedKeyboard (orvik::VirtualMidiService& service, int pid = 135, int numberedPorts = 0);

    /** On another transport, which must outlive the keyboard. */
    SimulatedKeyboard (KeyboardTransport& transport, int pid);
    ~SimulatedKeyboard();

    /** The plain port name of a model, for example "Tonvela 5S (HK III)". */
    static juce::String modelName (int pid);

    /** The name of normal-mode port n (1-based). */
    juce::String portName (int n = 1) const;

    int getPid() const                                  { return pid; }

    void setFaults (const Faults& f);
    void setUpgradeDelayMs (double ms);

    /** The user switches the unit off and on: it comes back in normal mode. */
    void powerCycle();

    /** The USB cable is pulled: every port of the unit goes. */
    void unplug();

    /** Plugged in again (or switched on): its normal-mode ports come back. */
    void plugIn();

    /** The unit is switched on in firmware-upgrade mode: only its upgrade ports are there. */
    void startInUpgradeMode();

    /** The user touches a control (by the editor's identifiers: 1 to 21 and 23 the buttons,
        jog wheel and fader, 31 the keys, 32 to 35 the pedals and wheels). In normal operation
        the unit sends, on its first input port, what that control sends under the mapping it
        was last sent (its factory mapping before any) and that mapping's mode; amount is the
        velocity, controller value or bend. Returns the message, or nothing when the unit is
        not in normal operation or the control sends nothing in that mode. */
    std::optional<juce::MidiMessage> play (int controlId, int amount = 100);

    /** The message play() would send, without sending it. */
    std::optional<juce::MidiMessage> messageFor (int controlId, int amount = 100) const;

    //==============================================================================
    State getState() const;
    std::vector<Mapping> getMappings() const;
    juce::StringArray getDeviations() const;
    std::vector<Arrival> getArrivals() const;
    void clearRecords();

    int getUpgradeRequests() const;
    int getConnects() const;
    int getEraseCode() const;                           // -1 before any erase
    int getBlocksWritten() const;
    int getResets() const;
    std::vector<juce::uint8> getImage() const;

private:
    void presentNormalPorts();
    void presentUpgradePorts();
    void withdrawAll();

    void receiveNormal (const juce::MidiMessage& m, double time);
    static std::optional<juce::MidiMessage> messageOf (int status, int number, int amount);
    void receiveUpgrade (const juce::MidiMessage& m, double time);
    void handleUpgradeRequest (int upgradePid);
    void handleFrame();
    void handleBlock();
    void reply (int note, int velocity = 64);
    void deviation (const juce::String& what);
    void later (double delayMs, std::function<void()> action);
    void afterProgramWaited (double ms, std::function<void()> action);
    void whenWaitClockReaches (juce::int64 due, std::function<void()> action);

    std::unique_ptr<KeyboardTransport> ownTransport;
    KeyboardTransport& transport;
    const int pid;
    const int numberedPorts;

    // Shared with the actions the unit has scheduled, which may run after it has gone.
    struct Life
    {
        std::recursive_mutex lock;
        bool alive = true;
    };

    std::shared_ptr<Life> life { std::make_shared<Life>() };

    Faults faults;
    double upgradeDelayMs = 200.0;
    State state = State::normal;

    // what was received
    std::vector<Arrival> arrivals;
    juce::StringArray deviations;
    std::vector<Mapping> mappings;

    // the mapping transfer decoder
    enum class Transfer { idle, marker, body, endMarker };
    Transfer transfer = Transfer::idle;
    Mapping current;

    // the upgrade protocol decoder
    std::vector<juce::uint8> frame;
    bool markerBeforeFrame = false;
    int upgradeRequests = 0, connects = 0, eraseCode = -1, blocks = 0, resets = 0;
    std::vector<juce::uint8> image;
};
