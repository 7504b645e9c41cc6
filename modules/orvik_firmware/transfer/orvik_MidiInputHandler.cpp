/*
 * Writes a firmware image to a keyboard over MIDI: connect, erase, numbered blocks, reset. start()
 * has to open the ports and openProgram() has to load an image before sendProgram() can succeed;
 * it runs transfer() on a worker thread while the message loop goes on dispatching. Replies arrive
 * through handleIncomingMidiMessage(), which only sets atomic flags, and the transfer watches
 * those flags with a time limit. Progress travels the other way through report(), which posts it
 * to the message thread in order.
 */
namespace orvik
{

namespace
{
    // 150 looks with 33 ms of sleep before each make one full wait about 4950 ms, for poll() and
    // for resetAfterWrite() alike.
    constexpr int pollsPerWait = 150;
    constexpr int pollMs = 33;
}

MidiInputHandler::MidiInputHandler (UpgradeProgressListener& o)
    : owner (o), pid (o.getUpgradePid())
{
    resetStatusBits();
}

MidiInputHandler::~MidiInputHandler()
{
    // Unlike stop(), the destructor lets go of the output even when there is no input.
    if (midiInput != nullptr)
        midiInput->stop();

    midiOutput = nullptr;
    midiInput = nullptr;
}

void MidiInputHandler::start (const juce::String& name)
{
    stop();

    openProblem = {};
    midiInput = MidiPorts::openInputNamed (name, this, true, &openProblem);

    // When only the output fails, the input stays open and is started below; isOpen() is then
    // false and transfer() refuses to write.
    if (midiInput != nullptr)
        midiOutput = MidiPorts::openOutputNamed (name, false, &openProblem);

    if (midiInput != nullptr)
        midiInput->start();
}

bool MidiInputHandler::isOpen() const
{
    return midiInput != nullptr && midiOutput != nullptr;
}

void MidiInputHandler::stop()
{
    if (midiInput == nullptr)
        return;

    midiInput->stop();
    midiInput = nullptr;
    midiOutput = nullptr;
}

void MidiInputHandler::resetStatusBits()
{
    // Relaxed order is enough here, since no other data is handed over together with a flag.
    for (auto* flag : { &bResetAck, &bWriteAck, &bEraseAck, &bConnectAck, &bPowerCycle, &bSpare, &bNote3 })
        flag->store (false, std::memory_order_relaxed);
}

void MidiInputHandler::openProgram (const juce::File& file)
{
    // Emptied before anything can go wrong: after a missing or unreadable file the size stays 0,
    // which transfer() refuses, and the earlier image cannot be sent by mistake.
    firmwareSize = 0;
    firmwareData.free();
    firmwareFile = file;

    if (! file.existsAsFile())
        return;

    const auto size = file.getSize();

    // An image this large is refused by the transfer anyway; it is not read into memory.
    if (size >= (juce::int64) maxFirmwareSize)
    {
        // The size is kept without any data, so that transfer() refuses the image for being too
        // large.
        firmwareSize = (juce::uint64) size;
        return;
    }

    juce::MemoryBlock content;

    if (file.loadFileAsData (content))
        openProgram (content, file);
}

void MidiInputHandler::openProgram (const juce::MemoryBlock& image, const juce::File& origin)
{
    firmwareSize = 0;
    firmwareData.free();
    firmwareFile = origin;

    if (image.getSize() >= maxFirmwareSize)
    {
        firmwareSize = (juce::uint64) image.getSize();
        return;
    }

    // One zero byte more than the image is allocated; firmwareSize does not count it, so it is not
    // sent as part of the image.
    firmwareData.calloc (image.getSize() + 1);
    std::memcpy (firmwareData.get(), image.getData(), image.getSize());
    firmwareData[image.getSize()] = 0;
    firmwareSize = image.getSize();
}

//==============================================================================
void MidiInputHandler::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m)
{
    // A reply is exactly three bytes and starts with 9F, a Note On on channel 16; anything else is
    // dropped.
    if (m.getRawDataSize() != 3 || m.getRawData()[0] != 0x9F)
        return;

    const auto note = m.getRawData()[1];
    const auto velocity = m.getRawData()[2];
    const auto relaxed = std::memory_order_relaxed;

    // The velocity is looked at before the note, so 9F 7F 7F is a power-cycle request and not a
    // connect reply.
    if (velocity == 127)      bPowerCycle.store (true, relaxed);
    else if (note == 127)     bConnectAck.store (true, relaxed);
    else if (note == 0)       bEraseAck.store (true, relaxed);
    else if (note == 1)       bWriteAck.store (true, relaxed);
    else if (note == 2)       bResetAck.store (true, relaxed);
    else if (note == 3)       bNote3.store (true, relaxed);
}

void MidiInputHandler::sendByte (juce::uint8 b)
{
    // The output is not checked here: transfer() has made sure of it before the first frame goes
    // out.
    midiOutput->sendMessageNow (nibbleNote (b));
    pacer.messageSent();
}

