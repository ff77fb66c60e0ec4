/*
 * Swaps the process-wide services for private ones around a database test. The constructor fills
 * the environment and assets before installing them, and the destructor takes them out in reverse
 * order.
 */
#include "support/database_sandbox.h"

#include "core/platform/file_system.h"
#include "data/database_helper.h"
#include "data/database_tables.h"
#include "support/test_paths.h"

namespace zv::test {

void addMigrationScripts(MemoryAssetBundle& bundle) {
  LocalFileSystem disk;
  // The script's path serves both as bundle key and as location under src.
  for (const auto script : db::kMigrationScripts)
    bundle.add(std::string(script), disk.readText(sourceRoot() / "src" / std::string(script)));
}

DatabaseSandbox::DatabaseSandbox() {
  // Both variables name the temporary folder, so either lookup ends there.
  _environment->setVariable("XDG_DATA_HOME", _folder.path().string());
  _environment->setVariable("LOCALAPPDATA", _folder.path().string());
  _environment->setExecutableFolder(_folder.path() / "app");
  _environment->setProcessId(1234);
  addMigrationScripts(*_assets);
  Environment::setInstance(_environment);
  AssetBundle::setInstance(_assets);
  Preferences::setInstance(_preferences);
  Clock::setInstance(_clock);
  DatabaseHelper::resetInstance();
}

DatabaseSandbox::~DatabaseSandbox() {
  // Reset first, so the helper goes while its services are still installed.
  DatabaseHelper::resetInstance();
  Clock::setInstance(nullptr);
  Preferences::setInstance(nullptr);
  AssetBundle::setInstance(nullptr);
  Environment::setInstance(nullptr);
}

std::filesystem::path DatabaseSandbox::databaseFolder() const { return _folder.path() / "ZephynVantor" / "databases"; }

std::filesystem::path DatabaseSandbox::databasePath() const { return databaseFolder() / "zephyn_vantor.db"; }

}  // namespace zv::test
