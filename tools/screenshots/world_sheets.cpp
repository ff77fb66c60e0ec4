#include "world_sheets.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/wait.h"
#include "core/json/json.h"
#include "core/platform/environment.h"
#include "core/platform/preferences.h"
#include "data/database_helper.h"
#include "navigation/screen_context.h"
#include "screens/deck_builder/widgets/card_browser/card_tile.h"
#include "screens/world/painting/world_object_render.h"
#include "screens/world/story_equipment_screen.h"
#include "screens/world/widgets/world_alchemy_overlay.h"
#include "screens/world/widgets/world_card_inventory.h"
#include "screens/world/widgets/world_hud.h"
#include "screens/world/widgets/world_overlay_layer.h"
#include "screens/world/widgets/world_view.h"
#include "screens/world/world_map_test_screen.h"
#include "widgets/dialogs/bottom_sheet.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/snack_bar.h"
#include "world/world_frame.h"
#include "world/world_map_test_screen_state.h"

namespace zv::screenshots {

namespace {

using world::WorldMapTestScreenState;

// The times of day the pictures show, as a share of the day; each zone's cycle nearest to it.
constexpr double kDawn = 0.0;
constexpr double kMidday = 0.4;
constexpr double kDusk = 0.7;
constexpr double kNight = 1.0;

// The first cycle of the zone's first days whose place in its day is nearest to `share`.
std::int64_t cycleNearest(const world::Zone& zone, double share) {
  std::int64_t best = 1;
  double bestGap = 2.0;
  for (std::int64_t cycle = 1; cycle <= 16; ++cycle) {
    world::WorldVars vars;
    vars["cycle"] = cycle;
    const double gap = std::abs(world::timeOfDayOf(zone, vars).dayProgress - share);
    if (gap < bestGap - 1e-9) {
      best = cycle;
      bestGap = gap;
    }
  }
  return best;
}

// How a scene sets the world up once it has loaded (the time, where the player stands, what the
// people do), on the scene's clock.
using Arrange = std::function<void(WorldMapTestScreenState&, VirtualScheduler&)>;

// A world loaded from the shipped assets, arranged and then left to run on the scene's clock, its
// view filling the page.
class WorldScene final : public QWidget, public SceneActor, public GlyphUser {
 public:
  WorldScene(SceneContext& scene, std::int64_t zoneIndex, Arrange arrange, Arrange onLaidOut)
      : _scene(scene), _afterLayout(std::move(onLaidOut)) {
    setObjectName(QStringLiteral("worldScene"));
    resize(scene.size);
    _state = std::make_unique<WorldMapTestScreenState>(world::WorldMapPorts{
        .scheduler = scene.scheduler,
        .playSpot = {},
        .afterFrame = {},
        .startFrames = [this] { _startFrames = true; },
        .seed = 7,
    });
    _state->zoneIndex = zoneIndex;
    _state->start();
    scene.scheduler.runUntilIdle();
    // The arrival's lines are told; the pictures show the world as the player walks it.
    for (int beat = 0; beat < 40 && !_state->beats.empty(); ++beat) _state->advanceBeat();
    if (arrange) arrange(*_state, scene.scheduler);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _view = new world::WorldView(*_state, this);
    layout->addWidget(_view);
  }
  WorldScene(const WorldScene&) = delete;  // its view and frames point at its state
  WorldScene& operator=(const WorldScene&) = delete;
  ~WorldScene() override {
    _frames = {};
    delete _view;
    _state->dispose();
  }

  void onLaidOut(SceneContext& scene) override {
    if (_afterLayout) _afterLayout(*_state, scene.scheduler);
    if (_startFrames)
      _frames = scene.frames.addFrameCallback([this](std::int64_t elapsedMs) { _state->onTick(elapsedMs * 1000); });
  }

  std::vector<std::string> missingGlyphs() const override {
    std::vector<std::string> missing;
    const QFontMetricsF metrics(world::EmoteTexts::font(15));
    for (const auto& npc : _state->npcs) {
      if (!npc->emote) continue;
      for (const char32_t glyph : world::emoteText(*npc->emote).toUcs4())
        if (!metrics.inFontUcs4(glyph)) missing.push_back(*npc->emote);
    }
    return missing;
  }

