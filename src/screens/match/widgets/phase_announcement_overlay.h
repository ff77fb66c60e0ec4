#pragma once

#include <QColor>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "game/core/models/game_enums.h"
#include "game/core/models/game_phase.h"
#include "screens/match/widgets/overlay_timeline.h"
#include "widgets/painting/blur.h"

namespace zv {

class AnimationConfig;
class FrameTicker;

// How one phase is announced: its title and icon, its colours, and for a main phase with a player
// the sun or moon row.
struct _PhaseDisplayInfo {
  QString title;
  std::string_view icon;
  QColor primaryColor;
  QColor secondaryColor;
  QColor accentColor;
  std::optional<QString> subtitle;
  std::optional<std::string_view> cycleIcon;
  std::optional<bool> isSunPhase;
  std::optional<QString> playerLabel;
};

// What the host announces: the phase, and for a main phase the player whose turn begins with the
// side and the half of the cycle.
struct PhaseAnnouncement {
  GamePhase phase = GamePhase::mainPhase;
  std::optional<QString> playerName;
  std::optional<Player> announcedPlayer;
  std::optional<bool> isSunPhase;
};

// The short banner that names a phase as the match enters it: a coloured panel with a large icon, a
// title and a subtitle that pops in, holds and fades out in the middle of the screen. It lies over
// the whole screen and lets every click and hover through. Its length follows the animation speed.
class PhaseAnnouncementOverlay final : public QWidget {
 public:
  static constexpr double kCornerRadius = 16;

  // Starts at once; the length is the speed setting's phase announcement duration as it is now.
  // `onComplete` is called once: at the end, or when the overlay goes first.
  PhaseAnnouncementOverlay(FrameTicker& frames, const AnimationConfig& speed, PhaseAnnouncement announcement,
                           std::function<void()> onComplete, QWidget* parent = nullptr);
  PhaseAnnouncementOverlay(const PhaseAnnouncementOverlay&) = delete;  // its timeline points at it
  PhaseAnnouncementOverlay& operator=(const PhaseAnnouncementOverlay&) = delete;
  ~PhaseAnnouncementOverlay() override;

  static _PhaseDisplayInfo _getPhaseInfo(const PhaseAnnouncement& announcement);

  const PhaseAnnouncement& announcement() const { return _announcement; }
  const _PhaseDisplayInfo& displayInfo() const { return _info; }
  // The two text lines: the title over the subtitle, swapped when a player's turn is announced.
  QString largeLine() const;
  std::optional<QString> smallLine() const;
  bool showsCycleRow() const { return _info.cycleIcon.has_value() && _info.playerLabel.has_value(); }
  QColor cycleIconColor() const;
  QColor cycleLabelColor() const;

  std::int64_t durationMs() const { return _timeline.durationMs(); }
  double progress() const { return _timeline.progress(); }
  // The panel's opacity and size now.
  double opacity() const;
  double scale() const;
  bool isCompleted() const { return _timeline.isCompleted(); }
  void _completeAnnouncement() { _timeline.complete(); }

  // The panel at full size, centred in the overlay.
  QRectF panelRect() const;
  // Where the panel draws at its largest, its shadow included: all a frame repaints.
  QRect paintedBounds() const;
  // The glow about the panel, in the phase's colour.
  BoxShadow panelShadow() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PhaseAnnouncement _announcement;
  _PhaseDisplayInfo _info;
  // Before the timeline, whose frames read it.
  PanelFrame _frame;
  OverlayTimeline _timeline;
};

}  // namespace zv
