#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/async/subscription.h"

class QLabel;
class QVBoxLayout;

namespace zv {

class FrameTicker;
class HostPanelButton;
class UnifiedGameController;

// The views every match host shows around its match: the bar with the screen's title, the loading
// view and the error or end view, and the keeper that holds a controller for its match view.

// The match hosts' dark page colour.
inline constexpr QRgb kMatchHostBackground = 0xFF121212;

// The colour emoji face with the hosts' face behind it for every other character: for texts that
// carry a symbol ("☀️ SUN").
QFont hostFontWithSymbols(double pixelSize, QFont::Weight weight = QFont::Normal);

// A centred, wrapping label in one face and colour.
QLabel* hostLabel(QWidget* parent, const QFont& font, QColor ink);

// The bar over a host's loading, error and end views: the title on the bar's grey, or on a tint
// that says how things stand (a scenario's green, red or teal).
class HostTopBar final : public QWidget {
 public:
  static constexpr int kHeight = 56;
  static constexpr int kBackSize = 48;

  explicit HostTopBar(QWidget* parent = nullptr);

  void setTitle(QString title);
  const QString& title() const { return _title; }
  // None: the bar's own grey.
  void setTint(std::optional<QColor> tint);
  const std::optional<QColor>& tint() const { return _tint; }
  // A back arrow at the bar's left end, the title after it; made on the first call.
  HostPanelButton* addBackButton();
  // Null unless a back arrow was added.
  HostPanelButton* backButton() const { return _back; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _title;
  std::optional<QColor> _tint;
  HostPanelButton* _back = nullptr;
};

// What every host screen starts from: its object name, the hosts' dark page behind everything and
// a column without margins whose first row is the top bar; the screen adds its pages below.
struct HostScreenColumn {
  QVBoxLayout* layout = nullptr;
  HostTopBar* topBar = nullptr;
};
HostScreenColumn setUpHostScreen(QWidget& screen, const QString& objectName);

// A ring turning once a second on the frame ticker while it shows.
class HostSpinner final : public QWidget {
 public:
  static constexpr int kSize = 48;

  HostSpinner(FrameTicker& frames, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  FrameTicker& _frames;
  Subscription _frame;
  double _angle = 0;
};

// The loading view: the spinner over a status line.
class HostLoadingView final : public QWidget {
 public:
  HostLoadingView(FrameTicker& frames, QWidget* parent = nullptr);

  void setStatus(const QString& status);
  QString status() const;
  QLabel* statusLabel() const { return _status; }

 private:
  QLabel* _status = nullptr;
};

// The error and end views: a large icon (a material icon or a symbol), a line of text, an optional
// detail line, a filled button with an icon and a text button under it.
class HostMessageView final : public QWidget {
 public:
  struct Buttons {
    QString primary;
    std::string primaryIcon;
    QColor primaryColor;
    QString secondary;
  };

  explicit HostMessageView(Buttons buttons, QWidget* parent = nullptr);

  void setIcon(std::string_view icon, QColor color);
  // A symbol in the emoji face in place of the icon.
  void setSymbol(const QString& symbol);
  void setText(const QString& text, QColor color, double pixelSize = 16, bool bold = false);
  // Empty hides the line.
  void setDetail(const QString& detail);

  QString text() const;
  QString detail() const;
  QString symbol() const;
  QLabel* textLabel() const { return _text; }
  HostPanelButton* primaryButton() const { return _primary; }
  HostPanelButton* secondaryButton() const { return _secondary; }

 private:
  QLabel* _icon = nullptr;
  QLabel* _text = nullptr;
  QLabel* _detail = nullptr;
  HostPanelButton* _primary = nullptr;
  HostPanelButton* _secondary = nullptr;
  QString _symbol;
};

// Keeps a controller alive until the match view over it has gone, however late the view is
// deleted after its screen let go of it.
class ControllerKeeper final : public QObject {
 public:
  ControllerKeeper(std::shared_ptr<UnifiedGameController> controller, QObject* parent);

 private:
  std::shared_ptr<UnifiedGameController> _controller;
};

}  // namespace zv
