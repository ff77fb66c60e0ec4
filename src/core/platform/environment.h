#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zv {

// What the process learns from its surroundings: environment variables (the window's monitor,
// the auto-test login, the data folder), its process id and the folder of its executable.
class Environment {
 public:
  virtual ~Environment() = default;

  // The variable's value; nullopt when it is not set. An empty value is returned as it is.
  virtual std::optional<std::string> variable(std::string_view name) const = 0;
  // Nullopt when the platform cannot tell.
  virtual std::optional<std::int64_t> processId() const = 0;
  virtual std::filesystem::path executableFolder() const = 0;

  // The process-wide environment: the real one unless replaced. Null restores the real one.
  // Read-only after start-up: the process's variables and folders; replaced only by tests.
  // `setInstance` answers the environment it replaced.
  static Environment& instance();
  static std::shared_ptr<Environment> setInstance(std::shared_ptr<Environment> environment);
};

class SystemEnvironment final : public Environment {
 public:
  std::optional<std::string> variable(std::string_view name) const override;
  std::optional<std::int64_t> processId() const override;
  std::filesystem::path executableFolder() const override;
};

// A made-up environment for tests: nothing is set until the test sets it.
class MemoryEnvironment final : public Environment {
 public:
  std::optional<std::string> variable(std::string_view name) const override;
  std::optional<std::int64_t> processId() const override { return _processId; }
  std::filesystem::path executableFolder() const override { return _executableFolder; }

  void setVariable(std::string name, std::string value) { _variables[std::move(name)] = std::move(value); }
  void unsetVariable(std::string_view name);
  void setProcessId(std::optional<std::int64_t> id) { _processId = id; }
  void setExecutableFolder(std::filesystem::path folder) { _executableFolder = std::move(folder); }

 private:
  std::map<std::string, std::string, std::less<>> _variables;
  std::optional<std::int64_t> _processId = 4242;
  std::filesystem::path _executableFolder = "/opt/zephyn_vantor";
};

// The folder that holds the program's per-user data ("ZephynVantor" below the local
// application-data folder): `LOCALAPPDATA` on Windows; elsewhere the XDG data home,
// `XDG_DATA_HOME` when it is an absolute path, else "~/.local/share". Nullopt when the
// environment names no such root (an empty variable counts as unset).
std::optional<std::filesystem::path> userDataFolder(const Environment& environment);

}  // namespace zv
