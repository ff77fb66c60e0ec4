#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

#include "widgets/tap_area.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace zv {

// The colours the online screens share: a near-black ground under a dark bar, deep purple for
// what can be pressed.
namespace online_look {
inline constexpr QRgb kGround = 0xFF121212;
inline constexpr QRgb kBar = 0xFF1E1E1E;
inline constexpr QRgb kCard = 0xFF242230;
inline constexpr QRgb kAccent = 0xFF7E57C2;
inline constexpr QRgb kAccentLight = 0xFFB39DDB;
inline constexpr QRgb kMuted = 0xFFB0B0B0;
inline constexpr int kBarHeight = 56;
}  // namespace online_look

// A round icon button of the online screens' bars: an icon in white, lighter under the pointer.
class OnlineIconButton final : public TapArea {
 public:
  static constexpr int kSize = 40;

  OnlineIconButton(std::string icon, QWidget* parent);
  const std::string& icon() const { return _icon; }
  void setIcon(std::string icon) {
    _icon = std::move(icon);
    update();
  }
  void setButtonEnabled(bool enabled);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::string _icon;
  bool _hovered = false;
};

// The bar over an online screen: a back button, the title and, on the right, the screen's own
// icon buttons.
class OnlineTitleBar final : public QWidget {
 public:
  explicit OnlineTitleBar(QWidget* parent);

  OnlineIconButton* backButton() const { return _back; }
  // Adds a button at the right end (the first added is rightmost).
  OnlineIconButton* addAction(std::string icon, const QString& tooltip, const QString& objectName);
  void setTitle(const QString& title);
  const QString& title() const { return _title; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeButtons();

  OnlineIconButton* _back = nullptr;
  std::vector<OnlineIconButton*> _actions;
  QString _title;
};

// A painted icon of the icon font, centred in its box.
class OnlineIcon final : public QWidget {
 public:
  OnlineIcon(std::string icon, int size, QColor color, QWidget* parent);
  void setColor(QColor color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string _icon;
  int _size;
  QColor _color;
};

// The online screens' dark palette on `screen`, whatever the window's.
void applyOnlineGround(QWidget* screen);

// What every online screen starts from: its object name, the online ground and a column without
// margins whose first row is the title bar (with `title`, which may be empty); the screen wires the
// bar's back button and adds its own rows below.
struct OnlineScreenColumn {
  QVBoxLayout* column = nullptr;
  OnlineTitleBar* titleBar = nullptr;
};
OnlineScreenColumn setUpOnlineScreen(QWidget& screen, const QString& objectName, const QString& title = {});

// A scroll area of the online screens on their dark ground, whatever the window's palette.
QScrollArea* onlineScrollArea(QWidget* parent, const QString& objectName);

// A label of the online screens in the given pixel size, weight and ink.
QLabel* onlineLabel(const QString& text, int pixelSize, QColor ink, QWidget* parent, bool bold = false,
                    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

class HostPanelButton;

// A waiting screen's "Cancel" (outlined) and "Retry" (filled) under its status, one above the other,
// each 200 × 46 and centred; their object names start with `objectPrefix`.
struct OnlineCancelRetry {
  HostPanelButton* cancel = nullptr;
  HostPanelButton* retry = nullptr;
};
OnlineCancelRetry addOnlineCancelRetry(QVBoxLayout* rows, QWidget* body, const QString& objectPrefix);

class FrameTicker;
class OnlinePulseIcon;

// A waiting screen's body under its title bar: rows in 24 px margins that start with a stretch and
// the pulsing icon `iconPx` across, then a 24 px gap; the screen adds its status rows, then a
// stretch, and puts `body` into its column.
struct OnlineWaitingBody {
  QWidget* body = nullptr;
  QVBoxLayout* rows = nullptr;
  OnlinePulseIcon* icon = nullptr;
};
OnlineWaitingBody addOnlineWaitingBody(QWidget& screen, FrameTicker& frames, int iconPx);

}  // namespace zv
