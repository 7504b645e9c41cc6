#include "KeyboardFollower.h"

namespace
{
    /** How a message is told apart from others: its kind and channel (the status byte) and
        its number; pitch bend has no number. Note-off counts as the note it ends. */
    struct Key
    {
        int status = 0, number = -1;

        bool operator== (const Key& other) const    { return status == other.status && number == other.number; }
    };

    /** The key of a status byte and the number after it; none for a kind that matches nothing. */
    Key keyFrom (int status, int number)
    {
        if ((status & 0xF0) == 0x80)
            status = 0x90 | (status & 0x0F);

        switch (status & 0xF0)
        {
            case 0x90: case 0xB0: case 0xC0:  return { status, number };
            case 0xE0:                        return { status, -1 };
            default:                          return {};
        }
    }

    Key keyOf (const juce::MidiMessage& m)
    {
        if (m.getRawDataSize() < 2 || m.isSysEx())
            return {};

        return keyFrom (m.getRawData()[0], m.getRawData()[1]);
    }

    /** What a 6-byte row sends: its status byte and number (none for an empty row). */
    Key keyOfRow (const juce::uint8* row)
    {
        return keyFrom (row[1], row[2]);
    }

    Key keyOfNode (const juce::ValueTree& node)
    {
        if (! node.isValid())
            return {};

        const auto code = Defa::getMstyForSel (CtType (node[Tags::type].toString()).getType());
        return keyFrom ((code << 4) | ((juce::jlimit (1, 16, (int) node[Tags::chan]) - 1) & 0x0F), (int) node[Tags::value]);
    }

    /** The controls whose bytes are of one kind, in identifier order: the panel's buttons, jog
        wheel and fader (their mode's rows), its pedals and wheels, the keys. */
    juce::Array<int> controlsWith (ControlBytes bytes)
    {
        juce::Array<int> ids;

        for (const auto& row : Controls::table())
            if (row.bytes == bytes)
                ids.add (row.id);

        return ids;
    }

    // A queue longer than this holds messages from a keyboard sending everything at once;
    // the oldest go first.
    constexpr size_t maxPending = 64;
}

KeyboardFollower::KeyboardFollower (Zelmo& w) : workspace (w)
{
    orvik::MidiPorts::addListener (this);
}

KeyboardFollower::~KeyboardFollower()
{
    orvik::MidiPorts::removeListener (this);
    stopTimer();
    input = nullptr;        // no callback runs after this
    cancelPendingUpdate();
}

juce::Array<int> KeyboardFollower::controlsSending (const juce::MidiMessage& message, const Zelmo& workspace)
{
    juce::Array<int> matching;
    const auto key = keyOf (message);

    if (key.status == 0)
        return matching;

    const auto mode = (int) workspace.getCurrentCtMode();
    const auto map = workspace.getCurrentMap();
    const auto& tables = workspace.tables();

    for (auto id : controlsWith (ControlBytes::modeRow))
    {
        const auto sent = mode == CtMode::proTools ? keyOfNode (map.getControlById (id))
                                                   : keyOfRow (tables.modeRow (mode, id));
        if (sent.status != 0 && sent == key)
            matching.add (id);
    }

    for (auto id : controlsWith (ControlBytes::pedalRow))
    {
        const auto sent = keyOfRow (tables.pedalRow (id));

        if (sent.status != 0 && sent == key)
            matching.add (id);
    }

    if (matching.isEmpty() && key.status == (0x90 | (tables.piano[0] & 0x0F)))
        matching.addArray (controlsWith (ControlBytes::keys));

    return matching;
}

int KeyboardFollower::choose (const juce::Array<int>& matching, int selected)
{
    if (matching.isEmpty())
        return 0;

    if (matching.contains (selected))
        return selected;

    int best = matching.getFirst();

    for (auto id : matching)
    {
        const auto pedal = Defa::controlIsPedalOrWheel (id), bestIsPedal = Defa::controlIsPedalOrWheel (best);

        if (pedal != bestIsPedal ? pedal : id < best)
            best = id;
    }

    return best;
}

//==============================================================================
void KeyboardFollower::follow (const juce::String& name)
{
    if (name == portName && (input != nullptr || paused))
        return;

    portName = name;
    input = nullptr;
    open();
}

void KeyboardFollower::pause()
{
    paused = true;
    stopTimer();
    input = nullptr;
}

void KeyboardFollower::resume()
{
    paused = false;
    open();
}

void KeyboardFollower::open()
{
    if (paused || portName.isEmpty())
    {
        stopTimer();
        return;
    }

    // Opening for reading leaves the port to others as well: the editor's sending and other
    // programs go on using it.
    input = orvik::MidiPorts::openInputNamed (portName, this, true, &openProblem);

    if (input != nullptr)
    {
        input->start();
        stopTimer();
        retryMs = 0;
        return;
    }

    // A port that is not there comes with an announcement; one that is there but does not
    // open gives no sign when it is let go, so it is tried again, less often the longer it
    // stays held.
    const auto listed = orvik::MidiPorts::getInputNames().contains (portName, true);

    if (listed || ! orvik::MidiPorts::service().announcesChanges())
    {
        retryMs = listed ? juce::jlimit (2000, 30000, retryMs * 2) : 2000;
        startTimer (retryMs);
    }
    else
    {
        stopTimer();
        retryMs = 0;
    }
}

void KeyboardFollower::timerCallback()
{
    if (input != nullptr && ! input->isConnected())
        input = nullptr;

    if (input == nullptr)
        open();
}

// A keyboard unplugged takes its input with it: the port held is let go, and opened again
// when a port of that name comes back. A keyboard unplugged and plugged back between two looks
// at the lists leaves the names as they were, but the port held no longer hears it.
void KeyboardFollower::midiPortsChanged()
{
    if (input != nullptr && (! input->isConnected() || ! orvik::MidiPorts::getInputNames().contains (portName, true)))
        input = nullptr;

    if (input == nullptr)
    {
        retryMs = 0;
        open();
    }
}

//==============================================================================
void KeyboardFollower::receive (const juce::MidiMessage& message)
{
    const auto key = keyOf (message);

    if (key.status == 0)
        return;

    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto same = std::find_if (pending.begin(), pending.end(), [&key] (const juce::MidiMessage& m) { return keyOf (m) == key; });

        if (same != pending.end())
            pending.erase (same);
        else if (pending.size() >= maxPending)
            pending.erase (pending.begin());

        // Kept as its first three bytes at most (all a channel message has, and all that is
        // matched): such a message is held inside the object, never on the heap, so moving
        // it within the queue cannot lose memory.
        pending.emplace_back (message.getRawData(), juce::jmin (3, message.getRawDataSize()), message.getTimeStamp());
    }

    triggerAsyncUpdate();
}

void KeyboardFollower::handleAsyncUpdate()
{
    std::vector<juce::MidiMessage> arrived;

    {
        const std::lock_guard<std::mutex> guard (lock);
        arrived.swap (pending);
    }

    juce::Array<int> reported;
    int toSelect = 0;
    auto selected = selectedControl != nullptr ? selectedControl() : 0;

    for (const auto& m : arrived)
    {
        const auto matching = controlsSending (m, workspace);

        if (onMessage != nullptr)
            onMessage (m, choose (matching, selected));

        if (matching.isEmpty())
            continue;

        for (auto id : matching)
            reported.addIfNotAlreadyThere (id);

        toSelect = choose (matching, selected);
        selected = toSelect;
    }

    if (! reported.isEmpty() && onControls != nullptr)
        onControls (reported, toSelect);
}
