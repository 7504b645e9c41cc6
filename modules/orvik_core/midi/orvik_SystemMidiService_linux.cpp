// The ALSA sequencer, spoken to directly. One sequencer client for the process, opened at the
// first look and kept: it lists the ports, owns one port of its own per opened output or input,
// and hears the system's announcements of ports coming and going on a reader thread, which also
// hands the keyboard's messages to the inputs' callbacks.

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvik
{

namespace
{
    // alsa-lib writes its own complaints to stderr; the program says what went wrong itself.
    void quietAlsa (const char*, int, const char*, int, const char*, ...) {}

    juce::String addressText (int client, int port)    { return juce::String (client) + ":" + juce::String (port); }

    // ALSA returns errors as negative errno values, hence the minus sign below: a result of -EBUSY
    // matches EBUSY and becomes inUse. The named kinds carry no text; the rest bring the library's
    // own.
    PortProblem problemOfConnect (int error)
    {
        switch (-error)
        {
            case EAGAIN:
            case EBUSY:     return { PortProblem::inUse, {} };
            case ENOENT:
            case ENXIO:
            case ENODEV:    return { PortProblem::notFound, {} };
            default:        return { PortProblem::failed, snd_strerror (error) };
        }
    }
}

//==============================================================================
struct SystemMidiService::Impl
{
    // One opened port, shared by the port object, the list it stands in and, during a delivery,
    // the reader thread. The flags are atomic because the reader and the program's threads touch
    // them without a common lock.
    struct Opened
    {
        int ownPort = -1;
        int client = -1, port = -1;     // the far end
        juce::String name;
        // Set by the reader when the far end goes or the connection is dropped, and not cleared
        // again: a device that comes back has to be opened anew.
        std::atomic<bool> lost { false };

        // inputs only
        juce::MidiInputCallback* callback = nullptr;
        std::atomic<bool> started { false };
        MidiByteStream bytes;
        snd_midi_event_t* decoder = nullptr;
    };

    explicit Impl (Context* serving) : owner (serving) {}

    ~Impl()
    {
        // The reader uses seq, so it has to be gone before the client is closed.
        stopReader();

        if (seq != nullptr)
            snd_seq_close (seq);
    }

    /** Opens the client when it is not open yet; the reason it cannot be opened otherwise. */
    PortProblem ensureOpen()
    {
        std::lock_guard<std::recursive_mutex> guard (lock);

        if (seq != nullptr)
            return {};

        // With no sequencer on the system, the port lists are asked for every second: until its
        // device appears, the answer is the one before, without reading the library's
        // configuration and trying the device again each time.
        struct stat device {};

        if (noSequencer.kind == PortProblem::noService && stat (sequencerDevice, &device) != 0 && errno == ENOENT)
            return noSequencer;

        // The handler holds for the whole library, so it is set ahead of the open, whose failure
        // would otherwise be printed.
        snd_lib_error_set_handler (quietAlsa);
        // Duplex because the one client both sends and receives. Mode 0 makes reads block, which
        // is why readLoop() polls before it reads.
        const auto error = snd_seq_open (&seq, "default", SND_SEQ_OPEN_DUPLEX, 0);

        if (error < 0)
        {
            seq = nullptr;

            if (error == -EACCES || error == -EPERM)
                return { PortProblem::noAccess, snd_strerror (error) };

            // Only this kind is remembered; a refusal of access is tried afresh on each call.
            if (error == -ENOENT || error == -ENODEV || error == -ENXIO)
                return noSequencer = { PortProblem::noService, snd_strerror (error) };

            return { PortProblem::noAccess, snd_strerror (error) };
        }

        noSequencer = {};

        auto name = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName();
        snd_seq_set_client_name (seq, (name.isNotEmpty() ? name : juce::String ("Tonsel")).toRawUTF8());
        clientId = snd_seq_client_id (seq);

        // Hears the system's announcements: a port's coming and going, subscriptions dropped.
        announcePort = snd_seq_create_simple_port (seq, "announcements",
                                                   SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                                   SND_SEQ_PORT_TYPE_APPLICATION);

        // Without this port the client still sends and receives, but hears of no changes, and
        // announcesChanges() says so.
        if (announcePort >= 0)
            snd_seq_connect_from (seq, announcePort, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);

        // Comes last, since the reader uses seq, clientId and announcePort without taking the
        // lock.
        startReader();
        return {};
    }

    juce::Array<PortAddress> list (bool ofOutputs)
    {
        juce::Array<PortAddress> found;

        if (ensureOpen())
            return found;

        std::lock_guard<std::recursive_mutex> guard (lock);
        snd_seq_client_info_t* clientInfo;
        snd_seq_port_info_t* portInfo;
        snd_seq_client_info_alloca (&clientInfo);
        snd_seq_port_info_alloca (&portInfo);

        // Both flags are needed: being writable or readable alone does not let another client
        // subscribe, and open() works by subscription.
        const unsigned int wanted = ofOutputs ? (SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE)
                                            : (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ);

        // -1 makes the query start before the first client; the same value below starts before
        // each client's first port.
        snd_seq_client_info_set_client (clientInfo, -1);

        while (snd_seq_query_next_client (seq, clientInfo) >= 0)
        {
            const auto client = snd_seq_client_info_get_client (clientInfo);

            if (client == SND_SEQ_CLIENT_SYSTEM || client == clientId)
                continue;

            snd_seq_port_info_set_client (portInfo, client);
            snd_seq_port_info_set_port (portInfo, -1);

            while (snd_seq_query_next_port (seq, portInfo) >= 0)
            {
                const auto caps = snd_seq_port_info_get_capability (portInfo);

                if ((caps & wanted) != wanted || (caps & SND_SEQ_PORT_CAP_NO_EXPORT) != 0)
                    continue;

                found.add ({ SafeXml::textOfBytes (snd_seq_port_info_get_name (portInfo)),
                             addressText (client, snd_seq_port_info_get_port (portInfo)) });
            }
        }

        return found;
    }

    /** The name the port at this address carries now; empty when there is none. */
    juce::String nameAt (int client, int port)
    {
        snd_seq_port_info_t* portInfo;
        snd_seq_port_info_alloca (&portInfo);

        if (snd_seq_get_any_port_info (seq, client, port, portInfo) < 0)
            return {};

        return SafeXml::textOfBytes (snd_seq_port_info_get_name (portInfo));
    }

    // On success why is empty and the entry stands in its list. On failure why holds the reason,
    // and our own port, if already made, is deleted again. The entry joins the list as the last
    // step, so the reader does not meet one without its decoder.
    std::shared_ptr<Opened> open (const PortAddress& address, bool output, juce::MidiInputCallback* callback, PortProblem& why)
    {
        why = ensureOpen();

        if (why)
            return nullptr;

        const auto colon = address.identifier.indexOfChar (':');

        // indexOfChar() gives -1 without a colon and 0 when no client number stands before it;
        // both are refused. For "20:0" it gives 2, so the client is 20 and the port 0.
        if (colon <= 0)
        {
            why = { PortProblem::notFound, {} };
            return nullptr;
        }

        auto opened = std::make_shared<Opened>();
        opened->client = address.identifier.substring (0, colon).getIntValue();
        opened->port = address.identifier.substring (colon + 1).getIntValue();
        opened->name = address.name;
        opened->callback = callback;

        std::lock_guard<std::recursive_mutex> guard (lock);

        // Our own end is hidden from other programs' lists.
        opened->ownPort = snd_seq_create_simple_port (seq, output ? "out" : "in",
                                                      (output ? SND_SEQ_PORT_CAP_READ : SND_SEQ_PORT_CAP_WRITE) | SND_SEQ_PORT_CAP_NO_EXPORT,
                                                      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);

        if (opened->ownPort < 0)
        {
            why = { PortProblem::failed, snd_strerror (opened->ownPort) };
            return nullptr;
        }

        // The connection's result is the device's answer: a raw MIDI device another program
        // holds refuses it.
        const auto error = output ? snd_seq_connect_to (seq, opened->ownPort, opened->client, opened->port)
                                  : snd_seq_connect_from (seq, opened->ownPort, opened->client, opened->port);

        if (error < 0)
        {
            why = problemOfConnect (error);
            snd_seq_delete_simple_port (seq, opened->ownPort);
            return nullptr;
        }

        // The address was listed a moment ago: the port now there must be the one asked for.
        if (nameAt (opened->client, opened->port) != address.name)
        {
            why = { PortProblem::notFound, {} };
            snd_seq_delete_simple_port (seq, opened->ownPort);
            return nullptr;
        }

        if (! output)
        {
            snd_midi_event_new (4096, &opened->decoder);

            // Turns running status off, so each decoded message keeps its status byte: two notes
            // on channel 1 come out as 90 3C 40 and 90 3E 40, not with the second 90 left out.
            if (opened->decoder != nullptr)
                snd_midi_event_no_status (opened->decoder, 1);
        }

        (output ? outputs : inputs).push_back (opened);
        return opened;
    }

    // The entry leaves the list first, so the reader no longer finds it and the announcement of
    // the dropped connection does not count as a loss. The first lock is released before
    // deliveryLock is taken: a running callback holds deliveryLock and may send, which needs the
    // first, so holding both here could leave the two threads waiting for each other.
    void close (const std::shared_ptr<Opened>& opened, bool output)
    {
        {
            std::lock_guard<std::recursive_mutex> guard (lock);
            auto& list = output ? outputs : inputs;
            list.erase (std::remove (list.begin(), list.end(), opened), list.end());

            if (seq != nullptr)
                snd_seq_delete_simple_port (seq, opened->ownPort);
        }

        // The reader hands messages over under this lock: once it is taken here, no callback runs.
        std::lock_guard<std::mutex> guard (deliveryLock);
        // The reader may still hold this entry from before it left the list. With started false
        // and decoder null, handle() turns back instead of using a freed decoder.
        opened->started = false;

        if (opened->decoder != nullptr)
            snd_midi_event_free (opened->decoder);

        opened->decoder = nullptr;
    }

    // Sends at once to the port's subscribers; a message that cannot be encoded is dropped without
    // a report. The lock also covers the encoder, which all outputs share.
    void send (Opened& opened, const juce::MidiMessage& m)
    {
        std::lock_guard<std::recursive_mutex> guard (lock);

        if (seq == nullptr)
            return;

        snd_seq_event_t event;
        snd_seq_ev_clear (&event);
        snd_seq_ev_set_source (&event, opened.ownPort);
        snd_seq_ev_set_subs (&event);
        snd_seq_ev_set_direct (&event);

        const auto* data = m.getRawData();
        const auto size = m.getRawDataSize();

        if (m.isSysEx())
        {
            // The event just points at the message's bytes, which last through the direct output
            // below.
            snd_seq_ev_set_sysex (&event, (unsigned int) size, const_cast<juce::uint8*> (data));
        }
        else
        {
            if (encoder == nullptr)
                snd_midi_event_new (256, &encoder);

            if (encoder == nullptr)
                return;

            // Clears what an earlier, incomplete message may have left in the shared encoder.
            snd_midi_event_reset_encode (encoder);

            // A message with too few bytes leaves the type at NONE, so there is nothing to send.
            if (snd_midi_event_encode (encoder, data, size, &event) <= 0 || event.type == SND_SEQ_EVENT_NONE)
                return;

            // Addressed again, since the encoder has written into the event.
            snd_seq_ev_set_source (&event, opened.ownPort);
            snd_seq_ev_set_subs (&event);
            snd_seq_ev_set_direct (&event);
        }

        snd_seq_event_output_direct (seq, &event);
    }

    //==============================================================================
    void startReader()
    {
        // poll() skips negative descriptors, so without a pipe the reader still runs and notices
        // the end by its 500 ms timeout.
        if (pipe (wakePipe) != 0)
            wakePipe[0] = wakePipe[1] = -1;

        quitting = false;
        reader = std::thread ([this] { readLoop(); });
    }

    void stopReader()
    {
        if (! reader.joinable())
            return;

        // Set before the byte is written, so the reader finds it true when the pipe wakes it.
        quitting = true;

        if (wakePipe[1] >= 0)
        {
            const char c = 0;
            [[maybe_unused]] auto written = write (wakePipe[1], &c, 1);
        }

        reader.join();

        for (auto fd : wakePipe)
            if (fd >= 0)
                ::close (fd);
    }

    void readLoop()
    {
        const auto count = snd_seq_poll_descriptors_count (seq, POLLIN);
        // One place more than the sequencer needs, for the pipe: with one sequencer descriptor
        // there are two entries and the pipe is entry 1.
        std::vector<pollfd> fds ((size_t) count + 1);
        snd_seq_poll_descriptors (seq, fds.data(), (unsigned int) count, POLLIN);
        fds[(size_t) count] = { wakePipe[0], POLLIN, 0 };

        while (! quitting)
        {
            // A timeout gives 0 and an interrupted wait -1; both go round to look at quitting
            // again.
            if (poll (fds.data(), (nfds_t) fds.size(), 500) <= 0)
                continue;

            if (quitting)
                break;

            snd_seq_event_t* event = nullptr;
            auto result = snd_seq_event_input (seq, &event);

            while (result >= 0 && event != nullptr)
            {
                handle (*event);

                // Counts just the events already in the library's buffer. A further read with none
                // there could block, and the reader would no longer see quitting.
                if (snd_seq_event_input_pending (seq, 0) <= 0)
                    break;

                event = nullptr;
                result = snd_seq_event_input (seq, &event);
            }
        }
    }

    // A negative port stands for every port of the client, as when the whole client exits.
    void markLost (int client, int port)
    {
        std::lock_guard<std::recursive_mutex> guard (lock);

        for (auto* list : { &inputs, &outputs })
            for (auto& o : *list)
                if (o->client == client && (port < 0 || o->port == port))
                    o->lost = true;
    }

    /** A subscription of a port still open here was dropped (not one closed here). */
    bool markUnsubscribed (const snd_seq_connect_t& c)
    {
        std::lock_guard<std::recursive_mutex> guard (lock);
        bool ours = false;

        // We are the sender for an output and the receiver for an input, so the ends swap between
        // the two loops. All four numbers must match.
        for (auto& o : outputs)
            if (c.sender.client == clientId && c.sender.port == o->ownPort && c.dest.client == o->client && c.dest.port == o->port)
                o->lost = ours = true;

        for (auto& o : inputs)
            if (c.dest.client == clientId && c.dest.port == o->ownPort && c.sender.client == o->client && c.sender.port == o->port)
                o->lost = ours = true;

        return ours;
    }

    // Runs on the reader thread. Announcements from the system client are dealt with first and end
    // there; anything else is taken as a message for the input whose own port it was sent to.
    void handle (const snd_seq_event_t& event)
    {
        if (event.dest.port == announcePort && event.source.client == SND_SEQ_CLIENT_SYSTEM)
        {
            bool changed = false;

            switch (event.type)
            {
                case SND_SEQ_EVENT_PORT_START:
                case SND_SEQ_EVENT_PORT_CHANGE:
                case SND_SEQ_EVENT_CLIENT_START:
                    // Our own ports are announced too; opening one is no change to the lists,
                    // which leave our client out.
                    changed = event.data.addr.client != clientId;
                    break;

                case SND_SEQ_EVENT_PORT_EXIT:
                    changed = event.data.addr.client != clientId;
                    markLost (event.data.addr.client, event.data.addr.port);
                    break;

                case SND_SEQ_EVENT_CLIENT_EXIT:
                    changed = event.data.addr.client != clientId;
                    markLost (event.data.addr.client, -1);
                    break;

                case SND_SEQ_EVENT_PORT_UNSUBSCRIBED:
                    changed = markUnsubscribed (event.data.connect);
                    break;

                default:
                    break;
            }

            if (changed)
            {
                // Raised before the listeners are told, so one that asks changeCount() sees the
                // new value. Neither lock is held during the call.
                ++changes;
                if (owner != nullptr)
                    MidiPorts::portsMayHaveChanged (*owner);
                else
                    MidiPorts::portsMayHaveChanged();
            }

            return;
        }

        // A shared pointer keeps the entry alive after the lock is released, even if close() takes
        // it out of the list meanwhile.
        std::shared_ptr<Opened> target;

        {
            std::lock_guard<std::recursive_mutex> guard (lock);

            for (auto& o : inputs)
                if (o->ownPort == event.dest.port)
                    target = o;
        }

        if (target == nullptr)
            return;

        // Held while the callback runs, which is how close() waits for it. A callback must
        // therefore not destroy a port of this service: close() would wait for the lock its own
        // thread holds.
        std::lock_guard<std::mutex> guard (deliveryLock);

        // Tested under deliveryLock, since close() may have run between the lookup and here.
        if (! target->started || target->callback == nullptr || target->decoder == nullptr)
            return;

        // Stamps a copy with the time of arrival in seconds: a counter of 12500 ms becomes 12.5.
        // The source passed on is null, so callbacks cannot use it to tell inputs apart.
        const auto deliver = [&target] (const juce::MidiMessage& message)
        {
            auto m = message;
            m.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
            target->callback->handleIncomingMidiMessage (nullptr, m);
        };

        // These events carry raw MIDI bytes already, so they bypass the decoder but go through the
        // same byte stream, in order of arrival.
        if (event.type == SND_SEQ_EVENT_SYSEX)
        {
            target->bytes.feed (static_cast<const juce::uint8*> (event.data.ext.ptr), event.data.ext.len, deliver);
            return;
        }

        juce::uint8 buffer[32];
        snd_midi_event_reset_decode (target->decoder);
        const auto size = snd_midi_event_decode (target->decoder, buffer, sizeof (buffer), &event);

        // A negative size is an event with no MIDI form, which is passed over.
        if (size > 0)
            target->bytes.feed (buffer, (size_t) size, deliver);
    }

    Context* const owner;              // whose listeners hear of the changes read here
    // Guards the two lists, the encoder and the opening of the client.
    std::recursive_mutex lock;
    std::mutex deliveryLock;
    snd_seq_t* seq = nullptr;
    PortProblem noSequencer;                        // why the last open found no sequencer
    static constexpr const char* sequencerDevice = "/dev/snd/seq";
    snd_midi_event_t* encoder = nullptr;
    int clientId = -1, announcePort = -1;
    std::vector<std::shared_ptr<Opened>> outputs, inputs;
    std::atomic<juce::uint64> changes { 0 };
    std::thread reader;
    std::atomic<bool> quitting { false };
    int wakePipe[2] { -1, -1 };
};

//==============================================================================
namespace
{
    // Holds a reference to the Impl, and its destructor calls close() on it, so the port must be
    // destroyed before the service that opened it.
    class AlsaOutputPort : public MidiOutputPort
    {
    public:
        AlsaOutputPort (SystemMidiService::Impl& i, std::shared_ptr<SystemMidiService::Impl::Opened> o) : impl (i), opened (std::move (o)) {}
        ~AlsaOutputPort() override                                          { impl.close (opened, true); }

        juce::String getName() const override                               { return opened->name; }
        void sendMessageNow (const juce::MidiMessage& m) override            { impl.send (*opened, m); }
        bool isConnected() const override                                   { return ! opened->lost; }

        // Sends the messages in buffer order, each at once; their sample positions are not used
        // for timing.
        void sendBlockOfMessagesNow (const juce::MidiBuffer& buffer) override
        {
            for (const auto metadata : buffer)
                impl.send (*opened, metadata.getMessage());
        }

    private:
        SystemMidiService::Impl& impl;
        std::shared_ptr<SystemMidiService::Impl::Opened> opened;
    };

    class AlsaInputPort : public MidiInputPort
    {
    public:
        AlsaInputPort (SystemMidiService::Impl& i, std::shared_ptr<SystemMidiService::Impl::Opened> o) : impl (i), opened (std::move (o)) {}
        ~AlsaInputPort() override                                           { impl.close (opened, false); }

        juce::String getName() const override                               { return opened->name; }
        void start() override                                               { opened->started = true; }
        // Clears the flag without waiting: a callback already running may still finish after this
        // returns. Destroying the port does wait.
        void stop() override                                                { opened->started = false; }
        bool isConnected() const override                                   { return ! opened->lost; }

    private:
        SystemMidiService::Impl& impl;
        std::shared_ptr<SystemMidiService::Impl::Opened> opened;
    };
}

SystemMidiService::SystemMidiService (Context* owner) : impl (std::make_unique<Impl> (owner)) {}
SystemMidiService::~SystemMidiService() = default;

juce::Array<PortAddress> SystemMidiService::listOutputs()   { return impl->list (true); }
juce::Array<PortAddress> SystemMidiService::listInputs()    { return impl->list (false); }
PortProblem SystemMidiService::serviceProblem()              { return impl->ensureOpen(); }
juce::uint64 SystemMidiService::changeCount()                { return impl->changes.load(); }
// This may open the client; true takes both an open client and an announcement port.
bool SystemMidiService::announcesChanges()                   { return ! impl->ensureOpen() && impl->announcePort >= 0; }

std::unique_ptr<MidiOutputPort> SystemMidiService::openOutputAt (const PortAddress& address, PortProblem& why)
{
    if (auto opened = impl->open (address, true, nullptr, why))
        return std::make_unique<AlsaOutputPort> (*impl, std::move (opened));

    return nullptr;
}

std::unique_ptr<MidiInputPort> SystemMidiService::openInputAt (const PortAddress& address, juce::MidiInputCallback* callback,
                                                               PortProblem& why)
{
    // Refused before open(), so no port is made or connected for it.
    if (callback == nullptr)
    {
        why = { PortProblem::failed, "no one to hand its messages to" };
        return nullptr;
    }

    if (auto opened = impl->open (address, false, callback, why))
        return std::make_unique<AlsaInputPort> (*impl, std::move (opened));

    return nullptr;
}

} // namespace orvik
