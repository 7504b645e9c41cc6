/*
 * Plays the keyboard's end of two MIDI protocols. The ports on show decide the path: normal ports
 * feed receiveNormal, which decodes mapping transfers and upgrade requests, and upgrade ports feed
 * receiveUpgrade, which gathers bytes into command frames and write blocks and answers them
 * through reply. The state field ties the two together, and delayed steps check it again when they
 * run, because the unit may have been unplugged or restarted meanwhile. Received data, faults and
 * counters are shared with the scheduled actions and guarded by the recursive lock in life. The
 * last stored mapping then decides what play sends back.
 */
namespace
{
    // A frame is 10 preamble bytes, 4 identifier bytes, command, parameter and checksum: 10 + 4 +
    // 3 = 17. A write block is such a frame followed by its data and one more checksum: 17 + 512 +
    // 1 = 530.
    constexpr int frameSize = 17;
    constexpr int blockSize = 530;
    constexpr int blockDataSize = 512;

    const juce::uint8 identifier[4] = { 0x1D, 0x03, 0x00, 0x49 };

    juce::String hex (const std::vector<juce::uint8>& bytes)
    {
        return juce::String::toHexString (bytes.data(), (int) bytes.size());
    }

    // The size is tested first, so the indexing never runs past a shorter message.
    bool isMarker (const std::vector<juce::uint8>& b)
    {
        return b.size() == 3 && b[0] == 0xEF && b[1] == 0x7F && b[2] == 0x7F;
    }

    // Checks length and status alone; the callers must still check that both data bytes are at
    // most 15 before joining them.
    bool isNibbleNote (const std::vector<juce::uint8>& b)
    {
        return b.size() == 3 && b[0] == 0x9F;
    }

    // Adds the first count bytes and keeps the low eight bits; count must not exceed the size. For
    // a connect frame with parameter 0 the sum is 10 * 0x55 + 0x69 + 0x7F = 1082, which leaves
    // 0x3A.
    int sumOf (const std::vector<juce::uint8>& bytes, size_t count)
    {
        int sum = 0;

        for (size_t i = 0; i < count; ++i)
            sum += bytes[i];

        return sum & 0xFF;
    }

    /** The address a keyboard answers to in the upgrade request. */
    int upgradeAddressOf (int pid)
    {
        return orvik::EarlierKeyboardModels::addressOf (pid);
    }
}

//==============================================================================
SimulatedKeyboard::SimulatedKeyboard (orvik::VirtualMidiService& s, int p, int numbered)
    : ownTransport (std::make_unique<VirtualKeyboardTransport> (s)), transport (*ownTransport), pid (p), numberedPorts (numbered)
{
    presentNormalPorts();
}

SimulatedKeyboard::SimulatedKeyboard (KeyboardTransport& t, int p)
    : transport (t), pid (p), numberedPorts (0)
{
    // The receiver takes this same lock, so a message arriving on another thread waits until the
    // ports are fully presented.
    std::lock_guard<std::recursive_mutex> guard (life->lock);
    presentNormalPorts();
}

// Clearing alive under the lock makes every action still scheduled a no-op. Those actions hold
// their own share of life, so the mutex they lock outlives the keyboard.
SimulatedKeyboard::~SimulatedKeyboard()
{
    std::lock_guard<std::recursive_mutex> guard (life->lock);
    life->alive = false;
    withdrawAll();
}

juce::String SimulatedKeyboard::modelName (int pid)
{
    // A product that is not a keyboard model is presented as the first model.
    const auto* model = orvik::KeyboardModels::withPid (pid);
    return (model != nullptr ? *model : orvik::KeyboardModels::all().front()).portName();
}

// Without numbered ports n is ignored and the plain model name is used; otherwise n = 2 gives the
// model name followed by " Port 2".
juce::String SimulatedKeyboard::portName (int n) const
{
    return numberedPorts > 0 ? modelName (pid) + " Port " + juce::String (n) : modelName (pid);
}

