#pragma once

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "game/core/systems/game_start_system.h"
#include "screens/match/widgets/overlay_timeline.h"

namespace zv {

class FrameTicker;

// The colours and icon of a draw banner, chosen by the notification's effect id.
struct _DrawNotificationTheme {
  QColor accent;
  QColor middle;
  QColor deep;
  std::string_view icon;
};

// The banner's three times after clamping, in milliseconds, and the whole-per-cent weights of its
// fade in, hold and fade out.
struct DrawNotificationTiming {
  std::int64_t fadeInMs = 0;
  std::int64_t holdMs = 0;
  std::int64_t fadeOutMs = 0;
  int fadeInWeight = 0;
  int holdWeight = 0;
  int fadeOutWeight = 0;

  std::int64_t totalMs() const { return fadeInMs + holdMs + fadeOutMs; }
  static DrawNotificationTiming of(const NotificationPopupConfig& config);
};

// The banner over the board that tells the players extra cards were drawn by an effect (who drew
// and how many), also used for the controller's other special card notices. It fades in, holds and
// fades out, then calls back. It takes no input: the board under it stays playable.
class CardDrawNotificationOverlay final : public QWidget {
 public:
  static constexpr double kMinCentreX = 238;
  static constexpr double kRightReach = 230;
  static constexpr double kEdgeMargin = 8;
  static constexpr double kBottomReach = 80;
  static constexpr double kMaxColumnWidth = 380;

  using CellToBoard = std::function<QPointF(const Position&)>;

  // Lies over the whole of `parent`, the board. `onComplete` is called once: at the end, or when the
  // banner goes first.
  CardDrawNotificationOverlay(FrameTicker& frames, DrawVfxInfo info, QString playerName,
                              std::function<void()> onComplete, CellToBoard cellToBoard, double cellSize,
                              QWidget* parent = nullptr);
  CardDrawNotificationOverlay(const CardDrawNotificationOverlay&) = delete;  // its timeline points at it
  CardDrawNotificationOverlay& operator=(const CardDrawNotificationOverlay&) = delete;
  ~CardDrawNotificationOverlay() override;

  // "draw_<effect id>_<source card name>": the board keeps one banner per key.
  static QString identityKey(const DrawVfxInfo& info);
  static _DrawNotificationTheme _getTheme(std::string_view effectId);
  // "1 card", else "<n> cards".
  static QString countText(int count);

  const DrawVfxInfo& info() const { return _info; }
  const NotificationPopupConfig& config() const { return _cfg; }
  const DrawNotificationTiming& timing() const { return _timing; }
  const _DrawNotificationTheme& theme() const { return _theme; }
  QString title() const;
  QString message() const;
  QString badgeText() const;

  std::int64_t durationMs() const { return _timeline.durationMs(); }
  bool isCompleted() const { return _timeline.isCompleted(); }
  void _completeNotification() { _timeline.complete(); }
  double opacity() const;
  double scale() const;

  // Where the banner's top edge and horizontal middle lie, clamped into the board.
  QPointF anchorPoint() const;
  // The banner at full size.
  QRectF bannerRect() const;
  // Where the banner draws at its largest, its shadows included: all a frame repaints.
  QRect paintedBounds() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Layout;
  Layout layout() const;
  DrawVfxInfo _info;
  QString _playerName;
  NotificationPopupConfig _cfg;
  DrawNotificationTiming _timing;
  _DrawNotificationTheme _theme;
  CellToBoard _cellToBoard;
  double _cellSize;
  // Before the timeline, whose frames read it.
  PanelFrame _frame;
  OverlayTimeline _timeline;
};

// The board's layer of the draw banner: one banner per notification. A notification is known by
// its key "draw_<effect id>_<source card name>" and by the number the controller gave it when it
// became active, so the very same notice shown twice in a row gets a fresh banner the second time
// instead of the finished one. Seeing no notification removes the banner.
class CardDrawNotificationSlot {
 public:
  struct Shown {
    DrawVfxInfo info;
    // Counts the notifications the controller has made active; a new one gets a new number.
    std::uint64_t serial = 0;
    QString playerName;
  };

  CardDrawNotificationSlot(FrameTicker& frames, QWidget* board);
  CardDrawNotificationSlot(const CardDrawNotificationSlot&) = delete;  // it owns the banner on the board
  CardDrawNotificationSlot& operator=(const CardDrawNotificationSlot&) = delete;
  ~CardDrawNotificationSlot();

  // The board's rebuild: keeps the running banner for the same notification, else replaces it.
  void show(const std::optional<Shown>& active, const std::function<void()>& onComplete,
            const CardDrawNotificationOverlay::CellToBoard& cellToBoard, double cellSize);
  CardDrawNotificationOverlay* banner() const { return _banner.data(); }

 private:
  void remove();

  FrameTicker& _frames;
  QWidget* _board;
  QPointer<CardDrawNotificationOverlay> _banner;
  QString _key;
  std::uint64_t _serial = 0;
};

}  // namespace zv
