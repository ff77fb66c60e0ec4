#include "match_host_sheets.h"

#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/assets/asset_bundle.h"
#include "game/game_state.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/screen_context.h"
#include "screens/debug/debug_gameplay_screen.h"
#include "vfx/player_portrait_vfx_controller.h"

namespace zv::screenshots {

namespace {

constexpr std::uint64_t kHostSeed = 23;

// Every shipped card file that reads as a card.
std::vector<CardRef> shippedPool() {
  std::vector<CardRef> cards;
  for (const std::string& path : AssetBundle::instance().listAssets("assets/cards/")) {
    if (!path.ends_with(".json")) continue;
    try {
      if (const auto text = AssetBundle::instance().loadText(path))
        cards.push_back(makeCardRef(CardModel::fromJson(Json::parse(*text))));
    } catch (const std::exception&) {
    }
  }
  return cards;
}

// What the host's match is brought to before the picture.
enum class HostMoment { mainPhase, tribute, error };

// The host screen over the shipped pool on the scene's clock, the human on the Sun side.
class MatchHostScene final : public QWidget {
 public:
  MatchHostScene(SceneContext& scene, HostMoment moment)
      : _context{scene.scheduler, scene.frames, scene.settings, shippedTexts(), fixedRandom(kHostSeed)} {
    setObjectName(QStringLiteral("matchHostScene"));
    resize(scene.size);
    // The player panel's portraits pulse on the scene's clock.
    PlayerPortraitVfxController::resetInstance();
    PlayerPortraitVfxController::configureInstance(scene.scheduler);
    DebugGameplaySources sources;
    const bool broken = moment == HostMoment::error;
    sources.cardPool = [broken]() -> Task<std::vector<CardRef>> {
      if (broken) co_return std::vector<CardRef>{};
      co_return shippedPool();
    };
    sources.deckById = [](std::int64_t) -> Task<std::optional<SavedDeck>> { co_return std::nullopt; };
    sources.enabledPersonalities = []() -> Task<std::vector<AIPersonalityRef>> {
      co_return std::vector<AIPersonalityRef>{};
    };
    sources.makeController = [&scene](GameModeConfig config) {
      auto controller = std::make_shared<UnifiedGameController>(std::move(config), scene.scheduler);
      controller->randomSeed = kHostSeed;
      return controller;
    };
    DebugGameplayOptions options;
    options.selection = GameModeSelection{.side = PlayerSide::sun};
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _screen = new DebugGameplayScreen(_context, std::move(options), std::move(sources), this);
    layout->addWidget(_screen);
    if (moment == HostMoment::error) return;

    // Through the intro and the mulligan, then the champion and the castle on the first offered
    // cells, into the human's first main phase.
    scene.scheduler.advanceBy(UnifiedGameController::kPreBattleIntroMs + 500);
    UnifiedGameController& controller = *_screen->controller();
    controller.endMulliganPhase();
    scene.scheduler.advanceBy(500);
    GameManager& manager = *controller.gameManager;
    if (!manager.getValidChampionPositions().empty())
      (void)manager.placeChampionDuringSetup(manager.getValidChampionPositions().front());
    if (!manager.getValidCastlePositions().empty())
      (void)manager.placeCastleDuringSetup(manager.getValidCastlePositions().front());
    scene.scheduler.advanceBy(20000);
    if (moment != HostMoment::tribute) return;

    GameState& match = *manager.gameState;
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
  ~MatchHostScene() override {
    delete _screen;
    PlayerPortraitVfxController::resetInstance();
  }

 private:
  ScreenContext _context;
  DebugGameplayScreen* _screen = nullptr;
};

Scene hostScene(std::string name, HostMoment moment) {
  return Scene{std::move(name),
               [moment](SceneContext& scene) -> std::unique_ptr<QWidget> {
                 return std::make_unique<MatchHostScene>(scene, moment);
               },
               3000};
}

}  // namespace

std::vector<Scene> matchHostScenes() {
  std::vector<Scene> scenes;
  scenes.push_back(hostScene("match_host_main_phase", HostMoment::mainPhase));
  scenes.push_back(hostScene("match_host_tribute", HostMoment::tribute));
  scenes.push_back(hostScene("match_host_error", HostMoment::error));
  return scenes;
}

}  // namespace zv::screenshots
