#pragma once

#include <QColor>
#include <QRectF>

#include <QString>
#include <QWidget>
#include <array>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "game/card_activation.h"
#include "screens/match/widgets/overlay_timeline.h"
#include "widgets/painting/blur.h"

namespace zv {

class BeneathPicture;
class FrameTicker;

// The panel that tells both players which card is being played and how ("SUMMONING", "CASTING",
// "TRAP!" ...), with the player's name, the card and, for a summon whose cell the viewer may see, the
// target cell. It dims the whole screen and takes every click, so the board cannot be touched while it
// shows. The host decides how long it stays; the panel runs its own timeline of the given length.
class CardActivationAnnouncement final : public QWidget {
 public:
  static constexpr double kMaxPanelWidth = 350;
  static constexpr double kPanelInset = 20;
  static constexpr double kCornerRadius = 20;
  static constexpr double kCardWidth = 163;
  static constexpr double kCardHeight = 219;

  // `displayInfo` is what the viewer may see of the activation. `onComplete` is called once: at the
  // end of the timeline, or when the panel goes first.
  CardActivationAnnouncement(FrameTicker& frames, CardActivationDisplayInfo displayInfo, QString playerName,
                             std::int64_t durationMs, std::function<void()> onComplete, QWidget* parent = nullptr);
  CardActivationAnnouncement(const CardActivationAnnouncement&) = delete;  // its timeline points at it
  CardActivationAnnouncement& operator=(const CardActivationAnnouncement&) = delete;
  ~CardActivationAnnouncement() override;

  static QString _getTypeLabel(CardActivationType type);
  static std::string_view _getTypeIcon(CardActivationType type);
  static QColor _getTypeColor(CardActivationType type);
  // The glow about the panel, in the type's colour.
  static BoxShadow panelShadow(CardActivationType type);

  const CardActivationDisplayInfo& displayInfo() const { return _displayInfo; }
  const QString& playerName() const { return _playerName; }
  // "Row <row>, Col <col>" for a summon whose target the viewer may see; unset otherwise.
  std::optional<QString> targetChipText() const;

  std::int64_t durationMs() const { return _timeline.durationMs(); }
  bool isCompleted() const { return _timeline.isCompleted(); }
  void _callOnComplete() { _timeline.complete(); }
  // The panel's size, opacity and how far it lies below (positive) or above its resting place now.
  double scale() const;
  double opacity() const;
  double slideOffset() const;
  double backdropOpacity() const { return 0.54 * opacity(); }

  // The panel at full size in its resting place.
  QRectF panelRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // Repaints when the backdrop, the panel's size or its place has changed since the last frame;
  // while the announcement holds, nothing.
  void repaintFrame();

  // What the backdrop darkens: a frame of the fade repaints the announcement alone over it.
  BeneathPicture* _beneath;
  CardActivationDisplayInfo _displayInfo;
  QString _playerName;
  OverlayTimeline _timeline;
  std::array<double, 3> _lastFrame{-1, -1, -1};
};

}  // namespace zv
