/*
 * Builds scenes that put match overlays or result banners on a painted checkerboard, without
 * running a match. Each entry pairs a name and a time with a small lambda; timedOverlayScene wraps
 * it in a factory that first creates a board of the context's size and then lets the lambda fill
 * it. The lambdas create their widgets with plain new and pass the board, or a child of it, as
 * parent, so the returned board is the one object the caller has to own.
 */
#include "timed_overlay_sheets.h"

#include <QPainter>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "config/animation_config.h"
#include "screens/match/widgets/card_activation_announcement.h"
#include "screens/match/widgets/card_draw_notification_overlay.h"
#include "screens/match/widgets/game_result_banner.h"
#include "screens/match/widgets/phase_announcement_overlay.h"

namespace zv::screenshots {

namespace {

// The match's dark board under the overlay: cells of the board's size, framed by its margin.
class TimedOverlayBoard : public QWidget {
 public:
  // The size must be set before a maker lambda runs, since makers read cellSize(), which is worked
  // out from the current height.
  explicit TimedOverlayBoard(QSize size) {
    setObjectName(QStringLiteral("timedOverlayBoard"));
    resize(size);
  }

  // A fifteenth of the height, but at least 24: a board 900 high gives 60, while one 300 high
  // would give 20 and is raised to 24.
  int cellSize() const { return std::max(24, height() / 15); }
  // Cells lie cellSize() + 1 apart, leaving a one-pixel line between them, after a margin of 8. On
  // a board 900 high, row 13 and column 9 give x = 9 * 61 + 8 = 557 and y = 13 * 61 + 8 = 801.
  QPointF cellTopLeft(const Position& p) const {
    return QPointF(p.col * (cellSize() + 1) + 8, p.row * (cellSize() + 1) + 8);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xFF10141C));
    const int cell = cellSize();
    // The test looks at the far edge of the cell, so none is drawn cut off. At height 900, row 13
    // passes with 14 * 61 + 8 = 862 and row 14 fails with 923, which leaves fourteen rows.
    for (int row = 0; (row + 1) * (cell + 1) + 8 < height(); ++row) {
      for (int col = 0; (col + 1) * (cell + 1) + 8 < width(); ++col) {
        const QPointF at = cellTopLeft(Position{row, col});
        painter.fillRect(QRectF(at, QSizeF(cell, cell)),
                         (row + col) % 2 == 0 ? QColor(0xFF1B2431) : QColor(0xFF18202B));
      }
    }
  }
};

using OverlayMaker = std::function<void(SceneContext&, TimedOverlayBoard&)>;

// The maker is copied into the factory because it runs later, once a context exists, and after
// this function has returned.
Scene timedOverlayScene(std::string name, std::int64_t atMs, OverlayMaker make) {
  return Scene{std::move(name),
               [make](SceneContext& context) -> std::unique_ptr<QWidget> {
                 auto board = std::make_unique<TimedOverlayBoard>(context.size);
                 make(context, *board);
                 return board;
               },
               atMs};
}

// targetVisible is derived from the target, so the flag and the position cannot disagree: a
// position sets both, nullopt clears both.
CardActivationDisplayInfo sheetActivation(const char* cardId, CardActivationType type, std::optional<Position> target) {
  return CardActivationDisplayInfo{
      .card = shippedCard(cardId), .type = type, .targetVisible = target.has_value(), .targetPosition = target};
}

// Leaving out the last two arguments gives a banner with neither a popup configuration nor a board
// position.
DrawVfxInfo sheetDraw(std::string effectId, int count, std::string source, std::optional<std::string> description,
                      std::optional<NotificationPopupConfig> config = std::nullopt,
                      std::optional<Position> anchor = std::nullopt) {
  return DrawVfxInfo{.vfxId = std::move(effectId),
                     .cardCount = count,
                     .sourceCardName = std::move(source),
                     .description = std::move(description),
                     .popupConfig = config,
                     .position = anchor};
}

}  // namespace

