#include "side_panel_sheets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "screens/debug/debug_gameplay_state.h"
#include "screens/debug/widgets/game_status_panel.h"
#include "screens/debug/widgets/spectator_vision_toggle.h"
#include "screens/debug/widgets/zephyn_phase_indicator.h"
#include "support/match_screen_stand_in.h"

namespace zv::screenshots {

namespace {

constexpr std::uint64_t kSidePanelSeed = 11;

// One status panel of the sheet: the match it reads, at one moment.
struct SidePanelMoment {
  QString caption;
  GameStatusMode mode;
  std::optional<Player> human;
  GamePhase phase;
  int turn;
  Player current;
  bool compact = false;
  double scale = 1.0;
};

// The page holds the matches its panels read.
class SidePanelSheet final : public SheetPage, public SceneActor {
 public:
  explicit SidePanelSheet(SceneContext& context)
      : SheetPage(QStringLiteral("Side panel"),
                  QStringLiteral("The status block at the top of every host's action panel, in each kind of "
                                 "match, and the spectator's choice of vision."),
                  context.size) {
    const std::vector<SidePanelMoment> moments = {
        {QStringLiteral("Against the computer, your main phase"), GameStatusMode::playerVsAi, Player::player1,
         GamePhase::mainPhase, 1, Player::player1},
        {QStringLiteral("Against the computer, its battle"), GameStatusMode::playerVsAi, Player::player1,
         GamePhase::battlePhase, 4, Player::player2},
        {QStringLiteral("Online, the opponent's draw"), GameStatusMode::multiplayer, Player::player1,
         GamePhase::drawPhase, 8, Player::player2},
        {QStringLiteral("Spectating, set-up"), GameStatusMode::aiVsAi, std::nullopt, GamePhase::setup, 1,
         Player::player1},
        {QStringLiteral("Story, game over"), GameStatusMode::storyMode, Player::player1, GamePhase::gameOver, 13,
         Player::player1},
        {QStringLiteral("Short panel, scale 0.6"), GameStatusMode::playerVsAi, Player::player1, GamePhase::mulligan, 1,
         Player::player1, true, 0.6},
    };
    auto* row = new QHBoxLayout;
    row->setSpacing(px(24));
    for (const SidePanelMoment& moment : moments) {
      auto match = std::make_unique<test::ScreenMatch>(
          context.scheduler, kSidePanelSeed,
          test::ScreenMatch::sides("Alice", "Mordecai", shippedCard("hero_king_hearts"),
                                   shippedCard("hero_king_hearts"), {shippedCard("unit_white_001")}));
      match->toPhase(moment.phase, moment.turn);
      match->state().currentPlayer = moment.current;
      auto* column = new QVBoxLayout;
      column->setSpacing(px(8));
      column->addWidget(makeCaption(moment.caption, textPx(13), kMuted), 0, Qt::AlignHCenter);
      auto* panel = new GameStatusPanel(context.frames, GameStatusInputs{.gameState = &match->state(),
                                                                         .mode = moment.mode,
                                                                         .humanPlayer = moment.human,
                                                                         .scale = moment.scale,
                                                                         .compact = moment.compact});
      panel->setFixedWidth(px(moment.scale < 1 ? 150 : 240));
      column->addWidget(panel, 0, Qt::AlignHCenter);
      column->addStretch(1);
      row->addLayout(column);
      _matches.push_back(std::move(match));
    }
    body()->addWidget(heading(QStringLiteral("Game status"), *this));
    body()->addLayout(row);

    auto* lower = new QHBoxLayout;
    lower->setSpacing(px(48));
    auto* flashColumn = new QVBoxLayout;
    flashColumn->addWidget(makeCaption(QStringLiteral("Turn 3 to 4: the Moon flashes in"), textPx(13), kMuted));
    _flashing = new ZephynPhaseIndicator(context.frames, true, 1.0);
    _flashing->setFixedWidth(px(240));
    flashColumn->addWidget(_flashing);
    flashColumn->addStretch(1);
    lower->addLayout(flashColumn);

    _visionMatch = std::make_unique<test::ScreenMatch>(
        context.scheduler, kSidePanelSeed,
        test::ScreenMatch::sides("Alice", "Mordecai", shippedCard("hero_king_hearts"), shippedCard("hero_king_hearts"),
                                 {shippedCard("unit_white_001")}));
    _gameplay = std::make_unique<DebugGameplayState>(_visionMatch->gameManager(), nullptr, false);
    _gameplay->enableSpectatorMode();
    _gameplay->setVisionMode(SpectatorVisionMode::player1Vision);
    auto* visionColumn = new QVBoxLayout;
    visionColumn->addWidget(makeCaption(QStringLiteral("Spectator vision, P1 chosen"), textPx(13), kMuted));
    auto* toggle = new SpectatorVisionToggle(*_gameplay);
    toggle->setFixedWidth(std::max(px(140), toggle->sizeHint().width()));
    visionColumn->addWidget(toggle);
    visionColumn->addStretch(1);
    lower->addLayout(visionColumn);
    lower->addStretch(1);
    body()->addWidget(heading(QStringLiteral("Sun and Moon, vision"), *this));
    body()->addLayout(lower);
    body()->addStretch(1);
  }

  void onLaidOut(SceneContext& context) override {
    _flashing->setHalf(true, 1.0);
    _flashing->setHalf(false, 1.0);
    // A little into the 600 ms flash.
    context.scheduler.advanceBy(120);
  }

 private:
  std::vector<std::unique_ptr<test::ScreenMatch>> _matches;
  std::unique_ptr<test::ScreenMatch> _visionMatch;
  std::unique_ptr<DebugGameplayState> _gameplay;
  ZephynPhaseIndicator* _flashing = nullptr;
};

}  // namespace

std::vector<Scene> sidePanelScenes() {
  return {Scene{
      "side_panel_status",
      [](SceneContext& context) -> std::unique_ptr<QWidget> { return std::make_unique<SidePanelSheet>(context); }, 0}};
}

}  // namespace zv::screenshots