void SimulatedKeyboard::setFaults (const Faults& f)
{
    std::lock_guard<std::recursive_mutex> guard (life->lock);
    faults = f;
}

void SimulatedKeyboard::setUpgradeDelayMs (double ms)
{
    std::lock_guard<std::recursive_mutex> guard (life->lock);
    upgradeDelayMs = ms;
}

// Mappings, image, counters and faults survive the restart; what is lost is the decoder's position
// in a transfer.
void SimulatedKeyboard::powerCycle()
{
    std::lock_guard<std::recursive_mutex> guard (life->lock);
    withdrawAll();
    presentNormalPorts();
}

void SimulatedKeyboard::unplug()
{
    std::lock_guard<std::recursive_mutex> guard (life->lock);
    withdrawAll();
}

// Goes through the full cycle, so calling it while ports are still present withdraws them before
// presenting new ones.
void SimulatedKeyboard::plugIn()
{
    powerCycle();
}

void SimulatedKeyboard::startInUpgradeMode()
{
    std::lock_guard<std::recursive_mutex> guard (life->lock);
    withdrawAll();
    presentUpgradePorts();
}

//==============================================================================
void SimulatedKeyboard::presentNormalPorts()
{
    // State and decoder are set before the ports appear, since a message may come in as soon as
    // they do. A transfer broken off by the restart is forgotten here.
    state = State::normal;
    transfer = Transfer::idle;
    juce::StringArray names;

    // With numberedPorts at 0 this still makes one port, under the plain name; at 3 it makes Port
    // 1 to Port 3.
    for (int n = 1; n <= juce::jmax (1, numberedPorts); ++n)
        names.add (portName (n));

    transport.present (modelName (pid), names, [this] (const juce::MidiMessage& m, double t) { receiveNormal (m, t); });
}

// Drops bytes left from an earlier session so that they cannot be joined to a new frame. The image
// and block count stay as they are until an erase command.
void SimulatedKeyboard::presentUpgradePorts()
{
    state = State::upgrade;
    frame.clear();
    markerBeforeFrame = false;
    transport.present (upgradePortName, { upgradePortName }, [this] (const juce::MidiMessage& m, double t) { receiveUpgrade (m, t); });
}

// Leaves the state at gone, so a caller that wants another state must set it after this call, not
// before.
void SimulatedKeyboard::withdrawAll()
{
    transport.withdraw();
    state = State::gone;
}

// The action runs with the lock held, and because the lock is recursive it may call the public
// methods. The captured share of life is tested before anything reached through this is touched.
void SimulatedKeyboard::later (double delayMs, std::function<void()> action)
{
    transport.runLater ([this, shared = life, action]
                      {
                          std::lock_guard<std::recursive_mutex> guard (shared->lock);

                          if (shared->alive)
                              action();
                      },
                      delayMs);
}

// Rounds up so that a fraction of a millisecond is never cut off: 0.2 becomes 1, 5500.0 stays
// 5500.
void SimulatedKeyboard::afterProgramWaited (double ms, std::function<void()> action)
{
    whenWaitClockReaches (orvik::WaitClock::elapsedMs() + (juce::int64) std::ceil (ms), std::move (action));
}

// Posts itself again instead of blocking, so the lock is free between two looks. The chain ends
// when the clock reaches due or the keyboard is destroyed.
void SimulatedKeyboard::whenWaitClockReaches (juce::int64 due, std::function<void()> action)
{
    // Looked at every millisecond: far finer than the program's 33 ms polls.
    later (1.0, [this, due, action]
           {
               if (orvik::WaitClock::elapsedMs() >= due)
                   action();
               else
                   whenWaitClockReaches (due, action);
           });
}

void SimulatedKeyboard::deviation (const juce::String& what)
{
    deviations.add (what);
}

