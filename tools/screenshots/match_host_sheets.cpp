#include "match_host_sheets.h"

#include <QApplication>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/wait.h"
#include "core/platform/preferences.h"
#include "game/ai/ai_personality_manager.h"
#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/turn_manager.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/screen_context.h"
#include "screens/match/debug_gameplay_screen.h"
#include "screens/match/widgets/dialogs/discard_dialog.h"
#include "screens/match/widgets/selection_action_popup.h"
#include "screens/story/widgets/dialogue_overlay.h"
#include "services/avatar_service.h"
#include "services/tile_art_manager.h"
#include "vfx/player_portrait_vfx_controller.h"

namespace zv::screenshots {

namespace {

constexpr std::uint64_t kHostSeed = 23;
constexpr std::string_view kOpponent = "arcana_07_the_chariot";

// What the host's match is brought to before the picture.
enum class HostMoment {
  mainPhase,
  tribute,
  error,
  duelBeat,
  largeUnitBattleTurn,
  unitBattleTurn,
  buffedUnit,
  statusChips,
  areaSpell
};

// The avatar a player saved in the builder: a traveller in a meadow.
AvatarLoadout savedTraveller() {
  return AvatarLoadout{}
      .withEquipped(AvatarSlot::background, "background_twilight_meadow")
      .withEquipped(AvatarSlot::hair, "hair_short_tousled")
      .withEquipped(AvatarSlot::eyes, "eyes_bright")
      .withEquipped(AvatarSlot::mouth, "mouth_smile")
      .withEquipped(AvatarSlot::top, "top_travellers_tunic")
      .withEquipped(AvatarSlot::bottom, "bottom_trail_trousers")
      .withEquipped(AvatarSlot::shoes, "shoes_trail_boots")
      .withEquipped(AvatarSlot::accessory1, "accessory_sun_amulet");
}

// The avatar service as start-up leaves it over the shipped catalogue, with `saved` in the
// preferences (or nothing saved); the app's own service and store come back when it goes.
class SavedAvatarScope {
 public:
  SavedAvatarScope(VirtualScheduler& scheduler, const std::optional<AvatarLoadout>& saved) {
    auto preferences = std::make_shared<MemoryPreferences>();
    if (saved) preferences->setString(AvatarService::kLoadoutKey, saved->toJsonString());
    Preferences::setInstance(preferences);
    AvatarService::setInstance(nullptr);
    runToCompletion(scheduler, AvatarService::instance().initialize());
    if (AvatarService::instance().items().empty()) {
      std::cerr << "no avatar items\n";
      std::exit(1);
    }
    if (saved) {
      for (const auto& [slot, id] : saved->equipped) {
        if (AvatarService::instance().items().contains(id)) continue;
        std::cerr << "no avatar item " << id << "\n";
        std::exit(1);
      }
    }
  }
  SavedAvatarScope(const SavedAvatarScope&) = delete;  // restores the process-wide service once
  SavedAvatarScope& operator=(const SavedAvatarScope&) = delete;
  ~SavedAvatarScope() {
    AvatarService::setInstance(nullptr);
    Preferences::setInstance(nullptr);
  }
};

// The host screen over the shipped pool on the scene's clock, the human on the Sun side. Once laid
// out, the human's side is played as a quick person plays it up to the picture's moment.
class MatchHostScene final : public QWidget, public SceneActor {
 public:
  MatchHostScene(SceneContext& scene, HostMoment moment, std::optional<AvatarLoadout> saved)
      : _context{scene.scheduler, scene.frames, scene.settings, shippedTexts(), fixedRandom(kHostSeed)},
        _moment(moment),
        _avatar(scene.scheduler, saved) {
    setObjectName(QStringLiteral("matchHostScene"));
    resize(scene.size);
    runToCompletion(scene.scheduler, TileArtManager::instance().initialize());
    // The player panel's portraits pulse on the scene's clock.
    PlayerPortraitVfxController::resetInstance();
    PlayerPortraitVfxController::configureInstance(scene.scheduler);
    DebugGameplaySources sources;
    const bool broken = moment == HostMoment::error;
    sources.cardPool = [broken]() -> Task<std::vector<CardRef>> {
      if (broken) co_return std::vector<CardRef>{};
      co_return shippedCardPool();
    };
    sources.deckById = [](std::int64_t) -> Task<std::optional<SavedDeck>> { co_return std::nullopt; };
    sources.enabledPersonalities = []() -> Task<std::vector<AIPersonalityRef>> {
      auto& catalogue = AIPersonalityManager::instance();
      co_await catalogue.loadAll();
      co_return catalogue.enabled();
    };
    sources.makeController = [&scene](GameModeConfig config) {
      auto controller = std::make_shared<UnifiedGameController>(std::move(config), scene.scheduler);
      controller->randomSeed = kHostSeed;
      return controller;
    };
    DebugGameplayOptions options;
    options.selection = GameModeSelection{.aiPersonalityId = std::string(kOpponent), .side = PlayerSide::sun};
    if (moment == HostMoment::duelBeat) options.battleBeats = {rivalsTaunt()};
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _screen = new DebugGameplayScreen(_context, std::move(options), std::move(sources), this);
    layout->addWidget(_screen);
  }
  ~MatchHostScene() override {
    delete _screen;
    PlayerPortraitVfxController::resetInstance();
  }

