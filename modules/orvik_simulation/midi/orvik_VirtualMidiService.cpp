/*
 * Keeps a set of MIDI ports in memory, through which a simulated device and the program exchange
 * messages. What the program sends runs the device's receiver directly on the sending thread; what
 * the device sends goes through the deliveries queue and reaches the callbacks of started
 * connections on that queue's thread. The port and connection lists share one lock, while each
 * connection has a second lock for its callback. Changes to the ports are announced after the
 * service lock has been released.
 */
namespace orvik
{

// Shared by the service's list and by whatever the program has opened, so a withdrawn port can
// still give its name and report that it is gone. The two flags are atomic because they are read
// without the service lock.
struct VirtualMidiService::Port
{
    int handle;
    juce::String name;
    bool isOutput;
    std::shared_ptr<Receiver> receiver;
    std::atomic<bool> present { true };
    std::atomic<bool> heldElsewhere { false };
};

// callbackLock guards started and closed and is held while the callback runs, so whoever takes it
// waits for a delivery under way.
struct VirtualMidiService::Connection
{
    int portHandle;
    std::shared_ptr<Port> port;
    juce::String name;
    juce::MidiInputCallback* callback;
    std::mutex callbackLock;
    bool started = false;
    bool closed = false;
};

//==============================================================================
class VirtualMidiService::OutputPort : public MidiOutputPort
{
public:
    explicit OutputPort (std::shared_ptr<Port> p) : port (std::move (p)) {}

    juce::String getName() const override     { return port->name; }
    bool isConnected() const override         { return port->present.load(); }

    // The receiver may withdraw this very port while it runs, since the shared port keeps the
    // receiver alive. After a withdrawal messages are dropped silently.
    void sendMessageNow (const juce::MidiMessage& m) override
    {
        if (port->present.load())
            (*port->receiver) (m, VirtualMidiService::now());
    }

    // The messages go out one straight after another; their positions in the buffer add no delay.
    void sendBlockOfMessagesNow (const juce::MidiBuffer& buffer) override
    {
        for (const auto metadata : buffer)
            sendMessageNow (metadata.getMessage());
    }

private:
    std::shared_ptr<Port> port;
};

class VirtualMidiService::InputPort : public MidiInputPort
{
public:
    InputPort (VirtualMidiService& s, std::shared_ptr<Connection> c) : service (s), connection (std::move (c)) {}

    // Waits for a callback under way, then bars any further one. A delivery that has already
    // picked this connection finds it stopped. The two locks are taken in turn, never together,
    // and the port must not be destroyed or stopped from inside its own callback, as the mutex is
    // not recursive.
    ~InputPort() override
    {
        {
            std::lock_guard<std::mutex> guard (connection->callbackLock);
            connection->started = false;
            connection->closed = true;
        }

        std::lock_guard<std::mutex> guard (service.lock);
        auto& list = service.connections;
        list.erase (std::remove (list.begin(), list.end(), connection), list.end());
    }

    juce::String getName() const override     { return connection->name; }
    bool isConnected() const override         { return connection->port->present.load(); }

    void start() override
    {
        std::lock_guard<std::mutex> guard (connection->callbackLock);
        connection->started = ! connection->closed;
    }

    void stop() override
    {
        std::lock_guard<std::mutex> guard (connection->callbackLock);
        connection->started = false;
    }

private:
    VirtualMidiService& service;
    std::shared_ptr<Connection> connection;
};

//==============================================================================
VirtualMidiService::VirtualMidiService() = default;

// Stopping joins the queue's thread while the lists and locks its actions use still exist; actions
// not yet due are dropped.
VirtualMidiService::~VirtualMidiService()
{
    // No delivery runs once the service starts to go.
    deliveries.stop();
}

// Every change of the port lists is reported to the port layer at once (outside the lock), as
// a system service's would be noticed by its next comparison.
int VirtualMidiService::presentOutput (const juce::String& name, Receiver receiver)
{
    return present (name, true, std::make_shared<Receiver> (std::move (receiver)));
}

int VirtualMidiService::presentInput (const juce::String& name)
{
    return present (name, false, nullptr);
}

int VirtualMidiService::present (const juce::String& name, bool isOutput, std::shared_ptr<Receiver> receiver)
{
    int handle = 0;

    {
        // The lock ends with this block, because the announcement below may lead to a fresh
        // request for the port names, which takes the same non-recursive lock.
        std::lock_guard<std::mutex> guard (lock);
        auto port = std::make_shared<Port>();
        handle = port->handle = nextHandle++;
        port->name = name;
        port->isOutput = isOutput;
        port->receiver = std::move (receiver);
        ports.push_back (port);
    }

    ++changes;
    MidiPorts::portsMayHaveChanged();
    return handle;
}

void VirtualMidiService::withdraw (int handle)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        const auto found = std::find_if (ports.begin(), ports.end(), [handle] (const auto& p) { return p->handle == handle; });

        // An unknown or already withdrawn handle changes nothing and announces nothing.
        if (found == ports.end())
            return;