//==============================================================================
// Normal mode: the mapping transfer is marker, start message, one nibble note per table
// byte, marker, end message. The upgrade-mode request also arrives here.
void SimulatedKeyboard::receiveNormal (const juce::MidiMessage& m, double time)
{
    std::lock_guard<std::recursive_mutex> guard (life->lock);
    const std::vector<juce::uint8> b (m.getRawData(), m.getRawData() + m.getRawDataSize());
    // Recorded before the state is tested, so arrivals also holds messages the unit then ignores,
    // such as those sent while it is entering upgrade mode.
    arrivals.push_back ({ b, time });

    if (state != State::normal)
        return;

    if (isMarker (b))
    {
        // The same marker opens and closes a transfer; it counts as the closing one when it comes
        // during the body.
        if (transfer == Transfer::body)
        {
            // 142 is the keys record (5), the pedal and wheel rows (6 + 6 + 5 + 5 = 22) and 23
            // control rows of 5 bytes (115). After a wrong length the decoder is idle, so the end
            // message that follows is reported as out of order too.
            if (current.bytes.size() != 142)
            {
                // A mapping of the wrong length is not kept.
                deviation ("transfer carried " + juce::String ((int) current.bytes.size()) + " nibble notes, not 142");
                transfer = Transfer::idle;
                return;
            }

            transfer = Transfer::endMarker;
        }
        else
        {
            // A misplaced marker is reported but still taken as a new start, so the decoder finds
            // its place again with the next transfer.
            if (transfer != Transfer::idle)
                deviation ("start marker out of order");

            transfer = Transfer::marker;
        }

        return;
    }

    if (m.isSysEx())
    {
        // Remembered before the reset to idle: any system exclusive message ends the transfer in
        // progress, and only an accepted start message opens a body again.
        const auto wasAfterMarker = transfer == Transfer::marker;
        transfer = Transfer::idle;

        // The nine-byte request and the start message have the same head and differ at byte 6:
        // 0x7F asks for upgrade mode, while a number from 1 to the mode count starts a mapping.
        const bool longRequest = b.size() == 9 && b[1] == 0x1D && b[2] == 0x03 && b[5] == 0x00 && b[6] == 0x7F && b[8] == 0xF7;
        const bool shortRequest = b.size() == 8 && b[1] == 0x1D && b[2] == 0x03 && b[5] == 0x55 && b[6] == 0x7F && b[7] == 0xF7;
        const bool start = b.size() == 9 && b[1] == 0x1D && b[2] == 0x03 && b[5] == 0x00 && b[6] >= 1 && b[6] <= CtMode::count()
                            && b[7] == 0x7F && b[8] == 0xF7;

        if (! wasAfterMarker)
            deviation ("system exclusive without a start marker: " + hex (b));

        // A request that lacks its marker has been reported above and is not acted on.
        if (longRequest || shortRequest)
        {
            if (wasAfterMarker)
                handleUpgradeRequest (b[3] * 128 + b[4]);
        }
        else if (start)
        {
            // Starting from an empty mapping drops the bytes of a transfer that was broken off.
            // The product comes as two base-128 digits: 1 and 7 give 1 * 128 + 7 = 135. Without a
            // marker the decoder stays idle, so each nibble note that follows is reported.
            current = {};
            current.product = b[3] * 128 + b[4];
            current.mode = b[6];
            transfer = wasAfterMarker ? Transfer::body : Transfer::idle;
        }
        else
        {
            deviation ("unknown system exclusive: " + hex (b));
        }

        return;
    }

    // Note and velocity are the high and low half of one byte: 9 and 0 give 0x90. A rejected note
    // adds nothing, so the length check at the closing marker fails as well.
    if (isNibbleNote (b))
    {
        if (transfer != Transfer::body)
            deviation ("nibble note outside a transfer: " + hex (b));
        else if (b[1] > 15 || b[2] > 15)
            deviation ("nibble note carrying more than a nibble: " + hex (b));
        else
            current.bytes.push_back ((juce::uint8) ((b[1] << 4) | b[2]));

        return;
    }

    if (b.size() == 3 && b[0] == 0x9E && b[1] == 0x7F && b[2] == 0x7F)
    {
        // The mapping is stored here and nowhere else, after both the length check and the closing
        // marker have passed.
        if (transfer == Transfer::endMarker)
            mappings.push_back (current);
        else
            deviation ("end message out of order");

        transfer = Transfer::idle;
        return;
    }

    deviation ("unexpected message: " + hex (b));
    transfer = Transfer::idle;
}

