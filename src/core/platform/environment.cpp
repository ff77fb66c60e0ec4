/*
 * Answers questions about the process's surroundings, either from the operating system or from
 * values a test has set, and derives the per-user data folder from them. The installed environment
 * sits in one shared pointer that instance() reads and setInstance() swaps. userDataFolder() takes
 * the environment as a parameter, so it works on one that was never installed.
 */
#include "core/platform/environment.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace zv {
namespace {

// Built on first use, so it is ready even for a caller that runs during static initialisation. The
// reference lets setInstance replace the pointer itself.
std::shared_ptr<Environment>& installedEnvironment() {
  static std::shared_ptr<Environment> environment = std::make_shared<SystemEnvironment>();
  return environment;
}

std::optional<std::string> nonEmpty(const Environment& environment, std::string_view name) {
  auto value = environment.variable(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

constexpr std::string_view kAppFolderName = "ZephynVantor";

}  // namespace

Environment& Environment::instance() { return *installedEnvironment(); }

// The caller receives the old environment and can pass it back later to restore it. References
// taken earlier from instance() last only as long as something still owns that object.
std::shared_ptr<Environment> Environment::setInstance(std::shared_ptr<Environment> environment) {
  return std::exchange(installedEnvironment(),
                       environment ? std::move(environment) : std::make_shared<SystemEnvironment>());
}

std::optional<std::string> SystemEnvironment::variable(std::string_view name) const {
  // getenv needs a terminated string, which a string_view does not promise, hence the temporary
  // copy.
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::int64_t> SystemEnvironment::processId() const {
#if defined(_WIN32)
  return static_cast<std::int64_t>(_getpid());
#else
  return static_cast<std::int64_t>(::getpid());
#endif
}

std::filesystem::path SystemEnvironment::executableFolder() const {
  std::error_code ec;
  // This link exists on Linux; where it cannot be read, the current folder is the answer.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !exe.empty()) return exe.parent_path();
  return std::filesystem::current_path(ec);
}

std::optional<std::string> MemoryEnvironment::variable(std::string_view name) const {
  auto it = _variables.find(name);
  if (it == _variables.end()) return std::nullopt;
  return it->second;
}

void MemoryEnvironment::unsetVariable(std::string_view name) {
  auto it = _variables.find(name);
  if (it != _variables.end()) _variables.erase(it);
}

std::optional<std::filesystem::path> userDataFolder(const Environment& environment) {
#if defined(_WIN32)
  if (auto local = nonEmpty(environment, "LOCALAPPDATA")) return std::filesystem::path(*local) / kAppFolderName;
  return std::nullopt;
#else
  // The XDG rule: a relative XDG_DATA_HOME is invalid and ignored.
  if (auto xdg = nonEmpty(environment, "XDG_DATA_HOME"); xdg && std::filesystem::path(*xdg).is_absolute())
    return std::filesystem::path(*xdg) / kAppFolderName;
  // Also reached when XDG_DATA_HOME is set but relative. HOME=/home/u gives
  // /home/u/.local/share/ZephynVantor.
  if (auto home = nonEmpty(environment, "HOME"))
    return std::filesystem::path(*home) / ".local" / "share" / kAppFolderName;
  return std::nullopt;
#endif
}

}  // namespace zv
