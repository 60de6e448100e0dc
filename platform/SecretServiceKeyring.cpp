/*
 * Stores, finds and removes secrets named by one string attribute through libsecret's asynchronous
 * password calls, each made synchronous with a bounded wait. Every public call first asks
 * Connection whether the service answers; the first time, Connection checks the environment for a
 * session bus and looks up a probe key. Connection::run makes its own main context the thread
 * default, starts the call, and iterates that context until a result arrives or a give-up timer
 * fires, with a cancel timer set at answerTimeoutMs. A timeout or any error from the service makes
 * every later call fail at once.
 */
#include "platform/SecretServiceKeyring.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <functional>

namespace
{
// Changing the schema name or the attribute name leaves items stored under the old ones out of
// reach of these calls.
constexpr const char* schemaName = "com.zentrova.Zentrova.Account";
constexpr const char* keyAttribute = "key";
// Only asked for to see whether the service answers; whether a secret exists under it does not
// matter.
constexpr const char* probeKey = "availability-probe";
/** How long a cancelled call may take to report back before it is abandoned. */
constexpr int cancelGraceMs = 500;

const SecretSchema* getSchema()
{
    static const SecretSchema schema = { schemaName,
                                         SECRET_SCHEMA_NONE,
                                         { { keyAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING },
                                           { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING } } };
    return &schema;
}

/** The attributes that name one secret of this program; the table owns copies of its texts. */
GHashTable* makeAttributes (const juce::String& key)
{
    auto* attributes = g_hash_table_new_full (g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert (attributes, g_strdup (keyAttribute), g_strdup (key.toRawUTF8()));
    return attributes;
}

/** One asynchronous call. Heap-allocated: when a call is abandoned, its late callback frees it. */
struct PendingCall
{
    GAsyncResult* result = nullptr;
    bool abandoned = false;
    bool givenUp = false;
};

void onFinished (GObject*, GAsyncResult* result, gpointer data)
{
    auto* call = static_cast<PendingCall*> (data);

    // An abandoned call has no waiter any more: run handed its ownership to this callback, which
    // drops the result without taking a reference.
    if (call->abandoned)
    {
        delete call;
        return;
    }

    // The extra reference keeps the result alive after the callback returns and GLib drops its
    // own.
    call->result = G_ASYNC_RESULT (g_object_ref (result));
}

gboolean cancelCall (gpointer cancellable)
{
    // GIO still reports a cancelled call through onFinished, with a cancellation error;
    // G_SOURCE_REMOVE makes each timer fire only once.
    g_cancellable_cancel (G_CANCELLABLE (cancellable));
    return G_SOURCE_REMOVE;
}

gboolean giveUp (gpointer data)
{
    static_cast<PendingCall*> (data)->givenUp = true;
    return G_SOURCE_REMOVE;
}

GSource* attachTimer (GMainContext* context, int ms, GSourceFunc function, gpointer data)
{
    auto* timer = g_timeout_source_new ((guint) ms);
    g_source_set_callback (timer, function, data, nullptr);
    g_source_attach (timer, context);
    return timer;
}

void removeTimer (GSource* timer)
{
    g_source_destroy (timer);
    g_source_unref (timer);
}
}

/** The keyring's own main context and what it has learnt about the service. */
class SecretServiceKeyring::Connection
{
public:
    using Starter = std::function<void (GCancellable*, GAsyncReadyCallback, gpointer)>;

    Connection() : context (g_main_context_new()) {}
    ~Connection() { g_main_context_unref (context); }

    bool isAnswering()
    {
        // The probe runs only on the first call; after it, the stored state answers at once.
        if (state == State::unknown)
            probe();

        return state == State::answering;
    }

    /** Starts the call and waits for its result on the own context. Null when the service did not
        answer in time; the keyring is then silent for the rest of the run. */
    GAsyncResult* run (const Starter& start)
    {
        // As thread default, this context receives libsecret's callback, so iterating it below
        // runs onFinished without the application's main loop.
        g_main_context_push_thread_default (context);
        auto* cancellable = g_cancellable_new();
        auto* call = new PendingCall();
        auto* cancelTimer = attachTimer (context, answerTimeoutMs, cancelCall, cancellable);
        // Example: with 1000 ms and 500 ms of grace, the call is cancelled at 1000 ms and the wait
        // ends by 1500 ms even if the cancelled call never reports back.
        auto* giveUpTimer = attachTimer (context, answerTimeoutMs + cancelGraceMs, giveUp, call);

        start (cancellable, onFinished, call);

        while (call->result == nullptr && ! call->givenUp)
            g_main_context_iteration (context, TRUE);

        removeTimer (cancelTimer);
        removeTimer (giveUpTimer);
        // Only the cancel timer cancels, so a cancelled token means the answer took longer than
        // answerTimeoutMs, even when a result came in afterwards.
        const auto timedOut = g_cancellable_is_cancelled (cancellable);
        g_object_unref (cancellable);
        g_main_context_pop_thread_default (context);

        auto* result = call->result;

        // Without a result the callback may still come; marking the call abandoned hands its
        // deletion to onFinished.
        if (result == nullptr)
            call->abandoned = true;
        else
            delete call;

        // A late result is dropped as well, and since isAnswering probes only once, the silent
        // state holds for every later call.
        if (timedOut)
        {
            state = State::silent;

            if (result != nullptr)
                g_object_unref (result);

            return nullptr;
        }

        return result;
    }