  void onLaidOut(SceneContext& scene) override {
    if (_moment == HostMoment::error) return;
    playToHumansMainPhase(scene, kPictureTurn);
    UnifiedGameController& controller = *_screen->controller();
    // The layout settings' corner button floats over the regions by design.
    for (QWidget* button : findChildren<QWidget*>(QStringLiteral("uiSettingsButton"))) markAsOverlay(button);
    if (_moment == HostMoment::tribute) startTribute(controller);
    if (_moment == HostMoment::largeUnitBattleTurn) toBattleTurn(scene, controller, "unit_black_038", "scene_drake");
    if (_moment == HostMoment::unitBattleTurn) toBattleTurn(scene, controller, "unit_white_001", "scene_squire");
    if (_moment == HostMoment::buffedUnit) selectBuffedUnit(controller);
    if (_moment == HostMoment::statusChips) selectUnitWithStatuses(controller);
    if (_moment == HostMoment::areaSpell) aimAnAreaSpell(controller);
    settle(scene, 600);
    // The selected unit's popup floats over the regions too, its shadow margin past their edges; the
    // corner button is marked again, as a battle turn rebuilds the screen with a new one.
    for (QWidget* layer : findChildren<SelectionPopupLayer*>()) markAsOverlay(layer);
    for (QWidget* button : findChildren<QWidget*>(QStringLiteral("uiSettingsButton"))) markAsOverlay(button);
    // The duel's dialogue lies over the match by design.
    if (DialogueOverlay* overlay = _screen->dialogueOverlay()) {
      markAsOverlay(overlay);
      if (QWidget* area = overlay->dialogueArea()) markAsOverlay(area);
    }
  }

 private:
  // The Sun side's first turn of the second cycle.
  static constexpr int kPictureTurn = 7;

  // The rival's words as the picture's turn starts, the match going on under them. The castle
  // placed during the setup has put the story in a fast-forward that would pass the words at once:
  // the sequence first takes that placement, as a script that speaks after its setup does.
  static BattleBeat rivalsTaunt() {
    StoryBeat castlePlaced{.type = BeatType::waitForAction};
    castlePlaced.waitAction = "placeCastle";
    StoryBeat line;
    line.speaker = "magician";
    line.text = "Your castle still stands? Then let us see how it fares against a second cycle of mine.";
    StoryBeat reply;
    reply.speaker = "player";
    reply.text = "Come and find out.";
    BattleBeat taunt{.id = "rivals_taunt",
                     .trigger = StoryTrigger{.type = TriggerType::turnStart, .turn = kPictureTurn},
                     .beats = {castlePlaced, line, reply}};
    taunt.pausesGameFlow = false;
    taunt.pausesAI = false;
    return taunt;
  }

  void settle(SceneContext& scene, std::int64_t ms) {
    for (std::int64_t passed = 0; passed < ms; passed += kStepMs) {
      scene.scheduler.advanceBy(kStepMs);
      QApplication::processEvents();
    }
  }

