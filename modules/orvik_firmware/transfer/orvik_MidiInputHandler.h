#pragma once

namespace orvik
{

/** Where a write stands, as a value: the phase the transfer is in and the image's bytes that
    have reached the keyboard. */
struct UpgradeProgress
{
    enum class Phase { connecting, erasing, installing };

    Phase phase = Phase::connecting;
    juce::int64 bytesDone = 0, bytesInAll = 0;
};

/** What the firmware transfer needs of the wizard that runs it. */
class UpgradeProgressListener
{
public:
    virtual ~UpgradeProgressListener() = default;

    /** The product being upgraded. */
    virtual int getUpgradePid() const = 0;

    /** Progress inside wizard step `step` (0-based) as done / total. */
    virtual void setPartialProgress2 (int step, int done, int total) = 0;

    /** A short text naming the phase. */
    virtual void setHeading (const juce::String& text) = 0;

    /** The same progress as a value: the phase and the image's bytes acknowledged. */
    virtual void progressed (const UpgradeProgress&) {}
};

//==============================================================================
/**
    Owns the MIDI input and output opened to a device in upgrade mode, holds the firmware
    image and writes it block by block, waiting for the device's reply to each.

    The device's replies arrive on the MIDI input thread and only set the flags below; the
    transfer (on a thread of its own while the message thread waits for it) clears and polls
    them, and hands its progress to the owner on the message thread.
*/
class MidiInputHandler : public juce::MidiInputCallback
{
public:
    explicit MidiInputHandler (UpgradeProgressListener& owner);
    ~MidiInputHandler() override;

    /** Opens the input (name compared ignoring case) and the output (exact name) and starts the input. */
    void start (const juce::String& name);

    bool isOpen() const;

    /** Why the last start() did not open both ports; none when it did. */
    PortProblem getOpenProblem() const                  { return openProblem; }

    /** Loads the image from a file, replacing any loaded before. */
    void openProgram (const juce::File& file);

    /** Loads the image from bytes already read (and checked) elsewhere; origin names where
        they came from. Exactly these bytes are written. */
    void openProgram (const juce::MemoryBlock& image, const juce::File& origin);

    /** The whole transfer: connect, erase, the blocks, reset. */
    juce::Result sendProgram();

    /** Asks a running write to stop at its next safe point: after the block under way has
        been answered, never inside it. The write then fails as a lost reply does, and the
        unit stays in upgrade mode for the next attempt. A write that has not erased the unit
        yet does not start: the unit keeps its firmware. The request stays for every later
        write of the process. Safe to call from a signal handler. */
    static void requestStop() noexcept;

    /** Whether requestStop() was called. */
    static bool wasStopRequested() noexcept;

    /** What a write stopped before the erase fails with: it starts "Nothing was written". */
    static constexpr const char* stoppedBeforeWriteText
        = "Nothing was written: the write was stopped before the keyboard was erased, so it keeps the firmware it had.";

    /** Whether the last write was stopped before the erase (and failed with stoppedBeforeWriteText). */
    bool wasStoppedBeforeErase() const                  { return stoppedBeforeErase; }

    /** Closes the ports (an output opened without an input stays open until the next start). */
    void stop();

    void resetStatusBits();
    int get_pid() const                                 { return pid; }

    juce::uint64 getFirmwareSize() const                { return firmwareSize; }

    /** What the transfer is doing now; readable from any thread (the upgrade benchmark names
        the phase in which the window stalled). */
    enum class Phase { idle, frame, blockBytes, blockPoll, secondPoll, reset };
    Phase getPhase() const                              { return phase.load (std::memory_order_relaxed); }

    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override;
    void handlePartialSysexMessage (juce::MidiInput*, const juce::uint8*, int, double) override {}

    // The device's replies.
    std::atomic<bool> bResetAck { false }, bWriteAck { false }, bEraseAck { false }, bConnectAck { false },
                      bPowerCycle { false }, bSpare { false }, bNote3 { false };

private:
    juce::Result transfer();
    bool stoppedBeforeErase = false;

    /** A block of the image as it is sent: the write frame with its counter, 512 bytes of the
        image from position (zeros past its end) and the checksum. */
    using Block = std::array<juce::uint8, (size_t) blockSize>;
    Block blockAt (juce::uint64 position, juce::uint8 counter) const;

    /** Every block, each answered (or answered after a second wait) before the next; stops at
        a safe point when asked to. */
    juce::Result writeBlocks (int total);

    /** The reset frame and the wait for its reply; false when the unit asks to be powered off
        and on instead. */
    bool resetAfterWrite();
    void report (std::function<void()> call);
    void sendFrame (const juce::uint8 (&frame)[17], juce::uint8 parameter);
    void sendByte (juce::uint8 b);
    bool poll (const std::atomic<bool>& flag);

    UpgradeProgressListener& owner;
    std::unique_ptr<MidiInputPort> midiInput;
    std::unique_ptr<MidiOutputPort> midiOutput;
    juce::File firmwareFile;
    juce::HeapBlock<juce::uint8> firmwareData;
    juce::uint64 firmwareSize = 0;
    const int pid;

    std::shared_ptr<std::atomic<bool>> reportsOpen;
    Pacer pacer { [] { sleep_ms (1); } };
    int pollCounter = 0;
    std::atomic<Phase> phase { Phase::idle };
    void enter (Phase p)                                { phase.store (p, std::memory_order_relaxed); }
    juce::MidiBuffer buffer;

    JUCE_DECLARE_NON_COPYABLE (MidiInputHandler)
    PortProblem openProblem;
};

} // namespace orvik
