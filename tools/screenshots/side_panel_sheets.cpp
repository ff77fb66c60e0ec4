/*
 * Lays out one page of match side-panel widgets: a row of status panels at different moments, then
 * a phase flash, the spectator's vision choice, a filled and an empty action log, and a debug
 * block. The constructor sets up a separate match for each status panel, one for the vision toggle
 * and logs, and one for the debug block, and the page keeps them because the widgets read from
 * them. Nothing is played out: phases, units and log lines are set by hand. Once the page is laid
 * out, onLaidOut() starts the flash and moves the scene's clock.
 */
#include "side_panel_sheets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/match_view/match_gameplay_state.h"
#include "screens/match/widgets/debug_section_widget.h"
#include "screens/match/widgets/game_status_panel.h"
#include "screens/match/widgets/inline_action_log_widget.h"
#include "screens/match/widgets/spectator_vision_toggle.h"
#include "screens/match/widgets/zephyn_phase_indicator.h"
#include "support/match_screen_stand_in.h"

namespace zv::screenshots {

namespace {

// Shared by all the matches on the page, which also have the same sides, so the status panels
// differ only by what their moment sets.
constexpr std::uint64_t kSidePanelSeed = 11;

// One status panel of the sheet: the match it reads, at one moment.
struct SidePanelMoment {
  QString caption;
  GameStatusMode mode;
  // Empty when nobody at the screen plays a side, as in the spectating moment.
  std::optional<Player> human;
  GamePhase phase;
  int turn;
  Player current;
  bool compact = false;
  // Passed on to the panel, and also decides its width: anything below 1 gets the narrow column.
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
    // The last two fields keep their defaults except in the final moment, which is compact at
    // scale 0.6.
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
          test::ScreenMatch::sides("Alice", "Mira", shippedCard("hero_king_hearts"), shippedCard("hero_king_hearts"),
                                   {shippedCard("unit_white_001")}));
      match->toPhase(moment.phase, moment.turn);
      // Set after toPhase(), so the moment's own player stands whatever the phase change left
      // there. In the second moment this makes the battle phase the computer's, since the human is
      // player1 and the current player is player2.
      match->state().currentPlayer = moment.current;
      auto* column = new QVBoxLayout;
      column->setSpacing(px(8));
      column->addWidget(makeCaption(moment.caption, textPx(13), kMuted), 0, Qt::AlignHCenter);
      // The panel gets a pointer into the match, not a state of its own, so the match has to be
      // kept for as long as the panel may read it.
      auto* panel = new GameStatusPanel(context.frames, GameStatusInputs{.gameState = &match->state(),
                                                                         .mode = moment.mode,
                                                                         .humanPlayer = moment.human,
                                                                         .scale = moment.scale,
                                                                         .compact = moment.compact});
      // A scale of 0.6 gives px(150); the moments at 1.0 get px(240).
      panel->setFixedWidth(px(moment.scale < 1 ? 150 : 240));
      column->addWidget(panel, 0, Qt::AlignHCenter);
      // Takes up the spare height below, so panels of different heights stay lined up at the top.
      column->addStretch(1);
      row->addLayout(column);
      // Moving the unique_ptr leaves the match itself where it is, so the state pointer given to
      // the panel stays good even when the vector grows.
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
        test::ScreenMatch::sides("Alice", "Mira", shippedCard("hero_king_hearts"), shippedCard("hero_king_hearts"),
                                 {shippedCard("unit_white_001")}));
    _gameplay = std::make_unique<MatchGameplayState>(_visionMatch->gameManager(), nullptr, false);
    // Spectator mode is turned on and the vision chosen before the toggle is made, so the toggle
    // is built with player 1 already selected. The same view state also serves both action logs
    // below.
    _gameplay->enableSpectatorMode();
    _gameplay->setVisionMode(SpectatorVisionMode::player1Vision);
    auto* visionColumn = new QVBoxLayout;
    visionColumn->addWidget(makeCaption(QStringLiteral("Spectator vision, P1 chosen"), textPx(13), kMuted));
    auto* toggle = new SpectatorVisionToggle(*_gameplay);
    // px(140) is a minimum: a toggle that asks for more, say px(165), gets its own width, so the
    // fixed size does not cut below its hint.
    toggle->setFixedWidth(std::max(px(140), toggle->sizeHint().width()));
    visionColumn->addWidget(toggle);
    visionColumn->addStretch(1);
    lower->addLayout(visionColumn);