  // The hand kept, champion and castle on the first offered cells, in each main phase one unit card
  // that can be paid cast on the first lit cell and then the end of the turn, WAIT for every battle
  // turn, every response passed and every discard made, until the human's main phase of `turn`.
  void playToHumansMainPhase(SceneContext& scene, int turn, const std::function<bool()>& stopAt = {}) {
    UnifiedGameController& c = *_screen->controller();
    GameManager& engine = *c.gameManager;
    const GameState& match = *engine.gameState;
    int castTurn = 0;
    for (int step = 0; step < kStepCap; ++step) {
      settle(scene, kStepMs);
      if (stopAt && stopAt()) return;
      if (match.phase == GamePhase::gameOver) return;
      if (c.announcingPhase || c.showActivationOverlay || c.showingPreBattleIntro) continue;
      if (answerDiscard()) continue;
      if (!c.localResponseOffers().empty()) {
        c.passResponse();
        continue;
      }
      if (c.isWaitingOnLocalStandby()) {
        c.endStandby();
        continue;
      }
      if (match.phase == GamePhase::mulligan) {
        c.endMulliganPhase();
        continue;
      }
      if (match.phase == GamePhase::setup) {
        const SetupSubPhase part = engine.setupSubPhase();
        if (part == SetupSubPhase::placeChampion && !engine.getValidChampionPositions().empty())
          c.startTask(c.handleSetupTap(engine.getValidChampionPositions().front()), "scene.setup");
        if (part == SetupSubPhase::placeCastle && !engine.getValidCastlePositions().empty())
          c.startTask(c.handleSetupTap(engine.getValidCastlePositions().front()), "scene.setup");
        continue;
      }
      const UnitRef acting = c.battleTurnUnit;
      if (acting && acting->owner == Player::player1 && engine.turnManager->isWaitingForBattleAction) {
        c.onWaitBattleAction();
        continue;
      }
      if (match.phase != GamePhase::mainPhase || match.currentPlayer != Player::player1 ||
          !engine.turnManager->hasActionCompleter() || c.endTurnQueued)
        continue;
      if (match.turnNumber >= turn) return;
      if (c.pendingPlacementCard && !c.state->deploymentPositions.empty()) {
        c.startTask(c.onCellTap(c.state->deploymentPositions.front(), nullptr), "scene.placement");
        continue;
      }
      if (castTurn != match.turnNumber && castAUnit(c)) {
        castTurn = match.turnNumber;
        continue;
      }
      c.endTurn();
    }
  }

  // Selects the first unit card of the hand that its owner can pay without a further cost and casts
  // it; false when there is none.
  static bool castAUnit(UnifiedGameController& c) {
    const GameState& match = *c.gameManager->gameState;
    const PlayerState& human = match.player1;
    for (std::size_t i = 0; i < human.hand.size(); ++i) {
      const CardModel& card = *human.hand[i];
      if (!card.isUnit() || card.castCost || match.getEffectiveCost(card, Player::player1) > human.flow) continue;
      c.state->selectCard(static_cast<int>(i));
      c.onCastCard();
      return true;
    }
    return false;
  }

  // The first cell near `from`, by steps, where a unit of the card may stand.
  static std::optional<Position> freeAnchorNear(const GameState& match, Position from, const CardRef& card) {
    const UnitRef probe = makeUnit(card, std::string(), Player::player1, from);
    for (int steps = 1; steps <= 6; ++steps)
      for (int dr = -steps; dr <= steps; ++dr)
        for (const int dc : {steps - std::abs(dr), std::abs(dr) - steps}) {
          const Position cell{from.row + dr, from.col + dc};
          if (match.canPlaceUnit(*probe, cell)) return cell;
        }
    return std::nullopt;
  }
  static UnitRef putNear(GameState& match, std::string_view id, Player owner, Position from, const std::string& name) {
    const CardRef card = shippedCard(id);
    const std::optional<Position> cell = freeAnchorNear(match, from, card);
    if (!cell) return nullptr;
    UnitRef unit = makeUnit(card, name, owner, *cell);
    return match.placeUnit(unit, *cell) ? unit : nullptr;
  }