void SimulatedKeyboard::handleUpgradeRequest (int address)
{
    // Counted before the address is compared, so requests meant for another model or ignored
    // through a fault are included.
    ++upgradeRequests;

    if (address != upgradeAddressOf (pid) || faults.ignoreUpgradeRequests)
        return;

    // The unit restarts: its normal ports go at once and the upgrade ports come later.
    withdrawAll();
    state = State::enteringUpgrade;
    // The state is looked at again after the delay: a power cycle or unplugging in between has
    // changed it, and the upgrade ports then stay away.
    later (upgradeDelayMs, [this] { if (state == State::enteringUpgrade) presentUpgradePorts(); });
}

//==============================================================================
// Upgrade mode: every byte is a nibble note; connect, erase and reset frames follow a
// start marker, write blocks do not.
void SimulatedKeyboard::receiveUpgrade (const juce::MidiMessage& m, double time)
{
    std::lock_guard<std::recursive_mutex> guard (life->lock);
    const std::vector<juce::uint8> b (m.getRawData(), m.getRawData() + m.getRawDataSize());
    arrivals.push_back ({ b, time });

    if (state != State::upgrade)
        return;

    if (isMarker (b))
    {
        // A marker always begins afresh: the unfinished bytes are reported and dropped, so one
        // lost byte cannot shift every later frame.
        if (! frame.empty())
            deviation ("frame cut short after " + juce::String ((int) frame.size()) + " bytes");

        frame.clear();
        markerBeforeFrame = true;
        return;
    }

    // The odd message is left out, but the bytes gathered so far are kept.
    if (! isNibbleNote (b) || b[1] > 15 || b[2] > 15)
    {
        deviation ("unexpected message in upgrade mode: " + hex (b));
        return;
    }

    frame.push_back ((juce::uint8) ((b[1] << 4) | b[2]));

    // At 17 bytes the command at index 14 decides. Command 0x01 is the head of a write block, so
    // gathering goes on to 530; any other command is complete. Both handlers clear the frame,
    // which starts the count again.
    if (frame.size() == (size_t) frameSize && frame[14] != 0x01)
        handleFrame();
    else if (frame.size() == (size_t) blockSize)
        handleBlock();
}

// The checks report and do not reject: the command is carried out even after a deviation. Each
// wrong preamble or identifier byte adds its own entry.
void SimulatedKeyboard::handleFrame()
{
    for (int i = 0; i < 10; ++i)
        if (frame[(size_t) i] != 0x55)
            deviation ("bad preamble: " + hex (frame));

    for (int i = 0; i < 4; ++i)
        if (frame[(size_t) (10 + i)] != identifier[i])
            deviation ("bad identifier: " + hex (frame));

    if (! markerBeforeFrame)
        deviation ("command frame without a start marker");

    if (sumOf (frame, 16) != frame[16])
        deviation ("bad frame checksum: " + hex (frame));

    // Copied out first, because the frame is emptied before the command runs.
    const auto command = frame[14];
    const auto parameter = frame[15];
    frame.clear();
    markerBeforeFrame = false;

    switch (command)
    {
        case 0x7F:
            ++connects;

            if (! faults.noConnectReply)
                reply (127);

            break;

        // An erase restarts the numbering, so the next write block is block 0 and must carry
        // counter 0.
        case 0x00:
            eraseCode = parameter;
            image.clear();
            blocks = 0;

            if (! faults.noEraseReply)
                reply (0);

            break;

        case 0x02:
            ++resets;

            // Velocity 127 in place of the usual 64 marks this answer. The unit stays in upgrade
            // mode until powerCycle or another restart is called.
            if (faults.powerCycleOnReset)
            {
                reply (2, 127);
                break;
            }

            // The answer must go before the ports are withdrawn, because reply sends nothing once
            // the state is no longer upgrade.
            if (! faults.noResetReply)
                reply (2);

            // The unit restarts in normal mode.
            withdrawAll();
            later (1.0, [this] { if (state == State::gone) presentNormalPorts(); });
            break;

        default:
            deviation ("unknown command " + juce::String::toHexString ((int) command));
            break;
    }
}