 private:
  WorldSheetsStorage _storage;
  SceneContext& _scene;
  Arrange _afterLayout;
  std::unique_ptr<WorldMapTestScreenState> _state;
  world::WorldView* _view = nullptr;
  bool _startFrames = false;
  Subscription _frames;
};

// The shipped zones by their place in the cycle.
constexpr std::int64_t kAcademy = 0;
constexpr std::int64_t kWoods = 1;
constexpr std::int64_t kBazaar = 2;

Scene worldScene(std::string name, std::int64_t zoneIndex, std::int64_t atMs, Arrange arrange, Arrange onLaidOut = {}) {
  return Scene{std::move(name),
               [zoneIndex, arrange = std::move(arrange),
                onLaidOut = std::move(onLaidOut)](SceneContext& scene) -> std::unique_ptr<QWidget> {
                 return std::make_unique<WorldScene>(scene, zoneIndex, arrange, onLaidOut);
               },
               atMs};
}

// The world's cycle set to the zone's nearest to `share` of the day, the people where their
// schedules put them then.
void setTimeOfDay(WorldMapTestScreenState& state, double share) {
  state.world.vars["cycle"] = cycleNearest(*state.zone, share);
  state.applyNpcSchedules();
}

// The zone at a time of day, the player at `at` looking north.
Arrange atTime(double share, world::Point at) {
  return [share, at](WorldMapTestScreenState& state, VirtualScheduler&) {
    setTimeOfDay(state, share);
    state.scene.position = at;
    state.scene.facing = {0, -1};
  };
}

// Through the door into an interior, at its spawn.
Arrange inside(std::string zoneId, double share) {
  return [zoneId = std::move(zoneId), share](WorldMapTestScreenState& state, VirtualScheduler& scheduler) {
    runToCompletion(scheduler, state.warpTo(zoneId));
    setTimeOfDay(state, share);
  };
}

// The person of that name, held still at `at`, looking at `lookAt` and showing `emote`.
void pose(WorldMapTestScreenState& state, std::string_view name, world::Point at, world::Point lookAt,
          std::optional<std::string> emote) {
  for (const auto& npc : state.npcs) {
    if (npc->name != name) continue;
    npc->position = at;
    npc->engaged = true;
    const world::Point way = lookAt - at;
    npc->facing = way * (1.0 / world::lengthOf(way));
    npc->emote = std::move(emote);
  }
}

// The whole world map screen, as the menu opens it, over the shipped zones: arranged once the
// world stands, then left to run on the scene's clock.
// What a scene does with the screen once it is laid out: a tap on one of its panels.
using OnScreen = std::function<void(world::WorldMapTestScreen&, VirtualScheduler&)>;

class WorldScreenScene final : public QWidget, public SceneActor {
 public:
  WorldScreenScene(SceneContext& scene, Arrange arrange, OnScreen onScreen = {})
      : _context{scene.scheduler, scene.frames, scene.settings, shippedTexts(), fixedRandom(5)},
        _onScreen(std::move(onScreen)) {
    setObjectName(QStringLiteral("worldScreenScene"));
    resize(scene.size);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _screen = new world::WorldMapTestScreen(_context, this);
    layout->addWidget(_screen);
    // The controls stand over the world on purpose.
    for (QWidget* control : std::initializer_list<QWidget*>{_screen->backButton(), _screen->zoneButton(),
                                                            _screen->collisionButton(), _screen->hint()})
      markAsOverlay(control);
    scene.scheduler.runUntilIdle();
    // The arrival's lines are told; the pictures show the world as the player walks it.
    WorldMapTestScreenState& state = _screen->state();
    for (int beat = 0; beat < 40 && !state.beats.empty(); ++beat) state.advanceBeat();
    if (arrange) arrange(state, scene.scheduler);
    state.notifyListeners();
  }
  WorldScreenScene(const WorldScreenScene&) = delete;  // its screen stands on its context
  WorldScreenScene& operator=(const WorldScreenScene&) = delete;
  ~WorldScreenScene() override { delete _screen; }

  void onLaidOut(SceneContext& scene) override {
    _screen->state().notifyListeners();
    if (_onScreen) _onScreen(*_screen, scene.scheduler);
    // The world's views and messages stand over the world on purpose.
    for (const std::string& key : _screen->overlays().shownKeys()) markAsOverlay(_screen->overlays().view(key));
    markAsOverlay(_screen->messages());
    for (ConfirmDialog* dialog : window()->findChildren<ConfirmDialog*>()) markAsOverlay(dialog);
  }