  // A unit of the human's beside its champion (the 2×2 drake, or a unit of one cell), the turn
  // ended, and the match played on to the unit's battle turn, the unit selected with its popup open.
  void toBattleTurn(SceneContext& scene, UnifiedGameController& c, std::string_view card, const std::string& name) {
    GameState& match = *c.gameManager->gameState;
    const UnitRef unit = putNear(match, card, Player::player1, match.player1.championUnit->position, name);
    if (unit == nullptr) {
      std::cerr << "no room for " << name << "\n";
      std::exit(1);
    }
    putNear(match, "unit_black_033", Player::player2, unit->position, "scene_knight");
    match.calculateVision(Player::player1);
    c.endTurn();
    playToHumansMainPhase(scene, kPictureTurn + 2, [&c, &unit] {
      return c.battleTurnUnit == unit && c.gameManager->turnManager->isWaitingForBattleAction;
    });
    c.handleUnitSelection(unit);
  }

  // A unit of the human's with three buffs on it, selected: the info panel shows its own panel.
  static void selectBuffedUnit(UnifiedGameController& c) {
    GameState& match = *c.gameManager->gameState;
    const UnitRef unit =
        putNear(match, "unit_white_001", Player::player1, match.player1.championUnit->position, "scene_buffed");
    if (unit == nullptr) {
      std::cerr << "no room for the buffed unit\n";
      std::exit(1);
    }
    BuffDebuffInstance sharpened{.id = "buff_scene_1", .name = "Sharpened", .sourceName = "Sharpen Blade"};
    sharpened.statModifiers["atk"] = 2;
    unit->addBuff(std::move(sharpened));
    BuffDebuffInstance haste{.id = "buff_scene_2", .name = "Burst of Speed", .sourceName = "Burst of Speed"};
    haste.durationMode = DurationMode::turnBased;
    haste.remainingDuration = 2;
    haste.statModifiers["speed"] = 3;
    unit->addBuff(std::move(haste));
    // Iron Skin's buff carries no count: it lasts to the end of the turn.
    BuffDebuffInstance ironSkin{.id = "buff_scene_3", .name = "Iron Skin", .sourceName = "Iron Skin"};
    ironSkin.durationMode = DurationMode::endOfTurn;
    ironSkin.statModifiers["def"] = 3;
    unit->addBuff(std::move(ironSkin));
    match.calculateVision(Player::player1);
    c.handleUnitSelection(unit);
  }

  // A unit of the human's carrying its card's passive and two auras' statuses, selected: the info
  // panel's status chips read as names.
  static void selectUnitWithStatuses(UnifiedGameController& c) {
    GameState& match = *c.gameManager->gameState;
    const UnitRef unit = putNear(match, "unit_diamonds_greed_knight", Player::player1,
                                 match.player1.championUnit->position, "scene_statuses");
    if (unit == nullptr) {
      std::cerr << "no room for the unit with statuses\n";
      std::exit(1);
    }
    unit->applyCardPassives();
    unit->addStatusEffect("aura_speed_boost");
    unit->addStatusEffect("aura_heal");
    match.calculateVision(Player::player1);
    c.handleUnitSelection(unit);
  }

  // Cinder Rain cast from the hand and aimed, the pointer over a tile it may strike: the tile and
  // the eight around it light as the area it would hit.
  static void aimAnAreaSpell(UnifiedGameController& c) {
    GameState& match = *c.gameManager->gameState;
    match.player1.hand.push_back(shippedCard("spell_black_cinder_rain"));
    match.player1.flow = std::max(match.player1.flow, 5);
    c.state->selectCard(static_cast<int>(match.player1.hand.size()) - 1);
    c.onCastCard();
    const std::vector<Position>& tiles = c.state->validSpellTilePositions;
    if (tiles.empty()) {
      std::cerr << "Cinder Rain offers no tile\n";
      std::exit(1);
    }
    // A tile whose eight neighbours may be aimed at too, so the whole 3 x 3 area shows in sight.
    const auto aimable = [&tiles](const Position& cell) {
      return std::find(tiles.begin(), tiles.end(), cell) != tiles.end();
    };
    Position aimed = tiles.front();
    for (const Position& tile : tiles) {
      const CellList<8> around = tile.allNeighbors();
      const bool inside =
          tile.row > 0 && tile.col > 0 && tile.row < match.boardSize() - 1 && tile.col < match.boardSize() - 1;
      if (inside && std::all_of(around.begin(), around.end(), aimable)) {
        aimed = tile;
        break;
      }
    }
    c.state->setHoveredPosition(aimed);
    c.notifyListeners();
  }

