#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

#include "models/card_model.h"
#include "widgets/painting/blur.h"

class QPainter;

namespace zv {

// What a card tile shows: the card at a size, with an optional extra glow, dimmed or not, on a
// background of its own or black.
struct CardTileLook {
  CardRef card;
  double width = 160;
  double height = 219;
  std::optional<QColor> glowColor{};
  double glowOpacity = 0.6;
  bool isDimmed = false;
  std::optional<QColor> backgroundColor{};
  // The smallest size, in pixels on screen, the name may take: a small tile writes it at least this
  // large, a long name then cut short rather than shrunk; 0 leaves the name at the tile's scale.
  double minNamePixels = 0;
};

// The sizes of the tile's parts in its design units (a tile 160 wide); the painter scales them
// by `scale`. Tiles below 200 high use the compact column.
struct CardTileSizes {
  double topInset;
  double costText;
  double suitText;
  double badgeGap;
  double typeText;
  double bottomSide;
  double bottomTop;
  double bottomBottom;
  double nameText;
};

struct CardTileMetrics {
  double scale = 1;  // width / 160
  bool compact = false;
  double borderWidth = 0;   // pixels
  double cornerRadius = 0;  // pixels
  CardTileSizes sizes{};
};

// The card tile of the hand, the deck builder, the activation announcement and the notices: the
// art filling the tile (or a placeholder), a top strip with the cost badge and the type, a bottom
// strip with the name, a border and a soft shadow in the karma's colour.
class CardTilePainter {
 public:
  static constexpr double kDesignWidth = 160;
  static constexpr double kCompactBelowHeight = 200;

  static CardTileMetrics metricsFor(double width, double height);
  // The pixel size the name is written in on a tile of that look, once a long name has taken a
  // smaller size to fit its two lines.
  static double namePixelSize(const CardTileLook& look);
  // Whether a tile of that look has to cut its name short.
  static bool cutsName(const CardTileLook& look);
  // Amber for white, deep purple for black, grey for neutral, blue for anything else.
  static QColor karmaColor(std::string_view karma);
  // The colour of a suit; grey for an unknown suit or none.
  static QColor suitColor(std::optional<std::string_view> suit);
  // The suit shown on the tile: the card's own, else its stats'.
  static std::optional<std::string> shownSuit(const CardModel& card);
  // The icon of the placeholder.
  static std::string_view cardTypeIcon(const CardModel& card);
  // "J", "Q" or "K" for a hero of that rank, else the cost.
  static QString costText(const CardModel& card);
  // The karma shadow, then the extra glow when one is set, in pixels around the tile.
  static std::vector<BoxShadow> shadowsFor(const CardTileLook& look);

  // Paints the tile into `tile` (its outer shadows are left to `paintShadows`).
  static void paint(QPainter& painter, const QRectF& tile, const CardTileLook& look);
  static void paintShadows(QPainter& painter, const QRectF& tile, const CardTileLook& look);
};

}  // namespace zv
