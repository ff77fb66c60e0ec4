/*
 * Makes random secrets and record ids, digests secrets and compares them, all through libsodium.
 * `initialiseCrypto` should run before the rest, as the library asks to be initialised before its
 * other functions are used.
 */
#include "server/security/secrets.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace zv::server {

namespace {

constexpr std::size_t kSecretBytes = 32;
constexpr std::size_t kRecordIdBytes = 16;

template <std::size_t N>
std::string hexOf(const std::array<unsigned char, N>& bytes) {
  // The extra character is for the terminating zero the library writes, which the returned string
  // leaves out.
  std::array<char, N * 2 + 1> text{};
  sodium_bin2hex(text.data(), text.size(), bytes.data(), bytes.size());
  return std::string(text.data(), N * 2);
}

std::array<unsigned char, crypto_hash_sha256_BYTES> sha256(std::string_view text) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return digest;
}

}  // namespace

void initialiseCrypto() {
  // A repeated call returns 1 rather than a negative value, so it does not throw.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

// The 32 random bytes become 43 characters that fit in a URL unescaped.
std::string newSecret() {
  std::array<unsigned char, kSecretBytes> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  constexpr auto variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  std::array<char, sodium_base64_ENCODED_LEN(kSecretBytes, variant)> text{};
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), variant);
  // Wipes the raw bytes from the stack; the encoded text is left to the caller.
  sodium_memzero(bytes.data(), bytes.size());
  return std::string(text.data());
}

std::string secretDigest(std::string_view secret) { return hexOf(sha256(secret)); }

std::string newRecordId() {
  std::array<unsigned char, kRecordIdBytes> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  return hexOf(bytes);
}

bool secretsEqual(std::string_view left, std::string_view right) {
  // Digests have one length whatever was sent, so the comparison never stops early.
  const auto a = sha256(left);
  const auto b = sha256(right);
  // Takes the same time wherever the digests differ, unlike a plain memcmp.
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace zv::server
