#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <string>
#include <string_view>

#include "widgets/tap_area.h"

// The world map's own controls over the world view: small rounded buttons with an icon and a text
// (or an icon alone) and the hint along the bottom, drawn light on translucent black so that they
// read over a bright sky and a dark night alike.
namespace zv::world {

class WorldHudButton final : public TapArea {
 public:
  static constexpr int kHeight = 36;
  static constexpr int kTextPixelSize = 14;
  static constexpr int kIconSize = 20;
  // The fill of a button that is off: black at 55 %.
  static constexpr QRgb kOffFill = 0x8C000000;

  // An empty `text` makes a round button showing only the icon.
  WorldHudButton(std::string iconName, QString text, QWidget* parent = nullptr);

  void setText(const QString& text);
  const QString& text() const { return _text; }
  void setFill(const QColor& fill);
  const QColor& fill() const { return _fill; }
  const std::string& iconName() const { return _iconName; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string _iconName;
  QString _text;
  QColor _fill = QColor::fromRgba(kOffFill);
};

// The one line of help along the bottom of the world: small light text in a rounded translucent
// black label, sized to its text. It lets taps through to the world below.
class WorldHint final : public QWidget {
 public:
  static constexpr int kTextPixelSize = 13;

  explicit WorldHint(QWidget* parent = nullptr);

  void setText(const QString& text);
  const QString& text() const { return _text; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
};

// The font of the world's controls, `pixelSize` pixels high.
QFont worldHudFont(int pixelSize, int weight = QFont::Normal);

}  // namespace zv::world