 private:
  WorldSheetsStorage _storage;
  ScreenContext _context;
  OnScreen _onScreen;
  world::WorldMapTestScreen* _screen = nullptr;
};

Scene worldScreenScene(std::string name, Arrange arrange, OnScreen onScreen = {}, std::int64_t atMs = 400) {
  return Scene{
      std::move(name),
      [arrange = std::move(arrange), onScreen = std::move(onScreen)](SceneContext& scene) -> std::unique_ptr<QWidget> {
        return std::make_unique<WorldScreenScene>(scene, arrange, onScreen);
      },
      atMs};
}

// The view the screen keeps under `key`, as its type.
template <typename View>
View* overlayView(world::WorldMapTestScreen& screen, std::string_view key) {
  return dynamic_cast<View*>(screen.overlays().view(key));
}

// A talk with the person nearest the player, moved on to its first choice when `toChoice`.
void talkToNearest(WorldMapTestScreenState& state, bool toChoice) {
  std::shared_ptr<world::Npc> nearest;
  for (const auto& npc : state.npcs) {
    if (npc->dialogue.empty()) continue;
    const bool hasChoice = std::any_of(npc->dialogue.begin(), npc->dialogue.end(), [](const StoryBeat& beat) {
      return beat.choices.has_value() && !beat.choices->empty();
    });
    if (toChoice && !hasChoice) continue;
    if (!nearest || world::lengthOf(npc->position - state.scene.position) <
                        world::lengthOf(nearest->position - state.scene.position))
      nearest = npc;
  }
  if (nearest) state.interact(world::Interactive::ofNpc(nearest));
  for (int step = 0; toChoice && step < 20; ++step) {
    const StoryBeat* beat = state.currentBeat();
    if (beat == nullptr || (beat->choices.has_value() && !beat->choices->empty())) break;
    state.advanceBeat();
  }
}

// The shipped cards as the world's catalogue, where the scene's fresh database holds none.
void withShippedCards(WorldMapTestScreenState& state) {
  if (state.allCards.empty()) state.allCards = shippedCardPool();
}

// The Fool from the world's catalogue or, where the scene's fresh database holds no cards, from its
// shipped file.
CardRef shippedFool(const WorldMapTestScreenState& state) {
  if (CardRef fool = state.champion()) return fool;
  const std::optional<std::string> text = AssetBundle::instance().loadText("assets/cards/tokens/token_fool.json");
  return text ? makeCardRef(CardModel::fromJson(parseJson(*text))) : nullptr;
}

// The shipped cards read from their files, for scenes whose fresh database holds none.
std::vector<CardRef> shippedCardFiles() {
  std::vector<CardRef> cards;
  const AssetBundle& assets = AssetBundle::instance();
  for (const std::string& path : assets.listAssets("assets/cards/")) {
    if (!path.ends_with(".json")) continue;
    const std::optional<std::string> text = assets.loadText(path);
    if (!text) continue;
    try {
      cards.push_back(makeCardRef(CardModel::fromJson(parseJson(*text))));
    } catch (const std::exception&) {
      continue;
    }
  }
  return cards;
}

// The world with its cards and the fresh collection, a few materials and the learned recipes the
// shipped alchemists sell; the alchemy table open.
void openAlchemy(WorldMapTestScreenState& state) {
  if (state.allCards.empty()) state.allCards = shippedCardFiles();
  state.materials =
      world::MaterialCounts{{"arcane_dust", 6}, {"radiant_essence", 1}, {"void_essence", 3}, {"gray_essence", 2}};
  for (const char* id : {"summon_ashen_footmen", "brew_health_potion", "bind_soul_reaver", "mix_enchanted_chalk",
                         "condense_prismatic_shard"})
    state.learnedRecipeIds.insert(id);
  state.alchemyOpen = true;
}

// The Fool's equipment screen over a world loaded from the shipped files: the wand, the mantle and
// the boots on, the screen filling the page or, narrow, a phone-wide column in its middle; with
// `openSheet` the weapon slot's sheet stands open.
class EquipmentScene final : public QWidget, public SceneActor {
 public:
  EquipmentScene(SceneContext& scene, int columnWidth, bool openSheet)
      : _context{scene.scheduler, scene.frames, scene.settings, shippedTexts(), fixedRandom(5)}, _openSheet(openSheet) {
    setObjectName(QStringLiteral("equipmentScene"));
    resize(scene.size);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xFF0A0814));
    setPalette(palette);
    _state = std::make_unique<WorldMapTestScreenState>(world::WorldMapPorts{.scheduler = scene.scheduler, .seed = 7});
    _state->start();
    scene.scheduler.runUntilIdle();
    _state->world.equipGear(0, "eq_voidpiercer_wand");
    _state->world.equipGear(1, "eq_star_mantle");
    _state->world.equipGear(2, "eq_wanderers_boots");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _screen = new world::StoryEquipmentScreen(_context, _state->world, shippedFool(*_state), this);
    if (columnWidth > 0) {
      _screen->setFixedWidth(columnWidth);
      layout->addStretch(1);
      layout->addWidget(_screen);
      layout->addStretch(1);
    } else {
      layout->addWidget(_screen);
    }
    scene.scheduler.runUntilIdle();
  }
  EquipmentScene(const EquipmentScene&) = delete;  // its screen stands on its context and world
  EquipmentScene& operator=(const EquipmentScene&) = delete;
  ~EquipmentScene() override {
    delete _screen;
    _state->dispose();
  }

