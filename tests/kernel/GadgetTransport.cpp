/*
 * Drives a configfs USB MIDI gadget as a keyboard's transport, using two threads. Presenting,
 * withdrawing and delayed sends are queued on the worker, which binds or unbinds the gadget and
 * waits for its sound card to come or go. The reader thread polls the raw MIDI device the worker
 * opened, turns bytes into messages and hands them to the receiver. The two meet at the device
 * descriptor and the receiver, which change together under deviceLock; a descriptor of -1 means
 * nothing is presented.
 */
#include "GadgetTransport.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <fstream>

namespace
{
    double now()    { return juce::Time::getMillisecondCounterHiRes(); }

    bool writeAttribute (const juce::File& file, const juce::String& text)
    {
        std::ofstream out (file.getFullPathName().toStdString());
        out << text.toStdString() << "\n";
        // Flushed before the state is checked, since a value the kernel refuses shows as an error
        // only once the buffer is really written.
        out.flush();
        return out.good();
    }

    /** The gadget's own sound card, as /proc/asound/cards lists it ("MIDI Gadget - f_midi"); -1 when absent. */
    int gadgetCard()
    {
        juce::StringArray lines;
        lines.addLines (juce::File ("/proc/asound/cards").loadFileAsString());

        for (const auto& line : lines)
            if (line.contains ("MIDI Gadget - f_midi"))
                return line.trim().getIntValue();

        return -1;
    }
}

GadgetTransport::GadgetTransport (const juce::File& g, const juce::String& u)
    : gadget (g), udc (u)
{
    // Started in the body, when all members exist; the loop idles until a device is presented.
    reader = std::thread ([this] { readLoop(); });
}

GadgetTransport::~GadgetTransport()
{
    {
        std::lock_guard<std::mutex> guard (lock);
        quitting = true;
    }

    // The worker stops before the last withdrawal, which runs on this thread and so cannot overlap
    // a queued one.
    work.stop();
    reader.join();
    doWithdraw();
}

void GadgetTransport::say (const juce::String& text)
{
    if (log)
        log (text);
}

void GadgetTransport::present (const juce::String& product, const juce::StringArray&, Receiver r)
{
    runLater ([this, product, r] { doPresent (product, r); }, 0.0);
}

void GadgetTransport::withdraw()
{
    runLater ([this] { doWithdraw(); }, 0.0);
}

void GadgetTransport::send (const juce::MidiMessage& message, double delayMs)
{
    if (delayMs > 0.0)
    {
        // Goes back through send when due, so the message is written to whatever device is held
        // then, or dropped if there is none.
        runLater ([this, message] { send (message, 0.0); }, delayMs);
        return;
    }

    std::lock_guard<std::mutex> guard (deviceLock);

    if (device < 0)
        return;

    const auto* data = message.getRawData();
    auto left = (size_t) message.getRawDataSize();

    // The device is non-blocking and may take part of a message: if 2 of 3 bytes go, the loop goes
    // round for the last one. The lock is held throughout, so messages do not interleave.
    while (left > 0)
    {
        const auto written = ::write (device, data, left);

        if (written < 0 && errno != EAGAIN && errno != EINTR)
            return;

        if (written > 0)
        {
            data += written;
            left -= (size_t) written;
        }
        else
        {
            usleep (1000);
        }
    }

    lastWriteMs = now();
}

void GadgetTransport::runLater (std::function<void()> action, double delayMs)
{
    work.post (std::move (action), delayMs);
}

void GadgetTransport::settle()
{
    const auto until = now();

    while (! work.idleUntil (until))
        usleep (10000);
}

//==============================================================================
// A restart of the unit is a re-enumeration: unbound, the product string changed, bound again.
// The gadget's card is made at binding; its raw device is held from then on, as f_midi drops
// what the host sends while nobody holds it.
void GadgetTransport::doPresent (const juce::String& product, Receiver r)
{
    doWithdraw();

    if (! writeAttribute (gadget.getChildFile ("strings/0x409/product"), product)
        || ! writeAttribute (gadget.getChildFile ("UDC"), udc))
    {
        say ("could not bind the gadget as " + product.quoted());
        return;
    }

    int card = -1;

    // Waits up to 5 s (500 tries, 10 ms apart).
    for (int i = 0; i < 500 && (card = gadgetCard()) < 0; ++i)
        usleep (10000);

    if (card < 0)
    {
        say ("the gadget's card did not appear");
        return;
    }

    const auto path = "/dev/snd/midiC" + juce::String (card) + "D0";
    int fd = -1;

    for (int i = 0; i < 200 && (fd = ::open (path.toRawUTF8(), O_RDWR | O_NONBLOCK)) < 0; ++i)
        usleep (10000);

    if (fd < 0)
    {
        say ("could not open " + path);
        return;
    }

    {
        // Set under one lock, so the reader never pairs a new device with an old receiver.
        std::lock_guard<std::mutex> guard (deviceLock);
        device = fd;
        receiver = std::move (r);
    }

    say ("bound as " + product.quoted() + ", holding " + path);
}

void GadgetTransport::doWithdraw()
{
    int fd = -1;

    {
        std::lock_guard<std::mutex> guard (deviceLock);

        // What the unit wrote last (a reply before it restarts) leaves before the cable does.
        const auto sinceWrite = now() - lastWriteMs;

        // A write 30 ms ago leaves 70 ms to wait. The lock stays held, so no send can slip in
        // meanwhile.
        if (device >= 0 && sinceWrite < 100.0)
            usleep ((useconds_t) ((100.0 - sinceWrite) * 1000.0));

        std::swap (fd, device);
        receiver = nullptr;
    }

    // Nothing was held, so a repeated withdrawal ends here.
    if (fd < 0)
        return;

    ::close (fd);
    writeAttribute (gadget.getChildFile ("UDC"), "");

    // Waits for the old card to go, or the next presentation could take it for its own.
    for (int i = 0; i < 500 && gadgetCard() >= 0; ++i)
        usleep (10000);

    say ("unbound");
}

void GadgetTransport::readLoop()
{
    for (;;)
    {
        {
            std::lock_guard<std::mutex> guard (lock);

            if (quitting)
                return;
        }

        int fd;

        {
            std::lock_guard<std::mutex> guard (deviceLock);
            fd = device;
        }

        if (fd < 0)
        {
            // Drops a half-received message, so it is not joined to bytes from the next
            // connection.
            bytes.reset();
            usleep (5000);
            continue;
        }

        pollfd p { fd, POLLIN, 0 };

        // The 50 ms limit lets the loop notice quitting or a changed device while no bytes arrive.
        if (poll (&p, 1, 50) <= 0 || (p.revents & POLLIN) == 0)
        {
            if (p.revents & (POLLERR | POLLNVAL | POLLHUP))
                usleep (5000);

            continue;
        }

        juce::uint8 buffer[1024];
        ssize_t got = 0;
        Receiver deliverTo;

        {
            std::lock_guard<std::mutex> guard (deviceLock);

            // The device may have been withdrawn during the poll, which runs without the lock.
            if (device != fd)
                continue;

            got = ::read (fd, buffer, sizeof (buffer));
            deliverTo = receiver;
        }

        if (got <= 0 || deliverTo == nullptr)
            continue;

        const auto arrived = now();
        // Called with the lock released, since a receiver that answers through send takes
        // deviceLock itself. Messages from one read share one arrival time.
        bytes.feed (buffer, (size_t) got, [&] (const juce::MidiMessage& m) { deliverTo (m, arrived); });
    }
}