// A frame is 18 messages: the start marker, then one nibble note for each of the 17 prepared
// bytes.
void MidiInputHandler::sendFrame (const juce::uint8 (&frame)[17], juce::uint8 parameter)
{
    enter (Phase::frame);
    const auto prepared = prepareFrame (frame, parameter);
    midiOutput->sendMessageNow (startMarker());
    pacer.messageSent();

    for (auto b : prepared)
        sendByte (b);
}

// Goes on from the count it finds and sets it back only when time runs out, so successive blocks
// share one allowance of 150 looks. If each block is answered at the third look, 50 blocks use it
// up; the first wait of block 51 then fails at once, and the second wait in writeBlocks() starts
// with a full 150.
bool MidiInputHandler::poll (const std::atomic<bool>& flag)
{
    while (pollCounter < pollsPerWait)
    {
        sleep_ms (pollMs);
        ++pollCounter;

        if (flag.load (std::memory_order_relaxed))
            return true;
    }

    pollCounter = 0;
    return false;
}

juce::Result MidiInputHandler::sendProgram()
{
    // The paced messages go out from a thread of their own: the message thread only
    // dispatches (progress, timers, input) and is never held up by the pauses between them.
    reportsOpen = std::make_shared<std::atomic<bool>> (true);
    const auto result = whileMessageLoopRuns ([this] { return transfer(); });

    // A report still queued (the program quit meanwhile) finds nobody to tell.
    reportsOpen->store (false);
    return result;
}

// Off the message thread the call is queued, otherwise it runs at once. The lambda holds its own
// share of the flag, so a report that is dispatched late can still read it and stays silent once
// its transfer has ended.
void MidiInputHandler::report (std::function<void()> call)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    // Posted in order; the wait in sendProgram dispatches them all before it returns.
    if (mm != nullptr && ! mm->isThisTheMessageThread())
        juce::MessageManager::callAsync ([open = reportsOpen, call = std::move (call)]
        {
            if (open != nullptr && open->load())
                call();
        });
    else
        call();
}

namespace
{
    std::atomic<bool> stopRequested { false };
    static_assert (std::atomic<bool>::is_always_lock_free, "a stop request is set from a signal handler");
}

void MidiInputHandler::requestStop() noexcept
{
    stopRequested.store (true);
}

bool MidiInputHandler::wasStopRequested() noexcept
{
    return stopRequested.load();
}

juce::Result MidiInputHandler::transfer()
{
    stoppedBeforeErase = false;

    if (midiInput == nullptr)
        return juce::Result::fail ("No MIDI input device is open");

    if (midiOutput == nullptr)
        return juce::Result::fail ("No MIDI output device is open");

    // A reply left over from an earlier write must not answer a frame of this one.
    resetStatusBits();

    if (firmwareSize >= maxFirmwareSize || firmwareSize < minFirmwareSize || firmwareData == nullptr)
        return juce::Result::fail ("Firmware exception!");

    // The phases before the blocks show as 0, 1 and 2 of this total, the blocks as bytes sent: 512
    // of 1027 after the first block of a 1024-byte image.
    const auto total = (int) firmwareSize + 3;

    // A stop asked for before the erase leaves the unit as it was.
    if (stopRequested.load())
        return stoppedBeforeErase = true, juce::Result::fail (stoppedBeforeWriteText);

    // The paced write keeps its pace when other programs keep the machine busy.
    const ScopedTransferScheduling scheduling;
    pacer.restart();

    // Puts the phase back to idle on every return from here on, the failures included.
    struct IdleAtEnd { MidiInputHandler& h; ~IdleAtEnd() { h.enter (Phase::idle); } } idleAtEnd { *this };

    const auto inAll = (juce::int64) firmwareSize;
    const auto phaseReached = [this, inAll] (UpgradeProgress::Phase reached)
    {
        report ([this, reached, inAll] { owner.progressed ({ reached, 0, inAll }); });
    };

    report ([this, total] { owner.setPartialProgress2 (4, 0, total); });
    phaseReached (UpgradeProgress::Phase::connecting);
    report ([this] { owner.setHeading ("Connecting..."); });
    sendFrame (midiConnect, 0x00);
    // A command's wait gets its full time only if the count is zeroed first, because poll() does
    // not do so after a reply.
    pollCounter = 0;

    if (! poll (bConnectAck))
    {
        resetStatusBits();
        return juce::Result::fail ("Could not connect to hardware");
    }

    sleep_ms (0);

    // Looked at again, as the request may have come during the connect wait; this is the last
    // point at which the old firmware is still there.
    if (stopRequested.load())
    {
        resetStatusBits();
        stoppedBeforeErase = true;
        return juce::Result::fail (stoppedBeforeWriteText);
    }

    report ([this, total] { owner.setPartialProgress2 (4, 1, total); });
    phaseReached (UpgradeProgress::Phase::erasing);
    report ([this] { owner.setHeading ("Erasing..."); });
    sendFrame (midiErase, (juce::uint8) calcErase15 (pid));
    pollCounter = 0;

    // A missing erase reply is no reason to stop.
    if (! poll (bEraseAck))
        resetStatusBits();

    sleep_ms (0);
    report ([this, total] { owner.setPartialProgress2 (4, 2, total); });
    phaseReached (UpgradeProgress::Phase::installing);
    report ([this] { owner.setHeading ("Installing..."); });

    if (const auto written = writeBlocks (total); written.failed())
    {
        resetStatusBits();
        return written;
    }

    sleep_ms (0);
    report ([this] { owner.setHeading ("Resetting..."); });

    // All blocks have been answered by now. The result is a failure all the same, so that its text
    // about the power cycle reaches the caller.
    if (! resetAfterWrite())
    {
        resetStatusBits();
        return juce::Result::fail ("Your firmware has been upgraded! Power off your unit and wait for 5 seconds, "
                                   "then turn back on for changes to take effect");
    }

    resetStatusBits();
    sleep_ms (0);
    return juce::Result::ok();
}

