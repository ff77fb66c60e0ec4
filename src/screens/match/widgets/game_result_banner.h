#pragma once

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/async/scheduler.h"

namespace zv {

class SnackBar;

enum class GameResultType { victory, defeat, draw };

// The rating a match left the player with, and what the match changed.
struct EloChangeInfo {
  int newElo = 0;
  int change = 0;

  bool operator==(const EloChangeInfo&) const = default;
};

// Everything the host hands the result banner; the banner decides nothing about the match.
struct GameResultBannerConfig {
  GameResultType resultType = GameResultType::victory;
  std::optional<QString> winnerName;
  std::optional<QString> reason;
  int turnCount = 0;
  bool isMinimized = false;
  std::function<void()> onToggleMinimize;
  std::function<void()> onNewGame;  // no "RESTART" without it
  std::function<void()> onBack;     // no "BACK" without it
  std::optional<int> countdownSeconds;
  std::function<void()> onCancelCountdown;
  bool isSpectator = false;
  std::optional<std::vector<QString>> battleLogLines;
  std::optional<EloChangeInfo> eloChangeInfo;
};

// The colours of a result: its family's 300, 500, 600, 700, 800 and 900 shades.
struct GameResultColors {
  QColor shade300;
  QColor base;
  QColor shade600;
  QColor shade700;
  QColor shade800;
  QColor shade900;
};

// The parts of the banner a press can hit.
enum class GameResultButton { minimize, restart, back, cancelCountdown, copyLogs, pill };

// The end-of-match banner: in full, a card with the result over a veil that takes every click; or,
// minimized, a small pill at the top edge that leaves the final board to inspect. A spectator can
// copy the captured battle log to the clipboard. The host rebuilds it on every change of its values.
class GameResultBanner final : public QWidget {
 public:
  static constexpr double kPillTop = 8;
  static constexpr double kPillRightGap = 208;
  static constexpr double kCountdownBarWidth = 200;
  static constexpr double kCountdownBarHeight = 4;
  static constexpr std::int64_t kEmptyLogNoticeMs = 4000;
  static constexpr std::int64_t kCopiedNoticeMs = 2000;

  using ClipboardWriter = std::function<void(const QString&)>;

  // Lies over the whole of `parent` in full form, over the pill only when minimized. `notices` shows
  // the copy's notices on the match screen; `writeClipboard` replaces the system clipboard's text
  // (tests pass their own).
  GameResultBanner(GameResultBannerConfig config, SnackBar* notices, QWidget* parent = nullptr,
                   ClipboardWriter writeClipboard = {});
  ~GameResultBanner() override;

  const GameResultBannerConfig& config() const { return _config; }
  static GameResultColors colorsFor(GameResultType type);
  static std::string_view iconFor(GameResultType type);
  QString _getTitle() const;
  QString pillLabel() const;
  // "Completed in 1 turn", "Completed in 14 turns".
  QString turnsText() const;
  bool isCountdownActive() const { return _config.countdownSeconds.value_or(0) >= 1; }
  // The countdown bar's fill: the seconds over 10, clamped to 0..1.
  double countdownFill() const;
  QString countdownText() const;
  // "ELO: <new>" and the bracketed change, "(+0)" or "(-8)", with its colour and trend icon.
  QString eloText() const;
  QString eloChangeText() const;
  QColor eloChangeColor() const;
  std::string_view eloTrendIcon() const;
  // The buttons shown, in order.
  std::vector<GameResultButton> buttons() const;
  bool hasButton(GameResultButton button) const;
  QRectF buttonRect(GameResultButton button) const;
  QRectF cardRect() const;
  QRectF pillRect() const;

  // What a press on the button does.
  void press(GameResultButton button);
  // Copies the battle log to the clipboard, or says there is none.
  void _copyBattleLogs();
  // The text the copy writes, stamped with `generated`.
  QString battleLogText(const QString& generated) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct Layout;
  Layout layout() const;
  void place();
  void paintFull(QPainter& painter);
  void paintPill(QPainter& painter);
  std::optional<GameResultButton> buttonAt(QPointF point) const;

  GameResultBannerConfig _config;
  QPointer<SnackBar> _notices;
  ClipboardWriter _writeClipboard;
  std::optional<GameResultButton> _hovered;
};

}  // namespace zv