// The block is stored and counted whatever the checks find, and the faults are applied afterwards.
// A fault index of -1 never matches, since blocks count from 0.
void SimulatedKeyboard::handleBlock()
{
    const auto index = blocks;

    if (markerBeforeFrame)
        deviation ("start marker before write block " + juce::String (index));

    for (int i = 0; i < 10; ++i)
        if (frame[(size_t) i] != 0x55)
            deviation ("bad preamble in block " + juce::String (index));

    // The counter is a single byte and wraps: block 256 carries 0 and block 300 carries 44.
    if (frame[15] != (juce::uint8) (index & 0xFF))
        deviation ("block " + juce::String (index) + " carries counter " + juce::String ((int) frame[15]));

    if (frame[16] != 0x00)
        deviation ("write frame of block " + juce::String (index) + " ends in " + juce::String ((int) frame[16]));

    if (sumOf (frame, blockSize - 1) != frame[blockSize - 1])
        deviation ("bad checksum in block " + juce::String (index));

    // Takes bytes 17 to 528, leaving out the head and the final checksum, so three blocks make an
    // image of 1536 bytes.
    image.insert (image.end(), frame.begin() + frameSize, frame.begin() + frameSize + blockDataSize);
    frame.clear();
    markerBeforeFrame = false;
    ++blocks;

    // The vanishing block is already in the image and the count, but it gets no answer.
    if (index == faults.vanishAtBlock)
    {
        withdrawAll();
        return;
    }

    if (index == faults.noReplyToBlock)
        return;

    if (index == faults.lateReplyBlock)
    {
        afterProgramWaited (faults.lateReplyMs, [this] { reply (1); });
        return;
    }

    // With the default repeat time of 5500 ms, one lost reply puts the answer at 5500 ms of
    // program waiting and two put it at 11000 ms.
    if (index == faults.lostReplyBlock)
    {
        // The answer goes astray; the unit repeats it, and only the repeat after the lost
        // ones arrives.
        afterProgramWaited (faults.lostReplies * faults.replyRepeatMs, [this] { reply (1); });
        return;
    }

    reply (1);
}

// The state test also silences late answers that fall due after the unit has left upgrade mode.
void SimulatedKeyboard::reply (int note, int velocity)
{
    if (state == State::upgrade)
        transport.send (juce::MidiMessage (0x9F, note, velocity), faults.replyDelayMs);
}

//==============================================================================
SimulatedKeyboard::State SimulatedKeyboard::getState() const
{
    std::lock_guard<std::recursive_mutex> guard (life->lock);
    return state;
}

// Returns a copy made under the lock, so the caller can read it while messages keep arriving.
std::vector<SimulatedKeyboard::Mapping> SimulatedKeyboard::getMappings() const
{
    std::lock_guard<std::recursive_mutex> guard (life->lock);
    return mappings;
}

juce::StringArray SimulatedKeyboard::getDeviations() const
{
    std::lock_guard<std::recursive_mutex> guard (life->lock);
    return deviations;
}

std::vector<SimulatedKeyboard::Arrival> SimulatedKeyboard::getArrivals() const
{
    std::lock_guard<std::recursive_mutex> guard (life->lock);
    return arrivals;
}

// Clearing the mappings also puts play back on the factory mapping and mode. Counters, erase code
// and image are kept.
void SimulatedKeyboard::clearRecords()
{
    std::lock_guard<std::recursive_mutex> guard (life->lock);
    arrivals.clear();
    deviations.clear();
    mappings.clear();
}

