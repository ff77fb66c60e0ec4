// A zone file, read as the world map reads it: the text becomes a document and the document a zone,
// its objects placed from a small catalogue. Either the zone is built, whole and walkable, or the
// reader names what is wrong; loading the same file never fails and shows the Test Grove instead.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/json/json.h"
#include "fuzz_support.h"
#include "world/world_zone.h"

namespace {

// Building the objects inside a static local means the three texts are parsed on the first input
// alone; later inputs, and both readers below, share the same catalogue.
const zv::world::ObjectCatalog& catalog() {
  static const zv::world::ObjectCatalog objects = [] {
    zv::world::ObjectCatalog out;
    for (const char* text : {R"({"id": "chest", "render": "chest", "w": 58, "h": 46, "blocks": true})",
                             R"({"id": "oak_door", "render": "door", "w": 92, "h": 140, "interactR": 64})",
                             R"({"id": "invisible_wall", "render": "transparent", "blocks": true})"}) {
      zv::world::ObjectDef def = zv::world::ObjectDef::fromJson(zv::parseJson(text));
      out.insert_or_assign(def.id, def);
    }
    return out;
  }();
  return objects;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zv::fuzz::quietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zv;
  using namespace zv::world;
  const std::string text(fuzz::textOf(data, size));
  const std::optional<Json> document = tryParseJson(text);
  std::optional<Zone> read;
  // A text that is no JSON, or JSON that is no object, leaves `read` empty, which the last check
  // treats the same way as a refused zone.
  if (document && document->is_object()) {
    // The catch names one type on purpose: any other exception from the reader leaves this
    // function and ends the run as a finding.
    try {
      read = Zone::fromJson(*document, catalog());
    } catch (const JsonTypeError&) {
    }
  }
  if (read) {
    const CollisionModel& collision = read->collision;
    fuzz::check(collision.navGrid.cellCount() <= static_cast<std::size_t>(WorldGrid::kMaxCells),
                "a zone's grid stays within its limit");
    fuzz::check(
        collision.navGrid.cols() == collision.rawGrid.cols() && collision.navGrid.rows() == collision.rawGrid.rows(),
        "the nav grid covers the authored one");
    (void)collision.isBlocked(read->spawn);
    (void)slideMove(collision, read->worldSize, read->spawn, {3.5, -3.5});
    // From the first cycles up to 2^50, far beyond 32 bits, so that a narrowing or an overflow in
    // the cycle arithmetic shows under a sanitizer. The results are dropped.
    for (std::int64_t cycle : {std::int64_t{1}, std::int64_t{5}, std::int64_t{1} << 50}) (void)read->cycleFor(cycle);
    const WorldFlags flags{"seen"};
    for (const Interactable& target : read->interactables) {
      (void)target.renderKind(flags);
      (void)evalWorldCondition(target.showIf, flags, {}, 3);
      for (const StoryBeat& beat : target.dialogue) (void)evalWorldCondition(beat.condition, flags, {}, 3);
    }
  }

  auto assets = std::make_shared<MemoryAssetBundle>();
  assets->add("assets/world_maps/fuzzed.json", text);
  AssetBundle::setInstance(assets);
  VirtualScheduler scheduler;
  const Zone loaded = runToCompletion(scheduler, loadZoneAt({"assets/world_maps/fuzzed.json"}, 0, catalog()));
  AssetBundle::setInstance(nullptr);
  // Both sides are booleans. A zone read as "Mill" makes the right side false, so the loaded name
  // must not be "Test Grove"; an unreadable text makes it true, so it must be. The second half of
  // the right side covers a valid file that happens to call its own zone "Test Grove".
  fuzz::check((loaded.name == "Test Grove") == (!read || read->name == "Test Grove"),
              "loading shows the zone exactly when it reads");
  return 0;
}