  // Picks the discard dialog's first cards and confirms; false when none is open.
  bool answerDiscard() {
    for (DiscardDialog* dialog : findChildren<DiscardDialog*>()) {
      if (!dialog->isVisible() || dialog->isClosed()) continue;
      for (int i = 0; !dialog->isChoiceComplete() && i < dialog->requiredCount() + 8; ++i)
        if (!dialog->isSelected(i)) dialog->_toggleSelection(i);
      dialog->_confirmDiscard();
      return true;
    }
    return false;
  }

  // A unit card with a tribute of two waiting for its second sacrifice, among three of the human's
  // units on the board.
  void startTribute(UnifiedGameController& controller) {
    GameState& match = *controller.gameManager->gameState;
    std::vector<UnitRef> candidates;
    const char* ids[] = {"unit_white_001", "unit_black_033", "unit_white_001"};
    for (int row = 12; row >= 8 && candidates.size() < 3; --row)
      for (int col = 2; col < 14 && candidates.size() < 3; col += 2) {
        const Position cell{row, col};
        if (match.unitAt(cell) != nullptr) continue;
        UnitRef unit = makeUnit(shippedCard(ids[candidates.size()]), "tribute_" + std::to_string(candidates.size()),
                                Player::player1, cell);
        if (match.placeUnit(unit, cell)) candidates.push_back(unit);
      }
    CardRef card = shippedCard("unit_black_033");
    CardModel summoned = *card;
    summoned.castCost = CastCost{.type = "sacrifice_units", .count = 2};
    controller.state->startTributeSelection(makeCardRef(std::move(summoned)), candidates, 2);
    if (!candidates.empty()) controller.state->toggleTributeSelection(candidates.front());
    controller.notifyListeners();
  }

  static constexpr std::int64_t kStepMs = 500;
  static constexpr int kStepCap = 1000;

  ScreenContext _context;
  HostMoment _moment;
  SavedAvatarScope _avatar;
  DebugGameplayScreen* _screen = nullptr;
};

Scene hostScene(std::string name, HostMoment moment, std::optional<AvatarLoadout> saved = std::nullopt) {
  return Scene{std::move(name),
               [moment, saved](SceneContext& scene) -> std::unique_ptr<QWidget> {
                 return std::make_unique<MatchHostScene>(scene, moment, saved);
               },
               3000};
}

}  // namespace

std::vector<Scene> matchHostScenes() {
  std::vector<Scene> scenes;
  scenes.push_back(hostScene("match_host_main_phase", HostMoment::mainPhase));
  scenes.push_back(hostScene("match_host_saved_avatar", HostMoment::mainPhase, savedTraveller()));
  scenes.push_back(hostScene("match_host_tribute", HostMoment::tribute));
  scenes.push_back(hostScene("match_host_error", HostMoment::error));
  scenes.push_back(hostScene("match_host_duel_beat", HostMoment::duelBeat));
  scenes.push_back(hostScene("match_host_large_unit_battle_turn", HostMoment::largeUnitBattleTurn));
  scenes.push_back(hostScene("match_host_buffed_unit", HostMoment::buffedUnit));
  scenes.push_back(hostScene("match_host_status_chips", HostMoment::statusChips));
  scenes.push_back(hostScene("match_host_area_spell", HostMoment::areaSpell));
  scenes.push_back(hostScene("match_host_unit_battle_turn", HostMoment::unitBattleTurn));
  return scenes;
}

}  // namespace zv::screenshots