  void onLaidOut(SceneContext& scene) override {
    scene.scheduler.runUntilIdle();
    if (_openSheet && !_screen->slotCards().empty()) Q_EMIT _screen->slotCards().front()->tapped();
    for (BottomSheet* sheet : window()->findChildren<BottomSheet*>()) markAsOverlay(sheet);
  }

 private:
  WorldSheetsStorage _storage;
  ScreenContext _context;
  bool _openSheet;
  std::unique_ptr<WorldMapTestScreenState> _state;
  world::StoryEquipmentScreen* _screen = nullptr;
};

Scene equipmentScene(std::string name, int columnWidth, bool openSheet) {
  return Scene{std::move(name),
               [columnWidth, openSheet](SceneContext& scene) -> std::unique_ptr<QWidget> {
                 return std::make_unique<EquipmentScene>(scene, columnWidth, openSheet);
               },
               400};
}

}  // namespace

std::vector<Scene> worldScenes() {
  std::vector<Scene> scenes;
  const struct {
    const char* name;
    std::int64_t zone;
    world::Point at;
  } outdoors[] = {
      {"academy", kAcademy, {1200, 1610}},
      {"woods", kWoods, {1300, 1800}},
      {"bazaar", kBazaar, {1200, 1700}},
  };
  const struct {
    const char* name;
    double share;
  } times[] = {{"dawn", kDawn}, {"midday", kMidday}, {"dusk", kDusk}, {"night", kNight}};
  for (const auto& zone : outdoors)
    for (const auto& time : times)
      scenes.push_back(
          worldScene(std::string("world_") + zone.name + "_" + time.name, zone.zone, 400, atTime(time.share, zone.at)));
  scenes.push_back(worldScene("world_library", kAcademy, 400, inside("academy_library", kMidday)));
  scenes.push_back(worldScene("world_tavern", kAcademy, 400, inside("golden_apple_tavern", kDusk)));
  scenes.push_back(
      worldScene("world_collision_overlay", kAcademy, 400, [](WorldMapTestScreenState& state, VirtualScheduler& clock) {
        atTime(kMidday, {1200, 1000})(state, clock);
        state.showCollision = true;
      }));
  // A tap across the square past the fountain, a few steps into the walk.
  scenes.push_back(worldScene("world_tap_walk", kAcademy, 600, atTime(kMidday, {1000, 1660}),
                              [](WorldMapTestScreenState& state, VirtualScheduler&) {
                                const world::GroundCam camera =
                                    world::computeGroundCam(state.viewSize, state.scene.position);
                                state.onTapWorld(camera.toScreen({1480, 1420}));
                              }));
  // Zephyr humming and Wren puzzled beside the signpost, which glows for the player within reach.
  scenes.push_back(
      worldScene("world_people_emote", kAcademy, 400, [](WorldMapTestScreenState& state, VirtualScheduler& clock) {
        atTime(kDawn, {1230, 1640})(state, clock);
        pose(state, "Zephyr", {1350, 1575}, {1230, 1640}, "music");
        pose(state, "Wren", {1150, 1560}, {1230, 1640}, "?");
      }));
  // The screen itself: the first zone with its controls, at night, with the collision overlay on,
  // and before the first zone stands.
  scenes.push_back(worldScreenScene("world_map_first_zone", {}));
  scenes.push_back(worldScreenScene(
      "world_map_night", [](WorldMapTestScreenState& state, VirtualScheduler&) { setTimeOfDay(state, kNight); }));
  scenes.push_back(worldScreenScene(
      "world_map_collision", [](WorldMapTestScreenState& state, VirtualScheduler&) { state.showCollision = true; }));
  // The shipped files load within the scene's first step; a world still loading is one without its
  // zone.
  scenes.push_back(worldScreenScene("world_map_loading",
                                    [](WorldMapTestScreenState& state, VirtualScheduler&) { state.zone.reset(); }));
  // The views over the world: the status bar with money and a deck, a line and a choice of a talk,
  // and the menu, the bag with a potion picked, the settings and the reset's question.
  scenes.push_back(worldScreenScene("world_status_bar", [](WorldMapTestScreenState& state, VirtualScheduler&) {
    state.wallet.insert_or_assign(state.zone->currencyId, 120.0);
    state.activeDeck = "Wanderer's Hand";
    state.duelProgress.level = 3;
  }));
  scenes.push_back(worldScreenScene(
      "world_dialogue_line", [](WorldMapTestScreenState& state, VirtualScheduler&) { talkToNearest(state, false); }, {},
      2400));
  scenes.push_back(worldScreenScene(
      "world_dialogue_choice", [](WorldMapTestScreenState& state, VirtualScheduler&) { talkToNearest(state, true); }));
  scenes.push_back(
      worldScreenScene("world_menu", [](WorldMapTestScreenState& state, VirtualScheduler&) { state.menuOpen = true; }));
  scenes.push_back(worldScreenScene(
      "world_inventory", [](WorldMapTestScreenState& state, VirtualScheduler&) { state.inventoryOpen = true; },
      [](world::WorldMapTestScreen& screen, VirtualScheduler&) {
        auto* bag = overlayView<world::WorldInventoryOverlay>(screen, world::kInventoryKey);
        if (bag == nullptr) return;
        for (std::size_t i = 0; i < bag->items().size(); ++i)
          if (bag->items()[i].id == "health_potion") bag->tapSlot(i);
      }));
  scenes.push_back(worldScreenScene(
      "world_settings", [](WorldMapTestScreenState& state, VirtualScheduler&) { state.settingsOpen = true; }));
  scenes.push_back(worldScreenScene(
      "world_reset_confirm", [](WorldMapTestScreenState& state, VirtualScheduler&) { state.settingsOpen = true; },
      [](world::WorldMapTestScreen& screen, VirtualScheduler&) {
        auto* settings = overlayView<world::WorldSettingsOverlay>(screen, world::kSettingsKey);
        if (settings != nullptr) Q_EMIT settings->resetButton()->tapped();
      }));
  // The card collection with its counts, a card's preview over it, three gains announced at once
  // (a card, an item, money) and the confidants with bonds of several ranks.
  scenes.push_back(worldScreenScene("world_card_collection", [](WorldMapTestScreenState& state, VirtualScheduler&) {
    withShippedCards(state);
    state.cardsOpen = true;
  }));
  // The pointer over a card of the collection: its strip says that a click shows the card.
  scenes.push_back(worldScreenScene(
      "world_card_collection_hover",
      [](WorldMapTestScreenState& state, VirtualScheduler&) {
        withShippedCards(state);
        state.cardsOpen = true;
      },
      [](world::WorldMapTestScreen& screen, VirtualScheduler&) {
        auto* collection = overlayView<world::WorldCardInventoryOverlay>(screen, world::kCardsKey);
        if (collection == nullptr || collection->tiles().empty()) return;
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
        QApplication::sendEvent(collection->tiles().front(), &enter);
      }));
  scenes.push_back(worldScreenScene("world_card_preview", [](WorldMapTestScreenState& state, VirtualScheduler&) {
    withShippedCards(state);
    state.cardsOpen = true;
    const std::vector<world::CollectedCard> rows = state.collectedCards();
    const auto unit = std::find_if(rows.begin(), rows.end(),
                                   [](const world::CollectedCard& row) { return row.card->type == "unit"; });
    if (unit != rows.end()) state.preview = unit->card;
  }));
  scenes.push_back(worldScreenScene("world_gain_toasts", [](WorldMapTestScreenState& state, VirtualScheduler&) {
    withShippedCards(state);
    const std::vector<world::CollectedCard> rows = state.collectedCards();
    if (!rows.empty()) state.notifyGain(1, rows.back().card->name, rows.back().card);
    state.notifyGain(1, "Health Potion", {}, "\U0001F9EA");
    state.notifyGain(25, world::moneyAmount(*state.zone, 25), {}, state.zone->currencySymbol, "EARNED", false);
  }));
  scenes.push_back(worldScreenScene("world_confidants", [](WorldMapTestScreenState& state, VirtualScheduler&) {
    // Aurelia … Zephyr; Leontine and Zephyr stay below the bond that starts their story event.
    const std::int64_t ranks[] = {12, 3, 0, 7, -3, 1, 5, 2};
    for (std::size_t i = 0; i < state.confidants.size() && i < std::size(ranks); ++i)
      state.world.vars.insert_or_assign(state.confidants[i].rankVariable(), Json(ranks[i]));
    state.confidantsOpen = true;
  }));
  // The shipped general store with a balance that buys some wares and not others.
  scenes.push_back(worldScreenScene("world_shop", [](WorldMapTestScreenState& state, VirtualScheduler&) {
    state.wallet.insert_or_assign(state.zone->currencyId, 12.0);
    for (const world::Interactable& target : state.zone->interactables)
      if (target.shop && target.label == "General store") state.openShop(*target.shop);
  }));
  scenes.push_back(worldScreenScene("world_alchemy_disenchant",
                                    [](WorldMapTestScreenState& state, VirtualScheduler&) { openAlchemy(state); }));
  scenes.push_back(worldScreenScene(
      "world_alchemy_craft", [](WorldMapTestScreenState& state, VirtualScheduler&) { openAlchemy(state); },
      [](world::WorldMapTestScreen& screen, VirtualScheduler&) {
        auto* table = overlayView<world::WorldAlchemyOverlay>(screen, world::kAlchemyKey);
        if (table != nullptr) table->selectTab(1);
      }));
  scenes.push_back(worldScreenScene(
      "world_disenchant_confirm", [](WorldMapTestScreenState& state, VirtualScheduler&) { openAlchemy(state); },
      [](world::WorldMapTestScreen& screen, VirtualScheduler& clock) {
        auto* table = overlayView<world::WorldAlchemyOverlay>(screen, world::kAlchemyKey);
        if (table != nullptr && !table->tiles().empty()) Q_EMIT table->tiles().front()->tapped();
        clock.runUntilIdle();
      }));
  // The equipment screen opened from the menu: wide, phone-narrow, and the weapon slot's sheet.
  scenes.push_back(equipmentScene("story_equipment_wide", 0, false));
  scenes.push_back(equipmentScene("story_equipment_narrow", 420, false));
  scenes.push_back(equipmentScene("story_equipment_slot_sheet", 0, true));
  // A duel's result over the world: a win that raised the level with its spoils, and a loss.
  scenes.push_back(worldScreenScene("world_duel_won", [](WorldMapTestScreenState& state, VirtualScheduler&) {
    state.duelProgress = DuelProgress{.level = 3, .exp = 38};
    state.duelResult = std::make_shared<const world::DuelResult>(world::DuelResult{
        .won = true,
        .exp = 188,
        .newLevel = 3,
        .loot = {{.label = "40.00", .count = 1, .icon = state.zone->currencySymbol},
                 {.label = "Health Potion", .count = 2, .icon = "🧪"},
                 {.label = "Moonbloom Oil", .count = 1, .icon = "🌸"},
                 {.label = "Wind Dancer", .count = 3}},
    });
  }));
  scenes.push_back(worldScreenScene("world_duel_lost", [](WorldMapTestScreenState& state, VirtualScheduler&) {
    state.duelProgress = DuelProgress{.level = 2, .exp = 70};
    state.duelResult = std::make_shared<const world::DuelResult>(world::DuelResult{.won = false, .exp = 0});
  }));
  return scenes;
}

}  // namespace zv::screenshots
