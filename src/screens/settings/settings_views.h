#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "widgets/tap_area.h"

class QScrollArea;
class QVBoxLayout;

namespace zv::settings_views {

// The settings screens' shared colours: dark surfaces with a violet cast, as the rest of the app.
inline constexpr QRgb kScreenTop = 0xFF1B1530;
inline constexpr QRgb kScreenBottom = 0xFF0D0B14;
inline constexpr QRgb kBarColor = 0xFF1E1A2B;
inline constexpr QRgb kCardColor = 0xFF24202F;
inline constexpr QRgb kCardBorder = 0xFF3A3448;
inline constexpr QRgb kTitleInk = 0xFFECE6F5;
inline constexpr QRgb kSubtitleInk = 0xFFA59FB3;
inline constexpr QRgb kAccent = 0xFFB39DDB;  // deep purple 200
inline constexpr QRgb kTeal = 0xFF26A69A;

// The screens' text face at a pixel size.
QFont settingsFont(double pixelSize, QFont::Weight weight = QFont::Normal, bool italic = false);

// Lets the screen's gradient show through a scrolling list (frame, viewport and content alike) and
// gives it slim dark scroll bars. Call after the content is set.
void makeScrollAreaSeeThrough(QScrollArea& area);

// A painted part that answers a press and release inside it as a tap, unless it is inert.
class TapPart : public TapArea {
  Q_OBJECT

 public:
  explicit TapPart(QWidget* parent = nullptr);

  // An inert part shows dimmed and leaves its presses to the part below.
  void setInert(bool inert);
  bool isInert() const { return !isTappable(); }
};

// The bar at the top of a settings screen: a back arrow, the title, and icon buttons at the right.
class TopBar final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 60;

  explicit TopBar(QString title, QWidget* parent = nullptr);

  // Adds an icon button at the right end, after those added before it.
  TapPart* addIconAction(std::string_view icon, const QString& tooltip);
  // Shows or hides an action of this bar; the actions shown close up at the right end.
  void setActionShown(TapPart* action, bool shown);
  const QString& title() const { return _title; }
  TapPart* backButton() const { return _back; }

  QSize sizeHint() const override { return {480, kHeight}; }
  QSize minimumSizeHint() const override { return {0, kHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeButtons();

  QString _title;
  TapPart* _back;
  std::vector<TapPart*> _actions;
};

// A round icon button, with a tooltip.
class IconButton final : public TapPart {
 public:
  static constexpr int kSize = 40;

  IconButton(std::string_view icon, const QString& tooltip, QColor color, QWidget* parent = nullptr);
  const std::string& icon() const { return _icon; }

  QSize sizeHint() const override { return {kSize, kSize}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string _icon;
  QColor _color;
};

// A section's header: an icon and a title in the section's tint.
class SectionHeader final : public QWidget {
 public:
  SectionHeader(std::string_view icon, QString title, QColor tint, QWidget* parent = nullptr);
  const QString& title() const { return _title; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string _icon;
  QString _title;
  QColor _tint;
};

// The rounded, slightly lighter box that holds a section's rows in a column.
class SectionCard final : public QWidget {
 public:
  explicit SectionCard(QWidget* parent = nullptr, int padding = 0, int spacing = 0);
  QVBoxLayout* rows() const { return _rows; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVBoxLayout* _rows;
};

// An on/off switch. A tap asks for the other state; the owner decides and shows it.
class ToggleSwitch final : public TapPart {
  Q_OBJECT

 public:
  static constexpr int kWidth = 46;
  static constexpr int kHeight = 26;

  explicit ToggleSwitch(QColor onColor = QColor::fromRgba(kAccent), QWidget* parent = nullptr);

  void setOn(bool on);
  bool isOn() const { return _on; }

  QSize sizeHint() const override { return {kWidth, kHeight}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 Q_SIGNALS:
  // The state the player asked for.
  void changed(bool wanted);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor _onColor;
  bool _on = false;
};

// A horizontal slider between a minimum and a maximum, continuous or in equal steps, drawn in one
// colour (the inactive part of the track at 30 %). Dragging reports every new value at once.
class ValueSlider final : public QWidget {
  Q_OBJECT

 public:
  // `divisions` of 0: continuous.
  ValueSlider(double minimum, double maximum, int divisions, QColor color, int trackThickness = 4,
              QWidget* parent = nullptr);

  // Shows a value; reports nothing.
  void setValue(double value);
  double value() const { return _value; }
  double minimum() const { return _minimum; }
  double maximum() const { return _maximum; }
  int divisions() const { return _divisions; }
  QColor color() const { return _color; }
  int trackThickness() const { return _thickness; }
  // The player drags the thumb to `value`: held to the range and the steps, shown, and reported
  // when it differs from the value shown.
  void dragTo(double value);

  QSize sizeHint() const override { return {240, 32}; }
  QSize minimumSizeHint() const override { return {80, 32}; }

 Q_SIGNALS:
  void moved(double value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  double snapped(double value) const;
  double valueAt(double x) const;
  double trackLeft() const;
  double trackRight() const;

  double _minimum;
  double _maximum;
  int _divisions;
  QColor _color;
  int _thickness;
  double _value;
};

// One row of a settings list: an icon, a title and a subtitle (or a control under the title), and
// at its end a control, a text or a chevron. Inert rows are drawn as disabled entries.
class SettingsTile final : public TapPart {
 public:
  SettingsTile(std::string_view icon, QString title, QString subtitle, QWidget* parent = nullptr);

  void setIcon(std::string_view icon);
  void setTitle(const QString& title);
  void setSubtitle(const QString& subtitle);
  void setIconColor(QColor color) { _iconColor = color; }
  // A control at the end of the row; the tile keeps it vertically centred.
  void setTrailing(QWidget* control);
  // A text at the end of the row (before any control).
  void setTrailingText(const QString& text);
  void setChevron(bool chevron);
  // A control in place of the subtitle line (a slider).
  void setBody(QWidget* body);

  const std::string& icon() const { return _icon; }
  const QString& title() const { return _title; }
  const QString& subtitle() const { return _subtitle; }
  const QString& trailingText() const { return _trailingText; }
  QWidget* trailing() const { return _trailing; }
  bool hasChevron() const { return _chevron; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeControls();
  int textLeft() const;
  int endReserve() const;
  int trailingTextWidth() const;

  std::string _icon;
  QString _title;
  QString _subtitle;
  QString _trailingText;
  QColor _iconColor = QColor::fromRgba(kAccent);
  QWidget* _trailing = nullptr;
  QWidget* _body = nullptr;
  bool _chevron = false;
};

// A thin line between two rows of a card.
class RowDivider final : public QWidget {
 public:
  explicit RowDivider(int inset, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int _inset;
};

// A choice chip: a rounded label, white and bold on blue when chosen, light grey on dark grey
// otherwise.
class ChoiceChip final : public TapPart {
 public:
  explicit ChoiceChip(QString label, QWidget* parent = nullptr);

  void setSelected(bool selected);
  bool isSelected() const { return _selected; }
  const QString& label() const { return _label; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _label;
  bool _selected = false;
};

}  // namespace zv::settings_views