    // A log a few turns in, with cards of every kind of line.
    const CardRef knight = shippedCard("unit_white_001");
    const CardRef drake = shippedCard("unit_black_038");
    const CardRef heal = shippedCard("spell_white_044");
    // Filled before the log widget is made, so the lines are there when it is built. The texts are
    // typed by hand and touch no match, so names, cells and cards have to be kept consistent here.
    _log.logSummon("Dawnguard Squire", "(12, 7)", Player::player1, knight);
    _log.logMovement("Abyssal Drake", "(2, 6)", "(4, 6)", Player::player2, drake);
    _log.logAttack("Abyssal Drake", "Dawnguard Squire", Player::player2, drake);
    // The numbers must agree with each other, as nothing works them out: 5 less 3 damage leaves 2.
    _log.log(ActionCategory::effect, "Dawnguard Squire takes 3 damage",
             {.card = knight, .details = std::string("HP 5 → 2"), .side = Player::player1});
    _log.logSpell("Mass Heal", std::string("Dawnguard Squire"), Player::player1, heal);
    // The count in the text matches the three cards attached to the line; change both together.
    _log.log(ActionCategory::card, "You drew 3 cards",
             {.cards = std::vector<CardRef>{knight, heal, shippedCard("unit_black_021")}, .side = Player::player1});
    _log.logSocket("War Drums", false, Player::player2, shippedCard("socket_black_war_drums"));
    _log.logFlowChange(2, Player::player1);
    _log.logDeath("Abyssal Drake", Player::player2, drake);
    auto* logColumn = new QVBoxLayout;
    logColumn->addWidget(makeCaption(QStringLiteral("Inline action log"), textPx(13), kMuted));
    _inlineLog = new InlineActionLogWidget(_log, *_gameplay, context.frames);
    _inlineLog->setFixedSize(px(300), px(420));
    logColumn->addWidget(_inlineLog);
    logColumn->addStretch(1);
    lower->addLayout(logColumn);

    auto* emptyColumn = new QVBoxLayout;
    emptyColumn->addWidget(makeCaption(QStringLiteral("Before the first action"), textPx(13), kMuted));
    // This log gets no entries anywhere in the class, which is what makes the widget show its
    // state before the first action.
    auto* emptyLog = new InlineActionLogWidget(_emptyLog, *_gameplay, context.frames);
    emptyLog->setFixedSize(px(300), px(90));
    emptyColumn->addWidget(emptyLog);
    emptyColumn->addStretch(1);
    lower->addLayout(emptyColumn);

    // The developer block, the pointer over the drake.
    _debugMatch = std::make_unique<test::ScreenMatch>(
        context.scheduler, kSidePanelSeed,
        test::ScreenMatch::sides("Alice", "Mira", shippedCard("hero_king_hearts"), shippedCard("hero_king_hearts"),
                                 {shippedCard("unit_white_001")}));
    _debugMatch->toPhase(GamePhase::mainPhase, 3);
    // The unit's cell and the hovered position below must be the same, or the debug block would
    // describe a cell without the drake. Here it belongs to player 1, unlike in the log above,
    // which is separate from this match.
    _debugMatch->placeUnit(drake, Player::player1, Position{7, 9});
    _debugGameplay = std::make_unique<MatchGameplayState>(_debugMatch->gameManager(), nullptr, false);
    _debugGameplay->hoveredPosition = Position{7, 9};
    auto* debugColumn = new QVBoxLayout;
    debugColumn->addWidget(makeCaption(QStringLiteral("Debug section, a cell hovered"), textPx(13), kMuted));
    // Both callbacks are empty, so using the block's controls that call them changes nothing on
    // the page.
    auto* debug = new DebugSectionWidget(
        *_debugGameplay, [] {}, [] {});
    debug->setFixedSize(px(280), px(DebugSectionWidget::kMaxHeight));
    debugColumn->addWidget(debug);
    debugColumn->addStretch(1);
    lower->addLayout(debugColumn);
    // Takes the width left over on the right, so the columns stay packed together at the left.
    lower->addStretch(1);
    body()->addWidget(heading(QStringLiteral("Sun and Moon, vision, the log"), *this));
    body()->addLayout(lower);
    body()->addStretch(1);
  }

  void onLaidOut(SceneContext& context) override {
    // Sets one half and then the other, so the second call is a real change whichever half the
    // indicator began with, and it ends on the Moon as the caption says.
    _flashing->setHalf(true, 1.0);
    _flashing->setHalf(false, 1.0);
    // A little into the 600 ms flash; the log has scrolled to its end by then.
    context.scheduler.advanceBy(120);
    // This adds to the 120 ms above, so the flash has run for the sum of both steps when the
    // method returns. The log's delay and scroll constants therefore also affect how far the flash
    // has got.
    context.scheduler.advanceBy(InlineActionLogWidget::kScrollDelayMs + InlineActionLogWidget::kScrollMs);
  }

 private:
  // The matches are owned here. Members are destroyed in reverse order, so each view state below
  // goes before the match whose manager it was made from; keep every match declared ahead of its
  // view state.
  std::vector<std::unique_ptr<test::ScreenMatch>> _matches;
  std::unique_ptr<test::ScreenMatch> _visionMatch;
  std::unique_ptr<MatchGameplayState> _gameplay;
  std::unique_ptr<test::ScreenMatch> _debugMatch;
  std::unique_ptr<MatchGameplayState> _debugGameplay;
  ZephynPhaseIndicator* _flashing = nullptr;
  GameActionLog _log;
  GameActionLog _emptyLog;
  InlineActionLogWidget* _inlineLog = nullptr;
};

}  // namespace

std::vector<Scene> sidePanelScenes() {
  // The scene's time is 0 because onLaidOut() moves the clock itself.
  return {Scene{
      "side_panel_status",
      [](SceneContext& context) -> std::unique_ptr<QWidget> { return std::make_unique<SidePanelSheet>(context); }, 0}};
}

}  // namespace zv::screenshots
