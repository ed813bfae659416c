/*
 * Hashes and checks personal passwords with libsodium's password-hash string calls. The text is
 * lower-cased before hashing and before checking, so letter case never matters.
 */
#include "platform/PasswordHash.h"

#include <sodium.h>

namespace tessarin::PasswordHash
{

namespace
{

// The output buffer holds a NUL-terminated hash of at most crypto_pwhash_STRBYTES bytes, so this
// keeps every hash within maxLength characters.
static_assert(crypto_pwhash_STRBYTES <= maxLength + 1);

QByteArray normalised(const QString &password)
{
    return password.toLower().toUtf8();
}

bool ready()
{
    // sodium_init is safe to call again; a negative result means the library is unusable.
    return sodium_init() >= 0;
}

} // namespace

std::optional<QString> hash(const QString &password)
{
    if (password.isEmpty()) return QString();
    if (!ready()) return std::nullopt;
    const QByteArray bytes = normalised(password);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return std::nullopt;
    return QString::fromLatin1(out);
}

bool matches(const QString &stored, const QString &typed)
{
    if (stored.isEmpty()) return typed.isEmpty();
    // Stored text longer than any hash this code makes is refused before libsodium sees it.
    if (!ready() || stored.size() > maxLength) return false;
    const QByteArray hashText = stored.toLatin1();
    const QByteArray bytes = normalised(typed);
    return crypto_pwhash_str_verify(hashText.constData(), bytes.constData(), quint64(bytes.size())) == 0;
}

} // namespace tessarin::PasswordHash
