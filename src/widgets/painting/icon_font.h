#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointF>
#include <QString>

#include <optional>
#include <span>
#include <string_view>

class QPainter;

namespace zv {

class AssetBundle;

// One named glyph of the icon font.
struct IconName {
  std::string_view name;
  char32_t codepoint;
};

// The Material icon font the screens draw their icons with, addressed by the icon names the game's
// views use ("person", "auto_fix_high", "shield" ...). The font comes from the assets and is loaded
// into the application once, on first use.
class IconFont {
 public:
  static constexpr std::string_view kAssetPath = "assets/fonts/MaterialIcons-Regular.ttf";

  // Loads from the process-wide asset bundle the first time; needs the GUI application. App-only:
  // the screens' icons.
  static IconFont& instance();

  // Every known name, sorted.
  static std::span<const IconName> names();
  static std::optional<char32_t> codepoint(std::string_view name);
  // The glyph's text, empty for a name the table does not know.
  static QString glyph(std::string_view name);

  bool isLoaded() const { return !_family.isEmpty(); }
  const QString& family() const { return _family; }
  QFont font(double pixelSize) const;

  // Draws the named icon `size` pixels high, centred on `centre`. An unknown name or a missing font
  // draws nothing (never a placeholder box) and answers false.
  bool paint(QPainter& painter, std::string_view name, QPointF centre, double size, const QColor& color) const;
  // The icon on a transparent square of `size` logical pixels, for buttons and labels; null when it
  // cannot be drawn.
  QPixmap pixmap(std::string_view name, int size, const QColor& color, double devicePixelRatio = 1.0) const;

  // Loads the font from `assets`; the app uses `instance()`. Answers an unloaded font on failure,
  // after logging why.
  static IconFont loadFrom(const AssetBundle& assets);

 private:
  IconFont() = default;
  QString _family;
};

}  // namespace zv
