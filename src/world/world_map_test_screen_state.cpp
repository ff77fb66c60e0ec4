/*
 * Runs the life of the world map: two loads started together, zone changes, resets, messages, the
 * debounced save and the hand-over to the duels. The zone load lists its files at once but waits
 * on _worldStateLoaded, because reading a zone needs the object catalogue the other load fills.
 * From there zones come in through enterZone(), which swaps the zone, puts the player at its spawn
 * and then fetches its people. Changes to progress end in rebuild(), which notifies the listeners
 * and restarts the save's delay. Because dispose() can run while a coroutine is suspended, _shown
 * is tested again after waits before the state is touched.
 */
#include "world/world_map_test_screen_state.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/assets/asset_bundle.h"
#include "core/log/log.h"
#include "data/database_helper.h"
#include "game/story/story_deck_store.h"
#include "services/card_loader_service.h"

namespace zv::world {
namespace {

// The dust is laid out on this lattice whatever the size of the view.
constexpr int kDustMotes = 60;
// seedDust() casts both lattice sides to int for its modulo, so keep them whole numbers of at
// least 1.
constexpr double kDustLatticeW = 1280.0;
constexpr double kDustLatticeH = 720.0;

// Whether a door's zone id names a file of the zone folder and nothing beyond it.
bool isPlainZoneName(std::string_view id) {
  // "." and ".." hold no separator, so the search below would let them pass; an empty id would
  // name the file ".json".
  if (id.empty() || id == "." || id == "..") return false;
  return id.find_first_of("/\\") == std::string_view::npos;
}

}  // namespace

// A person takes precedence over the index. For an interactable, at() throws when the index lies
// outside the list, so pass the zone the index was taken from.
Point Interactive::interactPos(const Zone& zone) const {
  return npc ? npc->interactPos() : zone.interactables.at(interactableIndex).interactPos();
}

double Interactive::interactR(const Zone& zone) const {
  return npc ? npc->interactR() : zone.interactables.at(interactableIndex).interactR();
}

// The reference points into the person or into `zone`; copy the beats before either is replaced.
const std::vector<StoryBeat>& Interactive::dialogue(const Zone& zone) const {
  return npc ? npc->dialogue : zone.interactables.at(interactableIndex).dialogue;
}

// The world's fields and handlers as the duels know them.
class WorldMapTestScreenState::DuelPort final : public WorldDuelHost {
 public:
  explicit DuelPort(WorldMapTestScreenState& state) : _state(state) {}

  bool isShown() const override { return _state._shown; }
  const AiDeckCatalog& aiDecks() const override { return _state.aiDecks; }
  const std::vector<CardRef>& allCards() const override { return _state.allCards; }
  // Like the other mutable references here, this hands out the field itself: a write lands in the
  // state at once, but nothing is redrawn or scheduled for saving until rebuild() is called.
  DuelProgress& duelProgress() override { return _state.duelProgress; }
  std::shared_ptr<const DuelResult>& duelResult() override { return _state.duelResult; }
  std::vector<StoryBeat>& postDuelBeats() override { return _state.postDuelBeats; }
  std::shared_ptr<Npc>& postDuelNpc() override { return _state.postDuelNpc; }
  std::vector<StoryBeat>& beats() override { return _state.beats; }
  std::shared_ptr<Npc>& talkingNpc() override { return _state.talkingNpc; }
  // Null until the first zone is entered. The pointer leads into the state's own optional, so
  // after a zone change it shows the new zone.
  const Zone* zone() const override { return _state.zone ? &*_state.zone : nullptr; }
  tsl::ordered_map<std::string, double>& wallet() override { return _state.wallet; }
  WorldState& world() override { return _state.world; }
  const ItemCatalog& itemCatalog() const override { return _state.itemCatalog; }
  CardCollection& collection() override { return _state.collection; }
  Random& random() override { return _state.random; }
  // The index returns to 0 first because beats() lets the duels swap the list, and an index left
  // from the old list could lie past the end of the new one.
  void gotoBeat(const std::string& beatId) override {
    _state.beatIndex = 0;
    _state.gotoBeat(beatId);
  }
  void toast(std::string text) override { _state.toast(std::move(text)); }
  void rebuild() override { _state.rebuild(); }
  void playSpot(std::string spot) override { _state.playSpot(std::move(spot)); }
  void runAfterFrame(std::function<void()> step) override { _state.runAfterFrame(std::move(step)); }
  Task<std::optional<bool>> playMatch(DuelMatch match) override {
    if (!_state._ports.playDuel) {
      log::warning("[WorldMap] No match host to push for a duel");
      co_return std::nullopt;
    }
    auto played = _state._ports.playDuel(std::move(match));
    co_return co_await std::move(played);
  }

