#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <string>

class QLabel;

namespace zv {

class TapArea;

// The painted parts the three LAN screens share.
namespace lan_views {

inline constexpr QRgb kLanGround = 0xFF12121A;
inline constexpr QRgb kLanBar = 0xFF1C1B24;
inline constexpr QRgb kLanPanel = 0xFF1E1D27;
inline constexpr QRgb kLanPanelBorder = 0x33FFFFFF;
inline constexpr QRgb kLanMuted = 0xFFB0AEB8;

// The title bar: the back control at the left and the title after it.
class TitleBar final : public QWidget {
  Q_OBJECT

 public:
  TitleBar(QString title, int height, QWidget* parent);

  TapArea* backButton() const { return _back; }
  const QString& title() const { return _title; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString _title;
  TapArea* _back = nullptr;
};

// A dark rounded box that holds a group of controls.
class Panel final : public QWidget {
 public:
  explicit Panel(QWidget* parent, QColor border = QColor::fromRgba(kLanPanelBorder));

  void setBorder(QColor border) {
    _border = border;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor _border;
};

// A label in the screens' look: colour, pixel size and weight.
QLabel* label(QWidget* parent, const QString& text, double pixels, QColor ink, bool bold = false);
// An icon of the icon font as a fixed-size label.
QLabel* iconLabel(QWidget* parent, const std::string& icon, int size, QColor color);
// Paints the screens' dark ground over `widget`.
void paintGround(QWidget& widget);

}  // namespace lan_views
}  // namespace zv
