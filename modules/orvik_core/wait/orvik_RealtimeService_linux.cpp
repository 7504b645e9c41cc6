#include "orvik_RealtimeService.h"

#include <dbus/dbus.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvik
{

namespace
{
    constexpr const char* serviceName = "org.freedesktop.RealtimeKit1";
    constexpr const char* servicePath = "/org/freedesktop/RealtimeKit1";

    /** Whether the service let a request time out: then it is not asked again in this context. */
    std::atomic<bool>& serviceWentSilent()      { return Context::current().realtime.serviceWentSilent; }

    struct Error
    {
        Error()     { dbus_error_init (&error); }
        ~Error()    { dbus_error_free (&error); }

        juce::String text() const
        {
            return dbus_error_is_set (&error) ? juce::String::fromUTF8 (error.message) : juce::String ("no answer");
        }

        bool isTimeOut() const
        {
            return dbus_error_has_name (&error, DBUS_ERROR_NO_REPLY) || dbus_error_has_name (&error, DBUS_ERROR_TIMEOUT);
        }

        DBusError error;
    };

    struct Message
    {
        explicit Message (DBusMessage* m) : message (m) {}
        ~Message()                  { if (message != nullptr) dbus_message_unref (message); }
        Message (const Message&) = delete;
        Message& operator= (const Message&) = delete;

        DBusMessage* message;
    };

    /** The context's own connection to the system bus, opened when first needed and kept, so
        that a transfer's request is one call; opened again after the bus went away, closed
        when the context ends. */
    struct Connection
    {
        Connection() = default;
        ~Connection()   { close(); }
        Connection (const Connection&) = delete;
        Connection& operator= (const Connection&) = delete;

        bool open()
        {
            if (connection != nullptr && dbus_connection_get_is_connected (connection))
                return true;

            close();
            static const bool threadsReady = dbus_threads_init_default() != 0;
            juce::ignoreUnused (threadsReady);

            dbus_error_free (&openError.error);
            connection = dbus_bus_get_private (DBUS_BUS_SYSTEM, &openError.error);

            if (connection != nullptr)
                dbus_connection_set_exit_on_disconnect (connection, false);

            return connection != nullptr;
        }

        void close()
        {
            if (connection != nullptr)
            {
                dbus_connection_close (connection);
                dbus_connection_unref (connection);
                connection = nullptr;
            }

            highest.reset();
            accepted.reset();
        }

        /** Sends the call and waits for its answer; nullptr with the reason in why. */
        DBusMessage* call (DBusMessage* request, juce::String& why)
        {
            Error error;
            auto* reply = dbus_connection_send_with_reply_and_block (connection, request, RealtimeService::timeoutMs, &error.error);

            if (reply == nullptr)
            {
                if (error.isTimeOut())
                    serviceWentSilent() = true;

                why = error.text();
            }

            return reply;
        }

        /** One of the service's numeric properties, or nothing. */
        std::optional<juce::int64> property (const char* name, juce::String& why)
        {
            const Message request { dbus_message_new_method_call (serviceName, servicePath, DBUS_INTERFACE_PROPERTIES, "Get") };

            if (request.message == nullptr)
                return {};

            const char* interface = serviceName;
            dbus_message_append_args (request.message, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
            const Message reply { call (request.message, why) };

            if (reply.message == nullptr)
                return {};

            DBusMessageIter iter, variant;

            if (! dbus_message_iter_init (reply.message, &iter) || dbus_message_iter_get_arg_type (&iter) != DBUS_TYPE_VARIANT)
                return {};

            dbus_message_iter_recurse (&iter, &variant);

            switch (dbus_message_iter_get_arg_type (&variant))
            {
                case DBUS_TYPE_INT32:   { dbus_int32_t v = 0; dbus_message_iter_get_basic (&variant, &v); return (juce::int64) v; }
                case DBUS_TYPE_INT64:   { dbus_int64_t v = 0; dbus_message_iter_get_basic (&variant, &v); return (juce::int64) v; }
                case DBUS_TYPE_UINT32:  { dbus_uint32_t v = 0; dbus_message_iter_get_basic (&variant, &v); return (juce::int64) v; }
                default:                break;
            }

            why = "its answer for " + juce::String (name) + " is not a number";
            return {};
        }

        Error openError;
        DBusConnection* connection = nullptr;
        std::optional<juce::int64> highest, accepted;     // the service's limits, asked once
    };

    /** The context's connection (its lock held), made when first asked for. */
    Connection& connectionOf (Context::RealtimeSlots& slots)
    {
        if (slots.bus == nullptr)
            slots.bus = std::make_shared<Connection>();

        return *static_cast<Connection*> (slots.bus.get());
    }

    /** Limits the process's real-time processor time between two blocking calls to what the
        service accepts, where it is not that low already. */
    bool limitRealtimeTime (juce::int64 accepted, juce::String& why)
    {
        rlimit limit {};

        if (getrlimit (RLIMIT_RTTIME, &limit) != 0)
        {
            why = "the real-time time limit cannot be read: " + systemErrorText (errno);
            return false;
        }

        if (limit.rlim_max != RLIM_INFINITY && (juce::int64) limit.rlim_max <= accepted)
            return true;

        limit.rlim_cur = limit.rlim_max = (rlim_t) accepted;

        if (setrlimit (RLIMIT_RTTIME, &limit) != 0)
        {
            why = "the real-time time limit cannot be set: " + systemErrorText (errno);
            return false;
        }

        return true;
    }

    /** One request for the calling thread over the connection kept. */
    juce::Result askForCallingThread (Connection& bus, int wantedPriority)
    {
        juce::String why;

        if (! bus.highest && ! (bus.highest = bus.property ("MaxRealtimePriority", why)))
            return juce::Result::fail (why);

        if (! bus.accepted && ! (bus.accepted = bus.property ("RTTimeUSecMax", why)))
            return juce::Result::fail (why);

        if (! limitRealtimeTime (*bus.accepted, why))
            return juce::Result::fail (why);

        const auto priority = (int) juce::jmin ((juce::int64) wantedPriority, *bus.highest);

        if (priority < 1)
            return juce::Result::fail ("it grants no real-time priority");

        const Message request { dbus_message_new_method_call (serviceName, servicePath, serviceName, "MakeThreadRealtime") };

        if (request.message == nullptr)
            return juce::Result::fail ("out of memory");

        const dbus_uint64_t thread = (dbus_uint64_t) syscall (SYS_gettid);
        const dbus_uint32_t asked = (dbus_uint32_t) priority;
        dbus_message_append_args (request.message, DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32, &asked, DBUS_TYPE_INVALID);
        const Message reply { bus.call (request.message, why) };

        if (reply.message == nullptr)
            return juce::Result::fail (why);

        return juce::Result::ok();
    }
}

juce::Result RealtimeService::makeCallingThreadRealtime (int wantedPriority)
{
    if (serviceWentSilent())
        return juce::Result::fail ("it did not answer before");

    auto& slots = Context::current().realtime;
    const std::lock_guard<std::mutex> lock (slots.lock);
    auto& bus = connectionOf (slots);

    if (! bus.open())
        return juce::Result::fail ("no system bus: " + bus.openError.text());

    auto asked = askForCallingThread (bus, wantedPriority);

    // The connection kept goes with a bus that restarted meanwhile: once more on a new one.
    if (asked.failed() && ! serviceWentSilent() && ! dbus_connection_get_is_connected (bus.connection) && bus.open())
        asked = askForCallingThread (bus, wantedPriority);

    return asked;
}

} // namespace orvik