int SimulatedKeyboard::getUpgradeRequests() const   { std::lock_guard<std::recursive_mutex> g (life->lock); return upgradeRequests; }
int SimulatedKeyboard::getConnects() const          { std::lock_guard<std::recursive_mutex> g (life->lock); return connects; }
int SimulatedKeyboard::getEraseCode() const         { std::lock_guard<std::recursive_mutex> g (life->lock); return eraseCode; }
// Counts since the last erase, unlike the connect, reset and request counters, which keep adding
// up.
int SimulatedKeyboard::getBlocksWritten() const     { std::lock_guard<std::recursive_mutex> g (life->lock); return blocks; }
int SimulatedKeyboard::getResets() const            { std::lock_guard<std::recursive_mutex> g (life->lock); return resets; }

std::vector<juce::uint8> SimulatedKeyboard::getImage() const
{
    std::lock_guard<std::recursive_mutex> guard (life->lock);
    return image;
}

//==============================================================================
// Playing. The unit keeps the last mapping it took; before any it has its factory mapping.
// In User Defined mode the buttons, jog wheel and fader send their rows of that mapping; in
// the other MCP modes they send the unit's own notes for the mode (Cubase's rows, Reason
// with five notes of its own); in Pro Tools mode controller (control - 1) on channel 1, and
// controller 0 for the jog wheel, the fader and the master button. The keys, pedals and
// wheels always follow the mapping.
namespace
{
    // The factory mapping as the transfer carries it: keys record, pedal rows, then the first
    // five bytes of control rows 0 to 22.
    const juce::uint8 factoryMapping[142] = {
        0x90, 0x08, 0x08, 0x00, 0xF0,
        0x0B, 0xB0, 0x40, 0x00, 0x7F, 0xF0,  0x0B, 0xB0, 0x0B, 0x00, 0x7F, 0xF0,
        0x0E, 0xE0, 0x01, 0x00, 0x00,  0x0B, 0xB0, 0x01, 0x00, 0x00,
        0x19, 0x90, 0x32, 0x7F, 0x00,  0x19, 0x90, 0x4A, 0x7F, 0x00,  0x19, 0x90, 0x4B, 0x7F, 0x00,
        0x19, 0x90, 0x5B, 0x7F, 0x00,  0x19, 0x90, 0x5C, 0x7F, 0x00,  0x19, 0x90, 0x56, 0x7F, 0x00,
        0x19, 0x90, 0x5D, 0x7F, 0x00,  0x19, 0x90, 0x5E, 0x7F, 0x00,  0x19, 0x90, 0x5F, 0x7F, 0x00,
        0x19, 0x90, 0x17, 0x7F, 0x00,  0x19, 0x90, 0x00, 0x7F, 0x00,  0x19, 0x90, 0x17, 0x7F, 0x00,
        0x19, 0x90, 0x08, 0x7F, 0x00,  0x19, 0x90, 0x2E, 0x7F, 0x00,  0x19, 0x90, 0x10, 0x7F, 0x00,
        0x19, 0x90, 0x2F, 0x7F, 0x00,  0x19, 0x90, 0x20, 0x7F, 0x00,  0x1B, 0xB0, 0x10, 0x00, 0x40,
        0x0C, 0xC0, 0x00, 0x00, 0x00,  0x1B, 0xB0, 0x3C, 0x00, 0x40,  0x1E, 0xE0, 0x1C, 0x00, 0x00,
        0x0E, 0xE0, 0x01, 0x00, 0x00,  0x0B, 0xB0, 0x01, 0x00, 0x00
    };

    // Reason's buttons send five notes of the unit's own.
    constexpr int reasonIndex = CtMode::reason + 1;

    /** Offset of a control's status byte in the mapping, or -1. */
    int statusOffset (int controlId)
    {
        // Bytes 0 to 4 are the keys record and the four pedal and wheel rows start at 5, 11, 17
        // and 22, so their status bytes are one further on.
        if (controlId >= 32 && controlId <= 35)
        {
            const int offsets[] = { 6, 12, 18, 23 };
            return offsets[controlId - 32];
        }

        // Control rows start at 27 with the status second: control 1 gives 28 and control 23 gives
        // 27 + 22 * 5 + 1 = 138. Control 22 has no offset, although its row is in the mapping.
        const int row = controlId >= 1 && controlId <= 21 ? controlId - 1 : (controlId == 23 ? 22 : -1);
        return row >= 0 ? 27 + row * 5 + 1 : -1;
    }
}

