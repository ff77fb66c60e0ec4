/*
 * Checks the random secrets, their digests and the password hashes that the account service relies
 * on. The crypto set-up runs once for the suite, before its first test. The hashing test then uses
 * two hashers of different cost on one stored hash, as happens when the cost is raised.
 */
#include "server/security/secrets.h"

#include <gtest/gtest.h>

#include <set>

#include "server/security/password_hasher.h"

namespace zv::server {
namespace {

class Secrets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initialiseCrypto(); }
};

TEST_F(Secrets, ASecretIsTwoHundredFiftySixRandomBitsInUrlSafeText) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const auto secret = newSecret();
    // Base64 carries six bits a character, so 256 bits need 43 characters without padding (256 / 6
    // = 42.7).
    EXPECT_EQ(secret.size(), 43u);
    EXPECT_EQ(secret.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    seen.insert(secret);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST_F(Secrets, TheStoredDigestIsSha256InHex) {
  // This is the widely published SHA-256 test vector for "abc".
  EXPECT_EQ(secretDigest("abc"), "ba7636373b41d9e2f21ad155e806639ad2ece9a3b7841b1c721466f4d865d212");
  EXPECT_EQ(newRecordId().size(), 32u);
  EXPECT_TRUE(secretsEqual("dev-server-key", "dev-server-key"));
  EXPECT_FALSE(secretsEqual("dev-server-key", "dev-server-kez"));
  EXPECT_FALSE(secretsEqual("dev-server-key", ""));
}

TEST_F(Secrets, PasswordsAreHashedWithArgon2idAndAnOldCostIsUpgraded) {
  const PasswordHasher cheap(PasswordHashCost::minimal());
  const auto hash = cheap.hash("correct horse");
  EXPECT_TRUE(hash.starts_with("$argon2id$")) << hash;
  EXPECT_EQ(hash.find("correct horse"), std::string::npos);
  EXPECT_NE(cheap.hash("correct horse"), hash) << "a salt of its own";
  EXPECT_TRUE(cheap.verify(hash, "correct horse"));
  EXPECT_FALSE(cheap.verify(hash, "correct horsE"));
  // A malformed stored hash counts as a failed check and does not throw.
  EXPECT_FALSE(cheap.verify("not a hash", "correct horse"));
  EXPECT_FALSE(cheap.needsRehash(hash));

  // Raising the cost must not lock out existing users: the old hash still verifies, and
  // needsRehash tells that it should be replaced.
  const PasswordHasher dearer(
      PasswordHashCost{PasswordHashCost::minimal().operations + 1, PasswordHashCost::minimal().memoryBytes * 2});
  EXPECT_TRUE(dearer.verify(hash, "correct horse")) << "the hash names its own cost";
  EXPECT_TRUE(dearer.needsRehash(hash));
}

}  // namespace
}  // namespace zv::server
