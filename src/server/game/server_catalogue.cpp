#include "server/game/server_catalogue.h"

#include <fmt/format.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log.h"
#include "core/platform/environment.h"
#include "core/platform/preferences.h"
#include "data/database_helper.h"
#include "services/card_loader_service.h"

namespace zv::server {

namespace {

namespace fs = std::filesystem;

// A fresh folder of its own below the system's temporary folder, removed with the object.
class CatalogueFolder {
 public:
  CatalogueFolder() {
    std::random_device entropy;
    const auto base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 16; ++attempt) {
      auto candidate = base / fmt::format("zephyn_vantor_server_cards_{:08x}", entropy());
      std::error_code error;
      if (fs::create_directory(candidate, error)) {
        _path = std::move(candidate);
        return;
      }
    }
    throw std::runtime_error("cannot create a temporary folder for the card catalogue");
  }
  CatalogueFolder(const CatalogueFolder&) = delete;  // removes its folder once
  CatalogueFolder& operator=(const CatalogueFolder&) = delete;
  ~CatalogueFolder() {
    std::error_code ignored;
    fs::remove_all(_path, ignored);
  }
  const fs::path& path() const { return _path; }

 private:
  fs::path _path;
};

// The process-wide services the card catalogue reads, replaced while it loads and then given
// back as they were: a process that hosts the server beside its own (a test with its database
// sandbox) keeps its folders, assets and preferences.
class CatalogueServices {
 public:
  CatalogueServices(const fs::path& assetRoot, const fs::path& dataHome) {
    auto environment = std::make_shared<MemoryEnvironment>();
    environment->setVariable("XDG_DATA_HOME", dataHome.string());
    environment->setVariable("LOCALAPPDATA", dataHome.string());
    environment->setExecutableFolder(assetRoot);
    environment->setProcessId(SystemEnvironment().processId());
    _environment = Environment::setInstance(std::move(environment));
    _assets = AssetBundle::setInstance(std::make_shared<FileAssetBundle>(assetRoot));
    _preferences = Preferences::setInstance(std::make_shared<MemoryPreferences>());
    DatabaseHelper::resetInstance();
  }
  CatalogueServices(const CatalogueServices&) = delete;  // restores the services once
  CatalogueServices& operator=(const CatalogueServices&) = delete;
  ~CatalogueServices() {
    DatabaseHelper::resetInstance();
    Preferences::setInstance(std::move(_preferences));
    AssetBundle::setInstance(std::move(_assets));
    Environment::setInstance(std::move(_environment));
  }

 private:
  std::shared_ptr<Environment> _environment;
  std::shared_ptr<AssetBundle> _assets;
  std::shared_ptr<Preferences> _preferences;
};

}  // namespace

std::vector<CardRef> loadServerCatalogue(const fs::path& assetRoot) {
  CatalogueFolder folder;
  std::vector<CardRef> cards;
  {
    CatalogueServices services(assetRoot, folder.path());
    VirtualScheduler scheduler;
    CardLoaderService loader;
    runToCompletion(scheduler, loader.loadAllCards());
    cards = runToCompletion(scheduler, loader.getAllCards());
  }
  if (cards.empty())
    throw std::runtime_error("no card files could be read below " + (assetRoot / "assets" / "cards").string());
  log::info("[GameServer] Card catalogue: {} cards from {}", cards.size(), assetRoot.string());
  return cards;
}

}  // namespace zv::server