 private:
  WorldMapTestScreenState& _state;
};

// Members are built in declaration order: `random` reads the seed before `ports` is moved from,
// and the port exists before the runtime that takes a reference to it.
WorldMapTestScreenState::WorldMapTestScreenState(WorldMapPorts ports)
    : random(ports.seed),
      _ports(std::move(ports)),
      _duelPort(std::make_unique<DuelPort>(*this)),
      _duels(std::make_unique<DuelRuntime>(*_duelPort)) {}

// Defined here because unique_ptr can only destroy DuelPort where the class is complete.
WorldMapTestScreenState::~WorldMapTestScreenState() = default;

void WorldMapTestScreenState::start() {
  _tasks.spawn(loadWorldState(), "world state load");
  _tasks.spawn(load(), "world zone load");
}

// Results are gathered in locals and moved into the fields in one stretch without a wait, so no
// handler sees new catalogues beside old progress. Only `persist` is set earlier, since it decides
// whether a save is read or the story decks are wiped.
Task<void> WorldMapTestScreenState::loadWorldState() {
  ItemCatalog items = co_await loadItemCatalog();
  RecipeCatalog recipes = co_await loadRecipeCatalog();
  AiDeckCatalog decks = co_await loadAiDeckCatalog();
  ObjectCatalog objects = co_await loadObjectCatalog();
  std::vector<StoryEvent> events = co_await loadStoryEvents();
  std::vector<Confidant> people = co_await loadConfidants();
  std::vector<CardRef> cards;
  // A failure here costs only the cards. Uncaught, it would end the coroutine before
  // _worldStateLoaded completes and leave the zone load waiting.
  try {
    CardLoaderService loader(DatabaseHelper::instance());
    cards = co_await loader.getAllCards();
  } catch (const std::exception& e) {
    log::warning("[WorldMap] The card catalogue did not load: {}", e.what());
    cards.clear();
  }
  persist = co_await WorldSaveService::persistEnabled();
  std::optional<WorldSaveData> save;
  if (persist) save = co_await WorldSaveService::load();
  // With persistence off every visit starts without story decks.
  if (!persist) co_await wipeStoryDecks();
  DuelProgress progress = co_await DuelProgress::load();

  if (_shown) {
    itemCatalog = std::move(items);
    recipeCatalog = std::move(recipes);
    aiDecks = std::move(decks);
    objectCatalog = std::move(objects);
    storyEvents = std::move(events);
    confidants = std::move(people);
    duelProgress = progress;
    allCards = std::move(cards);
    if (save) {
      hydrate(std::move(*save));
    } else {
      world = WorldState::fresh();
      collection = CardCollection::fresh();
      activeDeck.reset();
      materials.clear();
      learnedRecipeIds.clear();
      wallet.clear();
    }
    rebuild();
  }
  // The zone load waits for the object catalogue, shown or not, so it never waits forever.
  if (!_worldStateLoaded.isCompleted()) _worldStateLoaded.complete();
}

Task<void> WorldMapTestScreenState::load() {
  zonePaths = co_await discoverZones();
  co_await _worldStateLoaded.future();
  // A copy, so that the zone read and the path recorded for it agree even if zoneIndex moves
  // during the wait.
  const std::int64_t index = zoneIndex;
  Zone first = co_await loadZoneAt(zonePaths, index, objectCatalog);
  if (!_shown) co_return;
  const auto count = static_cast<std::int64_t>(zonePaths.size());
  co_await enterZone(std::move(first), zonePaths[static_cast<std::size_t>(((index % count) + count) % count)]);
  if (!_shown) co_return;
  // Set only after the first zone and its people are in place, so the first frame has something to
  // walk in.
  frameTickerRunning = true;
  if (_ports.startFrames) _ports.startFrames();
}

void WorldMapTestScreenState::dispose() {
  if (!_shown) return;
  // Cleared first, which turns a second call into a no-op and silences notifications from here on.
  // saveNow() does not test it, so the last save still goes out.
  _shown = false;
  saveTimer.cancel();
  _toastTimer.cancel();
  saveNow();
  frameTickerRunning = false;
}

// Path and zone change together before the first wait: loadNpcs() picks the people through
// currentZoneId(), which reads the path. Listeners are told before the people arrive, so the new
// ground can be drawn meanwhile.
Task<void> WorldMapTestScreenState::enterZone(Zone entered, std::string path) {
  _loadedZonePath = std::move(path);
  zone = std::move(entered);
  resetPlayer(*zone);
  seedDust();
  if (_shown) notifyListeners();
  co_await loadNpcs();
}

Task<void> WorldMapTestScreenState::cycleZone(std::int64_t delta) {
  const auto count = static_cast<std::int64_t>(zonePaths.size());
  if (count < 2) co_return;
  // The remainder keeps the sign of its left side, so count is added before the second one: with 3
  // zones, stepping -1 from 0 gives -1, then 2, then 2. The index moves before the load, so a
  // second step made meanwhile counts from the new place.
  zoneIndex = (((zoneIndex + delta) % count) + count) % count;
  const std::int64_t index = zoneIndex;
  Zone next = co_await loadZoneAt(zonePaths, index, objectCatalog);
  if (!_shown) co_return;
  co_await enterZone(std::move(next), zonePaths[static_cast<std::size_t>(index)]);
}

Task<void> WorldMapTestScreenState::warpTo(std::string zoneId) {
  std::optional<Zone> target;
  const std::string path = std::string(kZoneFolder) + zoneId + ".json";
  if (isPlainZoneName(zoneId)) {
    try {
      const std::optional<std::string> text = AssetBundle::instance().loadText(path);
      const std::optional<Json> document = text ? tryParseJson(*text) : std::nullopt;
      // Missing text, broken JSON and a document that is no object all leave `target` empty, the
      // same result as an exception, so every failure ends at the one message below.
      if (document && document->is_object()) target = Zone::fromJson(*document, objectCatalog);
    } catch (const std::exception&) {
      target.reset();
    }
  } else {
    log::warning("[WorldMap] Refused a door to \"{}\": a zone is named by a plain file name", zoneId);
  }
  if (!target) {
    toast(std::string(kDoorWontOpen));
    co_return;
  }
  if (!_shown) co_return;
  // The match is by whole path, so the path built above must be spelled as in zonePaths. A door to
  // a listed zone moves the cycle there, and the next step goes on from it.
  const auto inCycle = std::find(zonePaths.begin(), zonePaths.end(), path);
  if (inCycle != zonePaths.end()) zoneIndex = inCycle - zonePaths.begin();
  co_await enterZone(std::move(*target), path);
  if (!_shown) co_return;
  playSpot("menu_open");
  rebuild();
}

// `pending` and `nearby` may hold indices into the previous zone's interactables, so they must not
// outlive it. The beats are cleared directly, without the follow-ups of closeDialogue(). The
// facing is kept.
void WorldMapTestScreenState::resetPlayer(const Zone& entered) {
  scene.position = entered.spawn;
  scene.path.clear();
  scene.goal.reset();
  pending.reset();
  nearby.reset();
  beats.clear();
  beatIndex = 0;
  talkingNpc.reset();
}

// Everything derives from the index, so each call gives the same field. Mote 10 lies at x = 1370 %
// 1280 = 90 and y = 890 % 720 = 170, with velocity (0, -6) and size 1.4. Vertical speeds run from
// -6 to -14, so all motes drift upward.
void WorldMapTestScreenState::seedDust() {
  dust.clear();
  dust.reserve(kDustMotes);
  for (int i = 0; i < kDustMotes; ++i) {
    dust.push_back(Dust{
        .position = {static_cast<double>((137 * i) % static_cast<int>(kDustLatticeW)),
                     static_cast<double>((89 * i) % static_cast<int>(kDustLatticeH))},
        .velocity = {static_cast<double>((i % 7) - 3) * 4.0, -6.0 - static_cast<double>(i % 5) * 2.0},
        .size = static_cast<double>(i % 3) * 0.6 + 0.8,
    });
  }
}

std::string WorldMapTestScreenState::currentZoneId() const {
  // Deliberately the zone last loaded, a door's interior included, so an interior gets its own
  // people instead of those of the zone the player came from.
  if (_loadedZonePath) return zoneIdOfPath(*_loadedZonePath);
  // Also keeps the remainder below from dividing by zero.
  if (zonePaths.empty()) return std::string(kFallbackZoneId);
  const auto count = static_cast<std::int64_t>(zonePaths.size());
  return zoneIdOfPath(zonePaths[static_cast<std::size_t>(((zoneIndex % count) + count) % count)]);
}

Task<void> WorldMapTestScreenState::resetDemo() {
  co_await wipeStoryDecks();
  co_await WorldSaveService::clear();
  // The duel level is not part of WorldSaveData, so it is reset and written separately from the
  // world save.
  duelProgress = DuelProgress{};
  co_await duelProgress.save();
  if (!_shown) co_return;
  world = WorldState::fresh();
  collection = CardCollection::fresh();
  materials.clear();
  learnedRecipeIds.clear();
  wallet.clear();
  activeDeck.reset();
  preview.reset();
  saveNow();
  rebuild();
}

// The inner catch lets the remaining decks go when one fails, and the list is emptied even then.
// The outer catch keeps a store failure from stopping the callers, which still have a world to
// load or reset.
Task<void> WorldMapTestScreenState::wipeStoryDecks() {
  try {
    const StoryDecks decks = co_await StoryDeckStore::load();
    for (const std::string& name : decks.names) {
      try {
        co_await DatabaseHelper::instance().deleteDeck(name);
      } catch (const std::exception& e) {
        log::warning("[WorldMap] Could not delete the story deck \"{}\": {}", name, e.what());
      }
    }
    co_await StoryDeckStore::persist({}, std::nullopt);
  } catch (const std::exception& e) {
    log::warning("[WorldMap] Could not wipe the story decks: {}", e.what());
  }
}

void WorldMapTestScreenState::rebuild() {
  if (_shown) notifyListeners();
  scheduleSave();
}

// The pointer leads into `beats` and is invalid once that list changes.
const StoryBeat* WorldMapTestScreenState::currentBeat() const {
  if (beats.empty() || beatIndex >= beats.size()) return nullptr;
  return &beats[beatIndex];
}

bool WorldMapTestScreenState::isModal() const {
  return !beats.empty() || inventoryOpen || cardsOpen || alchemyOpen || menuOpen || settingsOpen || confidantsOpen ||
         preview != nullptr || duelResult != nullptr || shop.has_value();
}

bool WorldMapTestScreenState::condOk(const std::optional<std::string>& condition) const {
  return evalWorldCondition(condition, world.flags, world.vars, currentDay());
}

void WorldMapTestScreenState::toast(std::string text) {
  if (!_shown) return;
  _toastQueue.push_back(std::move(text));
  // With a message already up, its timer fetches the next one. Three messages queued at once show
  // at 0, 1400 and 2800 ms, and the last clears at 4200 ms.
  if (!_shownToast) showNextToast();
}

void WorldMapTestScreenState::showNextToast() {
  if (_toastQueue.empty()) {
    _shownToast.reset();
  } else {
    _shownToast = std::move(_toastQueue.front());
    _toastQueue.pop_front();
    _toastTimer = Timer::oneShot(_ports.scheduler, kToastMs, [this] { showNextToast(); });
  }
  if (_shown) notifyListeners();
}

void WorldMapTestScreenState::playSpot(std::string spot) {
  if (_ports.playSpot) _ports.playSpot(std::move(spot));
}

void WorldMapTestScreenState::runAfterFrame(std::function<void()> step) {
  // The guard tests that the state still exists, not that it is shown: a step can run after
  // dispose(), so it must check _shown itself where that matters.
  auto guarded = [alive = std::weak_ptr<const bool>(_alive), step = std::move(step)] {
    if (alive.lock()) step();
  };
  if (_ports.afterFrame) {
    _ports.afterFrame(std::move(guarded));
  } else {
    _ports.scheduler.post(std::move(guarded));
  }
}

// For changes that need no saving; rebuild() would restart the save's delay as well.
void WorldMapTestScreenState::repaint() {
  if (_shown) notifyListeners();
}

void WorldMapTestScreenState::scheduleSave() {
  if (!persist) return;
  // Replacing the timer restarts the wait: changes at 0 and 1.5 s lead to one save at 3.5 s.
  saveTimer = Timer::oneShot(_ports.scheduler, kSaveDebounceMs, [this] { saveNow(); });
}

void WorldMapTestScreenState::saveNow() {
  if (!persist) return;
  // The snapshot is taken here, before the write, so later changes need another save. The task is
  // not given to _tasks, whose waiting frames go with the state.
  spawn(WorldSaveService::save(collectSave()), "world save");
}

// The counterpart of hydrate(): a field added to one needs adding to the other.
WorldSaveData WorldMapTestScreenState::collectSave() const {
  return WorldSaveData{
      .world = world,
      .cards = collection,
      .materials = materials,
      .recipes = std::vector<std::string>(learnedRecipeIds.begin(), learnedRecipeIds.end()),
      .wallet = wallet,
      .activeDeck = activeDeck,
  };
}

void WorldMapTestScreenState::hydrate(WorldSaveData save) {
  world = std::move(save.world);
  collection = std::move(save.cards);
  materials.clear();
  // A material listed twice would keep its last count; a repeated recipe id below is ignored by
  // the set.
  for (auto& [id, count] : save.materials) materials.insert_or_assign(id, count);
  learnedRecipeIds.clear();
  for (std::string& id : save.recipes) learnedRecipeIds.insert(std::move(id));
  wallet.clear();
  for (auto& [currency, amount] : save.wallet) wallet.insert_or_assign(currency, amount);
  activeDeck = std::move(save.activeDeck);
}

Task<void> WorldMapTestScreenState::setPersist(bool value) {
  // Set before the branches because saveNow() and scheduleSave() both test it: turning it on lets
  // the write through, and turning it off makes the closing rebuild() redraw only.
  persist = value;
  co_await WorldSaveService::setPersist(value);
  if (value) {
    saveNow();
  } else {
    saveTimer.cancel();
    co_await WorldSaveService::clear();
  }
  rebuild();
}

std::vector<InvItem> WorldMapTestScreenState::inventoryItems() const {
  // Before "::" the name means the namespace, not the field `world`; unqualified, the call would
  // find this member instead.
  return world::inventoryItems(world, itemCatalog);
}

void WorldMapTestScreenState::onItemAction(const InvItem& item, const ItemAction& action) {
  toast(applyItemAction(world, item, action));
  rebuild();
}

Task<void> WorldMapTestScreenState::loadNpcs() {
  std::vector<Npc> loaded = co_await loadNpcsOf(currentZoneId());
  if (!_shown) co_return;
  npcs.clear();
  // People are shared, so one still held as a talking partner or target outlives the cleared list.
  for (Npc& person : loaded) npcs.push_back(std::make_shared<Npc>(std::move(person)));
  applyNpcSchedules();
  rebuild();
  // Entering a zone is one of the two moments a story event may start.
  runAfterFrame([this] { checkStoryEvents(); });
}

void WorldMapTestScreenState::applyNpcSchedules() {
  if (!zone) return;
  const std::optional<CycleDef> phase = zone->cycleFor(currentCycle());
  // Without a phase for the current cycle the people stay as they are.
  if (!phase) return;
  world::applyNpcSchedules(npcs, phase->name);
}

void WorldMapTestScreenState::tickNpcs(double dt) {
  if (zone) world::tickNpcs(npcs, *zone, dt);
}

std::int64_t WorldMapTestScreenState::currentCycle() const { return world::currentCycle(world.vars); }

std::string WorldMapTestScreenState::timeOfDay() const { return timeOfDayIn(zone ? &*zone : nullptr, currentCycle()); }

std::int64_t WorldMapTestScreenState::currentDay() const {
  return currentDayIn(zone ? &*zone : nullptr, currentCycle());
}

void WorldMapTestScreenState::openShop(std::vector<ShopEntry> entries) {
  // An empty list still counts as an open shop, since isModal() tests only whether there is a
  // value.
  shop = std::move(entries);
  playSpot("menu_open");
  rebuild();
}

}  // namespace zv::world