    /** Marks the keyring silent when the call's result carries an error. */
    void noteError (GError* error)
    {
        if (error == nullptr)
            return;

        // Any error, even one about a single item, silences the keyring for the rest of the run;
        // the error is freed here.
        state = State::silent;
        g_error_free (error);
    }

private:
    enum class State
    {
        unknown,
        answering,
        silent
    };

    void probe()
    {
        if (! hasSessionBus())
        {
            state = State::silent;
            return;
        }

        // Set before the lookup so that an answer without error, with or without a secret, leaves
        // it answering; run or noteError turns it silent otherwise.
        state = State::answering;
        auto* attributes = makeAttributes (probeKey);
        auto* result = run ([&] (GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data)
                            { secret_password_lookupv (getSchema(), attributes, cancellable, callback, data); });
        g_hash_table_unref (attributes);

        if (result == nullptr)
            return;

        GError* error = nullptr;
        auto* secret = secret_password_lookup_finish (result, &error);
        g_object_unref (result);
        secret_password_free (secret);
        noteError (error);
    }

    GMainContext* context;
    State state = State::unknown;
};

SecretServiceKeyring::SecretServiceKeyring() : connection (std::make_unique<Connection>()) {}

SecretServiceKeyring::~SecretServiceKeyring() = default;

bool SecretServiceKeyring::hasSessionBus()
{
    // An empty variable counts as unset. Example: with no bus address and XDG_RUNTIME_DIR set to a
    // folder D, a bus counts only if D/bus exists; nothing here connects to one.
    const auto* address = std::getenv ("DBUS_SESSION_BUS_ADDRESS");

    if (address != nullptr && *address != 0)
        return true;

    const auto* runtime = std::getenv ("XDG_RUNTIME_DIR");
    return runtime != nullptr && *runtime != 0 && juce::File (runtime).getChildFile ("bus").exists();
}

bool SecretServiceKeyring::isAvailable()
{
    return connection->isAnswering();
}

bool SecretServiceKeyring::store (const juce::String& key, const juce::String& label, const juce::String& secret)
{
    if (! isAvailable())
        return false;

    auto* attributes = makeAttributes (key);
    auto* result = connection->run ([&] (GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data)
                                    {
                                        secret_password_storev (getSchema(), attributes, SECRET_COLLECTION_DEFAULT,
                                                                label.toRawUTF8(), secret.toRawUTF8(), cancellable,
                                                                callback, data);
                                    });
    g_hash_table_unref (attributes);

    if (result == nullptr)
        return false;

    GError* error = nullptr;
    const auto stored = secret_password_store_finish (result, &error);
    g_object_unref (result);
    connection->noteError (error);
    return stored;
}

std::optional<juce::String> SecretServiceKeyring::lookup (const juce::String& key)
{
    if (! isAvailable())
        return {};

    auto* attributes = makeAttributes (key);
    auto* result = connection->run ([&] (GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data)
                                    { secret_password_lookupv (getSchema(), attributes, cancellable, callback, data); });
    g_hash_table_unref (attributes);

    if (result == nullptr)
        return {};

    GError* error = nullptr;
    auto* secret = secret_password_lookup_finish (result, &error);
    g_object_unref (result);
    connection->noteError (error);

    // A missing secret, an error, a timeout and an unavailable keyring all give the same empty
    // result.
    if (secret == nullptr)
        return {};

    const auto text = juce::String::fromUTF8 (secret);
    secret_password_free (secret);
    return text;
}

bool SecretServiceKeyring::remove (const juce::String& key)
{
    if (! isAvailable())
        return false;

    auto* attributes = makeAttributes (key);
    auto* result = connection->run ([&] (GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data)
                                    { secret_password_clearv (getSchema(), attributes, cancellable, callback, data); });
    g_hash_table_unref (attributes);

    if (result == nullptr)
        return false;

    GError* error = nullptr;
    secret_password_clear_finish (result, &error);
    g_object_unref (result);
    // The finish's own return, whether an item was removed, is ignored: clearing a key that holds
    // nothing counts as success when the service answered without error.
    const auto answered = error == nullptr;
    connection->noteError (error);
    return answered;
}
