#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <string_view>

#include "widgets/tap_area.h"

class QPainter;

namespace zv::deck_panel {

// The deck panel's surfaces and inks: dark boxes on a darker ground, as the rest of the builder.
inline constexpr QRgb kPanelGround = 0xFF17161C;
inline constexpr QRgb kHeaderGround = 0xFF1F1E26;
inline constexpr QRgb kBoxGround = 0xFF222129;
inline constexpr QRgb kBoxBorder = 0xFF3A3944;
inline constexpr QRgb kFieldGround = 0xFF2C2B34;
inline constexpr QRgb kInk = 0xFFF1EFF5;
inline constexpr QRgb kSubtleInk = 0xFFA8A5B2;
inline constexpr QRgb kFaintInk = 0xFF76737F;

inline constexpr double kBoxRadius = 10;
inline constexpr int kBoxPadding = 12;

// The panel's text face.
QFont panelFont(double pixelSize, QFont::Weight weight = QFont::Normal, bool italic = false);

// The dot, swatch and segment colour of a karma in the deck builder's views: "white" amber,
// "black" purple, "neutral" grey, any other blue.
QColor karmaColor(std::string_view karma);

// A suit as the champion and castle entries show it; the stored lower-case words only.
struct SuitLook {
  QString symbol;
  QString word;
  QColor color;
};
// "diamonds" ♦ Diamonds cyan, "clubs" ♣ Clubs green, "spades" ♠ Spades deep purple 300, "hearts"
// ♥ Hearts red; any other word or none "?" "Unknown" grey.
SuitLook suitLook(const std::optional<std::string>& suit);
// "king" King, "queen" Queen, "jack" Jack; any other or none "?".
QString rankWord(const std::optional<std::string>& rank);

// A rounded box of the panel: its ground, a border and a corner radius.
void paintPanelBox(QPainter& painter, const QRectF& box, QColor ground, QColor border, double borderWidth = 1,
                   double radius = kBoxRadius);

// The style sheet of the panel's scroll areas: no ground of their own under the content named, and a thin dark
// scroll bar without arrows.
QString scrollAreaStyle(const QString& contentName);

// A small chip: the label in the colour on a wash of it, with a thin border of it.
struct Chip {
  QString label;
  QColor color;
  double washAlpha = 0.15;
  double borderAlpha = 0.40;
};
QSizeF chipSize(const Chip& chip);
void paintChip(QPainter& painter, QPointF topLeft, const Chip& chip);

// A small round icon button of the panel: an icon in its colour, on a disc when asked, a tooltip
// when given. A tap emits `tapped` and never reaches the row beneath.
class PanelIconButton final : public TapArea {
  Q_OBJECT

 public:
  PanelIconButton(std::string_view icon, QColor color, const QString& tooltip, int size, QWidget* parent);

  const std::string& icon() const { return _icon; }
  QColor color() const { return _color; }
  std::optional<QColor> disc() const { return _disc; }
  void setLook(QColor color, std::optional<QColor> disc);

  QSize sizeHint() const override { return {_size, _size}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::string _icon;
  QColor _color;
  std::optional<QColor> _disc;
  int _size;
  bool _hovered = false;
};

// A small labelled button of the panel ("Clear All", "View"): an icon and a label in the colour on
// a wash of it.
class PanelTextButton final : public TapArea {
  Q_OBJECT

 public:
  PanelTextButton(std::string_view icon, QString label, QColor color, double textPx, QWidget* parent);

  const QString& label() const { return _label; }
  QColor color() const { return _color; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::string _icon;
  QString _label;
  QColor _color;
  double _textPx;
  bool _hovered = false;
};

}  // namespace zv::deck_panel
