// The desktop's authority (org.freedesktop.PolicyKit1) on a bus of a test's own, as it answers
// for a user sitting at the desktop: the desktop's real-time service asks it whether a
// program may have the real-time class, and the answer for a user in the active session is
// yes. Nothing else is granted. Machines without a desktop session (CI) have no such user,
// so the real service is asked through this one.
//
//     vask_authority_standin BUS_ADDRESS     serves until the bus goes or it is stopped

#include <dbus/dbus.h>

#include <cstdio>
#include <cstring>

namespace
{
    constexpr const char* authorityName = "org.freedesktop.PolicyKit1";
    constexpr const char* authorityInterface = "org.freedesktop.PolicyKit1.Authority";
    constexpr const char* grantedAction = "org.freedesktop.RealtimeKit1.acquire-real-time";

    /** The action a CheckAuthorization call asks about: its second argument, after the subject. */
    const char* actionOf (DBusMessage* call)
    {
        DBusMessageIter args;

        if (! dbus_message_iter_init (call, &args) || ! dbus_message_iter_next (&args)
            || dbus_message_iter_get_arg_type (&args) != DBUS_TYPE_STRING)
            return "";

        const char* action = "";
        dbus_message_iter_get_basic (&args, &action);
        return action;
    }

    /** The authority's answer: (authorized, challenge, details). */
    DBusMessage* answer (DBusMessage* call, bool authorized)
    {
        auto* reply = dbus_message_new_method_return (call);
        DBusMessageIter args, result, details;
        const dbus_bool_t isAuthorized = authorized ? TRUE : FALSE, isChallenge = FALSE;

        dbus_message_iter_init_append (reply, &args);
        dbus_message_iter_open_container (&args, DBUS_TYPE_STRUCT, nullptr, &result);
        dbus_message_iter_append_basic (&result, DBUS_TYPE_BOOLEAN, &isAuthorized);
        dbus_message_iter_append_basic (&result, DBUS_TYPE_BOOLEAN, &isChallenge);
        dbus_message_iter_open_container (&result, DBUS_TYPE_ARRAY, "{ss}", &details);
        dbus_message_iter_close_container (&result, &details);
        dbus_message_iter_close_container (&args, &result);
        return reply;
    }

    DBusHandlerResult handle (DBusConnection* connection, DBusMessage* message, void*)
    {
        if (dbus_message_get_type (message) != DBUS_MESSAGE_TYPE_METHOD_CALL)
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;

        DBusMessage* reply = nullptr;

        if (dbus_message_is_method_call (message, authorityInterface, "CheckAuthorization"))
            reply = answer (message, std::strcmp (actionOf (message), grantedAction) == 0);
        else
            reply = dbus_message_new_error (message, DBUS_ERROR_UNKNOWN_METHOD, "the stand-in answers CheckAuthorization only");

        dbus_connection_send (connection, reply, nullptr);
        dbus_message_unref (reply);
        return DBUS_HANDLER_RESULT_HANDLED;
    }
}

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s BUS_ADDRESS\n", argv[0]);
        return 2;
    }

    DBusError error;
    dbus_error_init (&error);
    auto* connection = dbus_connection_open_private (argv[1], &error);

    if (connection == nullptr || ! dbus_bus_register (connection, &error)
        || dbus_bus_request_name (connection, authorityName, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
    {
        std::fprintf (stderr, "%s: %s\n", argv[0], dbus_error_is_set (&error) ? error.message : "the name is taken");
        return 1;
    }

    dbus_connection_add_filter (connection, handle, nullptr, nullptr);

    while (dbus_connection_read_write_dispatch (connection, -1))
    {
    }

    return 0;
}
