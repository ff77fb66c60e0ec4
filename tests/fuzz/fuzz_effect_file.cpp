// An effect-definition file, read by the effect database exactly as at start-up: the text stands
// in for the first effect file and the first sound file. A bad file ends only its own reading, so
// the database always initialises and keeps its built-in effects.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "fuzz_support.h"
#include "vfx/vfx_database.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zv::fuzz::quietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zv;
  auto assets = std::make_shared<MemoryAssetBundle>();
  const std::string text(fuzz::textOf(data, size));
  assets->add(std::string(VfxDatabase::kEffectFiles[0]), text);
  assets->add(std::string(VfxDatabase::kSoundFiles[0]), text);
  AssetBundle::setInstance(assets);

  VfxDatabase database;
  VirtualScheduler scheduler;
  runToCompletion(scheduler, database.initialize());
  fuzz::check(database.isInitialized(), "the database always initialises");
  fuzz::check(database.getVfx("default_damage") != nullptr, "the built-in fallbacks are always there");
  for (const auto& [id, definition] : database.allVfx()) (void)definition->toJson();
  for (const auto& [id, definition] : database.allSfx()) (void)definition->toJson();
  AssetBundle::setInstance(nullptr);
  return 0;
}