// Needs a position below firmwareSize, as the unsigned subtraction would wrap otherwise. For a
// 1000-byte image the block at 512 takes 488 bytes and keeps 24 zeros.
MidiInputHandler::Block MidiInputHandler::blockAt (juce::uint64 position, juce::uint8 counter) const
{
    Block block;
    std::memcpy (block.data(), midiWrite, frameSize);
    block[15] = counter;
    block[16] = 0x00;

    // The last block is filled up with zeros past the image's end.
    const auto available = (size_t) juce::jmin ((juce::uint64) blockDataSize, firmwareSize - position);
    std::memset (block.data() + frameSize, 0, blockDataSize);
    std::memcpy (block.data() + frameSize, firmwareData.get() + position, available);

    int sum = 0;

    for (int i = 0; i < blockSize - 1; ++i)
        sum += block[(size_t) i];

    // The low eight bits of the sum of bytes 0 to 528; a sum of 0x1234 is sent as 0x34.
    block[blockSize - 1] = (juce::uint8) (sum & 0xFF);
    return block;
}

juce::Result MidiInputHandler::writeBlocks (int total)
{
    juce::uint8 counter = 0;    // the first block of every transfer is 0
    juce::uint64 position = 0;

    while (position < firmwareSize)
    {
        // The counter is one byte and wraps, so the block after number 255 carries 0 again. From
        // the next line on, position is the end of this block.
        const auto block = blockAt (position, counter++);
        position += blockDataSize;

        // Cleared before the first byte goes out, so a quick reply cannot be lost.
        bWriteAck.store (false, std::memory_order_relaxed);
        enter (Phase::blockBytes);

        for (auto b : block)
        {
            // The buffer holds one message at a time, so that the pacer hears of each one.
            buffer.addEvent (nibbleNote (b), 0);
            sendMidiBuffer (*midiOutput, buffer);
            buffer.clear();
            pacer.messageSent();
        }

        enter (Phase::blockPoll);
        // The second wait sends nothing again; it only gives a slow unit more time to answer the
        // same block.
        const auto answered = poll (bWriteAck) || (enter (Phase::secondPoll), poll (bWriteAck));

        if (! answered)
            return juce::Result::fail ("Could not write new firmware");

        report ([this, done = (int) position, total] { owner.setPartialProgress2 (4, done, total); });
        // Clipped to the image, unlike the count above: after the last block of a 1000-byte image
        // position is 1024, and 1000 bytes are reported.
        report ([this, acknowledged = (juce::int64) juce::jmin (position, firmwareSize)]
                { owner.progressed ({ UpgradeProgress::Phase::installing, acknowledged, (juce::int64) firmwareSize }); });

        // After the last block a stop is passed over, so a complete image still gets its reset.
        // The number of blocks is rounded up: 1000 bytes stopped after the first block read as
        // "block 1 of 2".
        if (stopRequested.load() && position < firmwareSize)
            return juce::Result::fail ("The write was stopped after block " + juce::String ((int) (position / blockDataSize))
                                       + " of " + juce::String ((int) ((firmwareSize + blockDataSize - 1) / blockDataSize))
                                       + "; the firmware on the unit is incomplete until an image is written whole: write the firmware again");
    }

    return juce::Result::ok();
}

// Silence counts as success: false comes only from a power-cycle request without a reset reply.
bool MidiInputHandler::resetAfterWrite()
{
    bResetAck.store (false, std::memory_order_relaxed);
    sendFrame (midiReset, 0x00);
    enter (Phase::reset);
    pollCounter = 0;

    while (pollCounter < pollsPerWait)
    {
        sleep_ms (pollMs);
        ++pollCounter;

        if (bResetAck.load (std::memory_order_relaxed) || bPowerCycle.load (std::memory_order_relaxed))
            break;
    }

    // A unit that asks to be powered off and on, without acknowledging the reset, has taken the
    // firmware but not restarted by itself.
    return bResetAck.load() || ! bPowerCycle.load();
}

} // namespace orvik