// The low half of status is the channel counted from 0, the high half the kind of message. A kind
// not listed yields nothing.
std::optional<juce::MidiMessage> SimulatedKeyboard::messageOf (int status, int number, int amount)
{
    const int channel = (status & 0x0F) + 1;
    amount = juce::jlimit (0, 127, amount);

    switch (status & 0xF0)
    {
        // At least 1, because a note-on with velocity 0 means note-off in MIDI.
        case 0x90:  return juce::MidiMessage::noteOn (channel, number & 0x7F, (juce::uint8) juce::jmax (1, amount));
        case 0xB0:  return juce::MidiMessage::controllerEvent (channel, number & 0x7F, amount);
        case 0xC0:  return juce::MidiMessage::programChange (channel, number & 0x7F);
        // Stretches 0 to 127 over the 14-bit bend range: 127 * 129 = 16383, and 64 gives 8256,
        // just above the centre of 8192.
        case 0xE0:  return juce::MidiMessage::pitchWheel (channel, juce::jlimit (0, 16383, amount * 129));
        default:    return std::nullopt;
    }
}

std::optional<juce::MidiMessage> SimulatedKeyboard::messageFor (int controlId, int amount) const
{
    std::lock_guard<std::recursive_mutex> guard (life->lock);
    const auto stored = mappings.empty() ? std::vector<juce::uint8> (std::begin (factoryMapping), std::end (factoryMapping))
                                         : mappings.back().bytes;
    const auto mode = mappings.empty() ? 2 : mappings.back().mode;

    if (controlId == 31)
    {
        // Middle C, moved by the octave and transposition settings (index 8 is "0").
        const int note = 60 + (stored[1] - 8) * 12 + (stored[2] - 8);
        // Indices 9 and 6 give 60 + 12 - 2 = 70. The limit matters because messageOf masks to
        // seven bits: 132 would otherwise come out as note 4 instead of 127.
        return messageOf (0x90 | (stored[0] & 0x0F), juce::jlimit (0, 127, note), amount);
    }

    const auto offset = statusOffset (controlId);

    if (offset < 0)
        return std::nullopt;

    // The mapping carries the mode's number on the wire, its identifier + 1.
    if (controlId >= 32 || isUsdf (mode - 1))
        return messageOf (stored[(size_t) offset], stored[(size_t) offset + 1], amount);

    // Control 5 sends controller 4, for example; status 0xB0 is channel 1.
    if (CtMode (mode - 1).isHUI())
        return messageOf (0xB0, controlId == 18 || controlId == 21 || controlId == 23 ? 0 : controlId - 1, amount);

    // From here on status and number come from the factory table, whatever the stored mapping
    // says.
    auto number = (int) factoryMapping[offset + 1];

    if (mode == reasonIndex)
    {
        // Replaces the note number alone: control 6 sends 0x59 where its factory row has 0x56.
        const std::pair<int, int> reasonNotes[] = { { 6, 0x59 }, { 10, 0x60 }, { 12, 0x61 }, { 14, 0x30 }, { 16, 0x31 } };

        for (const auto& [id, note] : reasonNotes)
            if (id == controlId)
                number = note;
    }

    return messageOf (factoryMapping[offset], number, amount);
}

std::optional<juce::MidiMessage> SimulatedKeyboard::play (int controlId, int amount)
{
    // Held across state test, lookup and sending, so the mapping cannot change in between;
    // messageFor takes the same recursive lock again.
    std::lock_guard<std::recursive_mutex> guard (life->lock);

    if (state != State::normal)
        return std::nullopt;

    auto message = messageFor (controlId, amount);

    if (message.has_value())
        transport.send (*message, 0.0);

    return message;
}
