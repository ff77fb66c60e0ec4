#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/ai/ai_personality.h"
#include "widgets/painting/blur.h"

class QPainter;

namespace zv {

// What a player panel's portrait frame shows. Every inner size is a fraction of `height`.
struct PlayerPortraitFrameLook {
  // The computer opponent of this side; none for a human.
  AIPersonalityRef personality;
  // Shown when there is no personality.
  std::string playerName;
  // Red for the local player's opponent, blue otherwise.
  bool isOpponent = false;
  double height = 120.0;
  // Width divided by height.
  double aspectRatio = 4.0 / 3.0;
  bool showName = true;
  bool isCurrentTurn = false;
  // The top-left badge ("P1", "P2").
  std::string label;

  friend bool operator==(const PlayerPortraitFrameLook&, const PlayerPortraitFrameLook&) = default;
};

struct PortraitFrameColors {
  QColor primary;
  QColor accent;
  QColor labelBadge;
};

// The frame's chrome: the black box, the wash of the primary colour, the shade under the name, the
// name and title, the "TURN" badge and the side label, and the border that shows whose turn it is.
class PlayerPortraitFramePainter {
 public:
  static constexpr QRgb kBluePrimary = 0xFF42A5F5;
  static constexpr QRgb kBlueAccent = 0xFF90CAF9;
  static constexpr QRgb kBlueLabel = 0xFF1565C0;
  static constexpr QRgb kRedPrimary = 0xFFEF5350;
  static constexpr QRgb kRedAccent = 0xFFEF9A9A;
  static constexpr QRgb kRedLabel = 0xFFC62828;
  static constexpr QRgb kTurnBadge = 0xFF4CAF50;

  static constexpr double kCornerRadius = 8.0;
  static constexpr double kInnerCornerRadius = 6.0;
  static constexpr double kEdgeGap = 6.0;
  static constexpr double kLabelCornerRadius = 4.0;
  static constexpr double kTurnCornerRadius = 8.0;
  // Fractions of the height.
  static constexpr double kPlaceholderIcon = 0.35;
  static constexpr double kPortraitSize = 0.8;
  static constexpr double kShadeHeight = 0.35;
  static constexpr double kNameSize = 0.12;
  static constexpr double kTitleSize = 0.09;
  static constexpr double kTurnIconSize = 0.1;
  static constexpr double kTurnTextSize = 0.08;
  static constexpr double kLabelTextSize = 0.1;

  // A colour text as the frame reads it; none for an empty or unreadable text.
  static std::optional<QColor> _parseColor(std::string_view text);
  // The theme's colours, the primary and accent tinted by a computer opponent's own.
  static PortraitFrameColors colorsFor(const PlayerPortraitFrameLook& look);

  static QSizeF frameSize(const PlayerPortraitFrameLook& look);
  static double borderWidth(const PlayerPortraitFrameLook& look) { return look.isCurrentTurn ? 3.0 : 2.0; }
  static QColor borderColor(const PlayerPortraitFrameLook& look, const PortraitFrameColors& colors);
  // A drop shadow, or while the side acts a glow of the accent.
  static std::vector<BoxShadow> shadowsFor(const PlayerPortraitFrameLook& look, const PortraitFrameColors& colors);
  // Inside the border, where the picture and every layer above it lie.
  static QRectF innerRect(const PlayerPortraitFrameLook& look);

  static QString nameOf(const PlayerPortraitFrameLook& look);
  // The pixel size the name is written in, and the smallest of every text the frame writes (name,
  // title, "TURN" and the side label).
  static int namePixelSize(const PlayerPortraitFrameLook& look);
  static int smallestTextPixelSize(const PlayerPortraitFrameLook& look);
  // Empty without a personality or a title.
  static QString titleOf(const PlayerPortraitFrameLook& look);

  static QRectF turnBadgeRect(const PlayerPortraitFrameLook& look);
  static QRectF labelBadgeRect(const PlayerPortraitFrameLook& look);

  // The black box and the wash, beneath the picture.
  static void paintBackground(QPainter& painter, const PlayerPortraitFrameLook& look,
                              const PortraitFrameColors& colors);
  // A human without an avatar: a faint person in the primary colour.
  static void paintHumanPlaceholder(QPainter& painter, const PlayerPortraitFrameLook& look,
                                    const PortraitFrameColors& colors);
  // Everything over the picture: shade, name and title, badges and the border.
  static void paintOverlay(QPainter& painter, const PlayerPortraitFrameLook& look, const PortraitFrameColors& colors);
};

}  // namespace zv
