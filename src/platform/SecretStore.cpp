/*
 * Keeps secrets in the desktop secret service through libsecret's synchronous password calls, each
 * entry keyed by three string attributes: folder, user and key. One static schema names them.
 * Attributes holds their UTF-8 bytes alive for the duration of a call, and takeError turns each
 * GError into an optional message and frees it. store with an empty secret clears the entry
 * instead of writing one.
 */
#include "platform/SecretStore.h"

// GLib's headers use Qt's keyword names as plain names.
#undef signals
#undef slots
#include <libsecret/secret.h>

namespace tessarin::SecretStore
{

namespace
{

const SecretSchema *schema()
{
    // Built once on first use; the attribute slots after the third stay zeroed by made{}, which
    // ends libsecret's attribute list.
    static const SecretSchema s = [] {
        SecretSchema made{};
        made.name = "org.tessarin.Tessarin.Setting";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = {"folder", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[2] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &s;
}

// The attributes as UTF-8, kept alive for the call.
struct Attributes {
    explicit Attributes(const SecretName &name)
        : folder(name.folder.toUtf8()), user(name.user.toUtf8()), key(name.key.toUtf8())
    {
    }
    QByteArray folder, user, key;
};

// Takes a GLib error: its message, and frees it. True when there was one.
bool takeError(GError *gerror, QString *error)
{
    if (!gerror) return false;
    if (error) *error = QString::fromUtf8(gerror->message);
    g_error_free(gerror);
    return true;
}

} // namespace

bool available()
{
    GError *gerror = nullptr;
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &gerror);
    // Any error here counts as no service; its message is dropped.
    if (takeError(gerror, nullptr) || !service) return false;
    // The proxy exists whether or not a service owns the name: ask it something.
    GList *collections = nullptr;
    // The proxy alone proves nothing, so whether collections load over the bus decides the result.
    const bool loaded = secret_service_load_collections_sync(service, nullptr, &gerror);
    takeError(gerror, nullptr);
    collections = loaded ? secret_service_get_collections(service) : nullptr;
    g_list_free_full(collections, g_object_unref);
    g_object_unref(service);
    return loaded;
}

QString lookup(const SecretName &name, bool *found, QString *error)
{
    const Attributes a(name);
    GError *gerror = nullptr;
    gchar *secret =
        secret_password_lookup_sync(schema(), nullptr, &gerror, "folder", a.folder.constData(), "user",
                                    a.user.constData(), "key", a.key.constData(), nullptr);
    // A null result alone cannot tell a missing entry from a failure; the error, when asked for,
    // does.
    takeError(gerror, error);
    if (found) *found = secret != nullptr;
    if (!secret) return {};
    const QString text = QString::fromUtf8(secret);
    secret_password_free(secret); // wipes the copy
    return text;
}

bool store(const SecretName &name, const QString &secret, QString *error)
{
    const Attributes a(name);
    GError *gerror = nullptr;
    if (secret.isEmpty()) {
        secret_password_clear_sync(schema(), nullptr, &gerror, "folder", a.folder.constData(), "user",
                                   a.user.constData(), "key", a.key.constData(), nullptr);
        // Clearing an entry that does not exist is not an error; only a reported GError fails.
        return !takeError(gerror, error);
    }
    // The label the keyring shows, e.g. "Tessarin: " followed by the user and the setting key,
    // such as FtpPass.
    const QByteArray label = "Tessarin: " + a.user + ' ' + a.key;
    QByteArray bytes = secret.toUtf8();
    const gboolean stored = secret_password_store_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.constData(), bytes.constData(), nullptr, &gerror, "folder",
        a.folder.constData(), "user", a.user.constData(), "key", a.key.constData(), nullptr);
    // The UTF-8 copy is overwritten once libsecret has it, so the plaintext does not linger in
    // this buffer.
    bytes.fill('\0');
    // Failure when either an error is reported or the call returns false.
    return !takeError(gerror, error) && stored;
}

} // namespace tessarin::SecretStore
