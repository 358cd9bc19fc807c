#include "common/build_settings.h"
#include "common/handle.h"
#include "common/scope_exit.h"
#include "os/linux/key_stores.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <optional>
#include <thread>

namespace velmora::os {
namespace {

// The main thread may be the one that waits.
constexpr std::chrono::seconds PATIENCE{3};
constexpr const char* LABEL = "Velmora Platform session key";

void free_items(GList* items)
{
    g_list_free_full(items, g_object_unref);
}

template <typename T>
using Object = Handle<T, g_object_unref>;
using Attributes = Handle<GHashTable, g_hash_table_unref>;
using Items = Handle<GList, free_items>;
using Secret = Handle<SecretValue, secret_value_unref>;

Attributes key_attributes()
{
    Attributes attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    const auto identifier = std::string(APP_IDENTIFIER);
    g_hash_table_insert(attributes.get(), g_strdup("application"), g_strdup(identifier.c_str()));
    g_hash_table_insert(attributes.get(), g_strdup("purpose"), g_strdup("data-protection"));
    return attributes;
}

// No value means that there is none, which a failed search must never be taken for: a new key would replace the old.
Result<std::optional<SecretKey>> find_key(SecretCollection* keyring, GCancellable* patience)
{
    GError* error = nullptr;
    const Items items(secret_collection_search_sync(
        keyring, nullptr, key_attributes().get(), SECRET_SEARCH_LOAD_SECRETS, patience, &error));
    if (const Handle<GError, g_error_free> failure{error})
        return fail("{}", failure->message);
    if (!items)
        return std::nullopt;

    const Secret secret(secret_item_get_secret(static_cast<SecretItem*>(items->data)));
    const char* const text = secret ? secret_value_get_text(secret.get()) : nullptr;
    if (!text)
        return fail("the keyring withholds the key");
    auto bytes = TRY(from_hex(text));
    const ScopeExit forget([&] { wipe(bytes); });
    return TRY(SecretKey::from_bytes(bytes));
}

// As text, which is all that some keyrings keep intact.
Result<SecretKey> create_key(SecretCollection* keyring, GCancellable* patience)
{
    const auto key = SecretKey::random();
    const Secret secret(secret_value_new(to_hex(key.bytes()).c_str(), -1, "text/plain"));
    const Object<SecretItem> item(secret_item_create_sync(
        keyring, nullptr, key_attributes().get(), LABEL, secret.get(), SECRET_ITEM_CREATE_NONE, patience, nullptr));
    if (!item)
        return fail("the keyring did not take the key");
    return key;
}

Result<SecretKey> ask_service(WhenAbsent when_absent, GCancellable* patience)
{
    // Not the shared service object, whose idea of what is locked may be stale.
    const Object<SecretService> service(
        secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, patience, nullptr));
    if (!service)
        return fail("no keyring answers");
    const Object<SecretCollection> keyring(secret_collection_for_alias_sync(
        service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, patience, nullptr));
    if (!keyring || secret_collection_get_locked(keyring.get()))
        return fail("no keyring is unlocked");

    if (const auto key = TRY(find_key(keyring.get(), patience)))
        return *key;
    if (when_absent == WhenAbsent::Fail)
        return fail("the keyring holds no key");
    return create_key(keyring.get(), patience);
}

} // namespace

Result<SecretKey> keyring_key(WhenAbsent when_absent)
{
    const Object<GCancellable> patience(g_cancellable_new());
    const std::jthread watchdog([&](const std::stop_token& answered) {
        std::mutex mutex;
        std::unique_lock lock(mutex);
        std::condition_variable_any().wait_for(lock, answered, PATIENCE, [] { return false; });
        g_cancellable_cancel(patience.get());
    });

    // The keyring's notifications would otherwise be delivered on the main thread while this one uses the objects.
    const Handle<GMainContext, g_main_context_unref> context(g_main_context_new());
    g_main_context_push_thread_default(context.get());
    const ScopeExit leave([&] {
        while (g_main_context_iteration(context.get(), FALSE)) {}
        g_main_context_pop_thread_default(context.get());
    });
    return ask_service(when_absent, patience.get());
}

} // namespace velmora::os
