#include "services/qt/qt_secure_storage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/qt_event_loop.h"

namespace zv {
namespace {

using test::settles;

// The message a settled operation failed with, or nullopt when it succeeded.
template <typename T>
std::optional<std::string> failureOf(const Future<T>& operation) {
  EXPECT_TRUE(settles(operation));
  if (!operation.hasError()) return std::nullopt;
  try {
    std::rethrow_exception(operation.error());
  } catch (const SecureStorageError& e) {
    return e.what();
  } catch (...) {
  }
  return "<not a secure storage error>";
}

// The system keychain is only there on some machines: where it answers, a secret goes in and out
// again; where none answers, every operation fails and nothing falls back to a file.
TEST(QtSecureStorage, KeepsASecretInTheKeychainOrRefusesEveryOperation) {
  QtSecureStorage storage(QStringLiteral("ZephynVantorTests"));
  const std::string key = "auth_token_test";

  const auto written = failureOf(storage.write(key, "tok-7f3a"));
  if (!written) {
    const auto read = storage.read(key);
    ASSERT_TRUE(settles(read));
    EXPECT_EQ(read.value(), "tok-7f3a");
    EXPECT_EQ(failureOf(storage.remove(key)), std::nullopt);
    const auto gone = storage.read(key);
    ASSERT_TRUE(settles(gone));
    EXPECT_EQ(gone.value(), std::nullopt);
    EXPECT_EQ(failureOf(storage.remove(key)), std::nullopt) << "removing nothing succeeds";
    return;
  }
  EXPECT_TRUE(written->starts_with("Secure storage could not write \"auth_token_test\": ")) << *written;
  const auto read = failureOf(storage.read(key));
  ASSERT_TRUE(read.has_value()) << "no secret comes back from anywhere else";
  EXPECT_TRUE(read->starts_with("Secure storage could not read \"auth_token_test\": ")) << *read;
}

}  // namespace
}  // namespace zv
