#pragma once

#include <QString>

#include <optional>
#include <string>

#include "core/platform/secure_storage.h"

namespace zv {

// Secrets in the system's keychain through QtKeychain (the Windows credential store, the macOS
// keychain, the Secret Service or KWallet elsewhere). There is no fallback to a file: where no
// keychain answers, every operation fails with SecureStorageError.
class QtSecureStorage final : public SecureStorage {
 public:
  explicit QtSecureStorage(QString service = QStringLiteral("ZephynVantor"));

  Future<std::optional<std::string>> read(std::string key) override;
  Future<void> write(std::string key, std::string value) override;
  Future<void> remove(std::string key) override;

 private:
  QString _service;
};

}  // namespace zv
