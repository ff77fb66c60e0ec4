#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zv::server {

// Readies libsodium; call once before any other function here. Throws std::runtime_error when the
// library cannot start (no source of randomness).
void initialiseCrypto();

// A fresh secret of 256 random bits, written in URL-safe base64 without padding (43 characters),
// so it travels as it is in a header, a body or an address's query. Login tokens, game tokens and
// seat keys are such secrets; they are handed out once and only their digest is kept.
std::string newSecret();

// The SHA-256 digest of a secret in lower-case hex: what the database keeps in its place.
std::string secretDigest(std::string_view secret);

// A fresh record id of 128 random bits in lower-case hex (32 characters). Ids are no secrets.
std::string newRecordId();

// Compares two texts in a time that does not depend on where they differ, for keys a caller sends.
bool secretsEqual(std::string_view left, std::string_view right);

}  // namespace zv::server