        (*found)->present = false;
        // Erasing hides the port from new openings; ports already open learn of it through the
        // cleared flag alone.
        ports.erase (found);
    }

    ++changes;
    MidiPorts::portsMayHaveChanged();
}

// Connections are looked up when the message falls due, not when it is posted, so an input opened
// during the delay gets it too. Open connections outlive the withdrawal of their port, so a
// message sent just before it still arrives.
void VirtualMidiService::sendFromPeer (int inputHandle, const juce::MidiMessage& message, double delayMs)
{
    runLater ([this, inputHandle, message]
              {
                  std::vector<std::shared_ptr<Connection>> targets;

                  {
                      // The targets are copied so that callbacks run without the service lock and
                      // may call the service themselves.
                      std::lock_guard<std::mutex> guard (lock);

                      for (auto& c : connections)
                          if (c->portHandle == inputHandle)
                              targets.push_back (c);
                  }

                  for (auto& c : targets)
                  {
                      std::lock_guard<std::mutex> guard (c->callbackLock);

                      if (c->started && c->callback != nullptr)
                      {
                          // Each target gets its own copy, stamped with the delivery time in
                          // seconds; now() counts milliseconds.
                          auto m = message;
                          m.setTimeStamp (now() * 0.001);
                          c->callback->handleIncomingMidiMessage (nullptr, m);
                      }
                  }
              },
              delayMs);
}

void VirtualMidiService::runLater (std::function<void()> action, double delayMs)
{
    deliveries.post (std::move (action), delayMs);
}

// Counts opened inputs whether or not they have been started.
int VirtualMidiService::numOpenConnections (int inputHandle) const
{
    std::lock_guard<std::mutex> guard (lock);
    return (int) std::count_if (connections.begin(), connections.end(),
                                [inputHandle] (const auto& c) { return c->portHandle == inputHandle; });
}

// Marks inputs and outputs of that name that exist now. Ports already open stay open, and one
// presented later under the same name starts unheld.
void VirtualMidiService::holdElsewhere (const juce::String& name, bool held)
{
    std::lock_guard<std::mutex> guard (lock);

    for (auto& p : ports)
        if (p->name == name)
            p->heldElsewhere = held;
}

//==============================================================================
void VirtualMidiService::setServiceProblem (PortProblem problem)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        refusal = problem;
    }

    ++changes;
    MidiPorts::portsMayHaveChanged();
}

PortProblem VirtualMidiService::serviceProblem()
{
    std::lock_guard<std::mutex> guard (lock);
    return refusal;
}

juce::StringArray VirtualMidiService::namesOf (bool outputs)
{
    std::lock_guard<std::mutex> guard (lock);
    juce::StringArray names;

    // While a problem is set the lists look empty, though the ports themselves are kept and return
    // once it is cleared.
    if (refusal)
        return names;

    for (auto& p : ports)
        if (p->isOutput == outputs)
            names.add (p->name);

    return names;
}

std::shared_ptr<VirtualMidiService::Port> VirtualMidiService::portAt (bool outputs, int index)
{
    std::lock_guard<std::mutex> guard (lock);

    // The index counts ports of one direction in the order they were presented: with output A,
    // input B and output C, output 1 is C. It goes down for matching ports alone, and an index out
    // of range, negative ones included, finds nothing.
    for (auto& p : ports)
        if (p->isOutput == outputs && index-- == 0)
            return p;

    return nullptr;
}

juce::StringArray VirtualMidiService::getOutputNames()    { return namesOf (true); }
juce::StringArray VirtualMidiService::getInputNames()     { return namesOf (false); }

std::unique_ptr<MidiOutputPort> VirtualMidiService::openOutput (int index)
{
    if (auto port = portAt (true, index))
        if (! port->heldElsewhere)
            return std::make_unique<OutputPort> (port);

    return nullptr;
}

// The connection is registered at once but begins stopped, so messages that fall due before
// start() are lost to it.
std::unique_ptr<MidiInputPort> VirtualMidiService::openInput (int index, juce::MidiInputCallback* callback)
{
    auto port = portAt (false, index);

    if (port == nullptr || callback == nullptr || port->heldElsewhere)
        return nullptr;

    auto connection = std::make_shared<Connection>();
    connection->portHandle = port->handle;
    connection->port = port;
    connection->name = port->name;
    connection->callback = callback;

    {
        std::lock_guard<std::mutex> guard (lock);
        connections.push_back (connection);
    }

    return std::make_unique<InputPort> (*this, connection);
}

// A port held by another program is refused as such; the rest is the checked opening by name.
bool VirtualMidiService::heldElsewhere (bool outputs, const juce::String& name, bool ignoreCase)
{
    std::lock_guard<std::mutex> guard (lock);

    // The first port with a matching name decides, even if a later one of the same name differs.
    for (auto& p : ports)
        if (p->isOutput == outputs && (ignoreCase ? p->name.equalsIgnoreCase (name) : p->name == name))
            return p->heldElsewhere.load();

    return false;
}

} // namespace orvik
