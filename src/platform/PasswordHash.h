// The stored form of a user's personal password: a salted slow hash (Argon2id through
// libsodium's crypto_pwhash_str with the interactive limits) of the password in lower case,
// so that the case of letters never matters. The empty text stands for "no password" and
// is stored as it is. Hashes are ASCII and never longer than maxLength characters.
#pragma once

#include <QString>
#include <optional>

namespace tessarin::PasswordHash
{

inline constexpr int maxLength = 127;

// The stored form of `password`: "" for "", else a new hash with a fresh salt. Empty
// (no value) when hashing failed for want of memory, so that a failure can never pass for
// "no password".
std::optional<QString> hash(const QString &password);

// Whether `typed` is the password stored as `stored`, letter case ignored. An empty stored
// text matches only an empty entry; a stored text that is no hash matches nothing.
bool matches(const QString &stored, const QString &typed);

} // namespace tessarin::PasswordHash