std::vector<Scene> timedOverlayScenes() {
  std::vector<Scene> scenes;
  scenes.push_back(
      timedOverlayScene("timed_overlay_phase_turn", 600, [](SceneContext& context, TimedOverlayBoard& board) {
        new PhaseAnnouncementOverlay(context.frames, AnimationConfig::instance(),
                                     PhaseAnnouncement{.phase = GamePhase::mainPhase,
                                                       .playerName = QStringLiteral("Archmage Vessa"),
                                                       .announcedPlayer = Player::player2,
                                                       .isSunPhase = false},
                                     {}, &board);
      }));
  scenes.push_back(
      timedOverlayScene("timed_overlay_phase_mulligan", 600, [](SceneContext& context, TimedOverlayBoard& board) {
        new PhaseAnnouncementOverlay(context.frames, AnimationConfig::instance(),
                                     PhaseAnnouncement{.phase = GamePhase::mulligan}, {}, &board);
      }));
  // The time of 1500 is half of the 3000 handed to the announcement; a change to one calls for a
  // look at the other.
  scenes.push_back(
      timedOverlayScene("timed_overlay_activation_summon", 1500, [](SceneContext& context, TimedOverlayBoard& board) {
        new CardActivationAnnouncement(context.frames,
                                       sheetActivation("unit_white_001", CardActivationType::summon, Position{11, 6}),
                                       QStringLiteral("Archmage Vessa"), 3000, {}, &board);
      }));
  scenes.push_back(
      timedOverlayScene("timed_overlay_activation_effect", 1500, [](SceneContext& context, TimedOverlayBoard& board) {
        new CardActivationAnnouncement(context.frames,
                                       sheetActivation("spell_black_048", CardActivationType::ability, std::nullopt),
                                       QStringLiteral("Opponent"), 3000, {}, &board);
      }));
  // Three banners share this board and differ in placement: the first has no popup configuration,
  // the second is tied to a cell, the third sets a height of its own.
  scenes.push_back(timedOverlayScene("timed_overlay_draw", 900, [](SceneContext& context, TimedOverlayBoard& board) {
    new CardDrawNotificationOverlay(context.frames, sheetDraw("card_draw", 2, "Scholar's Lamp", std::nullopt),
                                    QStringLiteral("Archmage Vessa"), {}, {}, board.cellSize(), &board);
    NotificationPopupConfig anchored;
    anchored.anchorOnUnit = true;
    anchored.offsetY = 70;
    // The pointer is copied into the closure below, so the lookup still works after this lambda
    // has returned, for as long as the board lives. It calls cellTopLeft each time and so follows
    // the board's current height.
    TimedOverlayBoard* at = &board;
    new CardDrawNotificationOverlay(
        context.frames,
        sheetDraw("card_draw_gold", 0, "Royal Treasury",
                  std::string("The vault opens: every unit you control gains 1 gold when it next attacks"), anchored,
                  Position{13, 9}),
        QStringLiteral("Opponent"), {}, [at](const Position& p) { return at->cellTopLeft(p); }, board.cellSize(),
        &board);
    NotificationPopupConfig low;
    low.anchorY = 0.45;
    new CardDrawNotificationOverlay(context.frames, sheetDraw("dark_pact", 3, "Pact of Shadows", std::nullopt, low),
                                    QStringLiteral("Opponent"), {}, {}, board.cellSize(), &board);
  }));
  scenes.push_back(timedOverlayScene("result_banner_victory", 0, [](SceneContext&, TimedOverlayBoard& board) {
    GameResultBannerConfig config;
    config.resultType = GameResultType::victory;
    config.winnerName = QStringLiteral("Archmage Vessa");
    config.reason = QStringLiteral("The enemy King has fallen");
    config.turnCount = 23;
    config.onNewGame = [] {};
    config.onBack = [] {};
    config.countdownSeconds = 7;
    // The new rating includes the change: 1216 after +16 means 1200 before. The spectator's banner
    // below starts from the same 1200, with 1192 after -8.
    config.eloChangeInfo = EloChangeInfo{.newElo = 1216, .change = 16};
    new GameResultBanner(std::move(config), nullptr, &board);
  }));
  scenes.push_back(timedOverlayScene("result_banner_spectator", 0, [](SceneContext&, TimedOverlayBoard& board) {
    GameResultBannerConfig config;
    config.resultType = GameResultType::defeat;
    config.winnerName = QStringLiteral("Iron Warden");
    config.reason = QStringLiteral("Castle destroyed");
    config.turnCount = 31;
    config.onNewGame = [] {};
    config.onBack = [] {};
    config.isSpectator = true;
    config.battleLogLines = std::vector<QString>{QStringLiteral("[T1] start")};
    config.eloChangeInfo = EloChangeInfo{.newElo = 1192, .change = -8};
    new GameResultBanner(std::move(config), nullptr, &board);
  }));
  scenes.push_back(timedOverlayScene("result_banner_pill", 0, [](SceneContext&, TimedOverlayBoard& board) {
    GameResultBannerConfig victory;
    victory.resultType = GameResultType::victory;
    victory.isMinimized = true;
    victory.countdownSeconds = 7;
    new GameResultBanner(std::move(victory), nullptr, &board);
    // The second banner gets a plain child widget over the lower half as its parent, which keeps
    // it apart from the minimized one on the board itself. At height 900 that half starts at 450
    // and is 450 high.
    auto* draw = new QWidget(&board);
    draw->setGeometry(0, board.height() / 2, board.width(), board.height() / 2);
    GameResultBannerConfig even;
    even.resultType = GameResultType::draw;
    even.turnCount = 40;
    even.onBack = [] {};
    new GameResultBanner(std::move(even), nullptr, draw);
  }));
  return scenes;
}

}  // namespace zv::screenshots
