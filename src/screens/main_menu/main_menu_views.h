#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>

#include "menus/main_menu_items.h"
#include "widgets/tap_area.h"

namespace zv::main_menu {

// The Material shades a menu accent is drawn in.
QColor accentColor(MenuAccent accent);

// A painted part of the menu that fades as a whole and reports a press released over it.
class MenuPart : public TapArea {
  Q_OBJECT

 public:
  explicit MenuPart(QWidget* parent = nullptr);

  void setOpacity(double opacity);
  double opacity() const { return _opacity; }
  // Pulse of the ambient driver, 0..1, for the parts that breathe with it. It is only held: the
  // screen repaints the breathing parts at the pace the pulse visibly changes.
  void setPulse(double pulse);
  // Whether the part is drawn with the pulse now, and where.
  virtual bool showsPulse() const { return false; }
  virtual QRect pulseArea() const { return rect(); }
  void setScale(double scale);
  double scale() const { return _scale; }
  void setEnabledForTaps(bool enabled) { setTappable(enabled); }

 protected:
  double _opacity = 1.0;
  double _pulse = 0.0;
  double _scale = 1.0;
};

// The emblem (a star in a glowing circle), the title in capitals and, in demo builds, the badge.
class MenuHeader final : public MenuPart {
 public:
  MenuHeader(QString title, QString badge, QWidget* parent = nullptr);

  void setEntry(double emblemFade, double emblemScale, double titleFade, double titleSlide);
  double preferredHeight() const;
  bool showsPulse() const override { return true; }
  // The emblem and its glow; the title and the badge do not breathe.
  QRect pulseArea() const override;
  const QString& titleText() const { return _title; }
  const QString& badgeText() const { return _badge; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointF emblemCentre(double emblem) const;

  QString _title;
  QString _badge;
  double _emblemFade = 1.0;
  double _emblemScale = 1.0;
  double _titleFade = 1.0;
  double _titleSlide = 0.0;
};

// A full-width menu button: icon, bold title, the subtitle while the layout shows subtitles, and
// a forward arrow, in its accent.
class MenuButtonView final : public MenuPart {
 public:
  MenuButtonView(QString title, QString subtitle, std::string_view icon, QColor accent, QWidget* parent = nullptr);

  void setShowSubtitle(bool show);
  bool showsSubtitle() const { return _showSubtitle; }
  double preferredHeight() const;
  const QString& titleText() const { return _title; }
  const QString& subtitleText() const { return _subtitle; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString _title;
  QString _subtitle;
  std::string _icon;
  QColor _accent;
  bool _showSubtitle = true;
  bool _hover = false;
};

// A small developer button: its icon over its label.
class SmallButtonView final : public MenuPart {
 public:
  SmallButtonView(QString label, std::string_view icon, QWidget* parent = nullptr);

  double preferredHeight() const;
  const QString& labelText() const { return _label; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _label;
  std::string _icon;
};

// The developer section's divider with its label in the middle.
class DividerView final : public MenuPart {
 public:
  explicit DividerView(QString label, QWidget* parent = nullptr);
  double preferredHeight() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _label;
};

// One line of grey text, centred (the version footer).
class FooterView final : public MenuPart {
 public:
  explicit FooterView(QString text, QWidget* parent = nullptr);
  double preferredHeight() const;
  const QString& text() const { return _text; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
};

// A round 40 × 40 audio toggle: purple with a pulsing glow while the sound plays, grey with the
// crossed-out symbol while muted.
class AudioToggleView final : public MenuPart {
 public:
  AudioToggleView(std::string_view icon, std::string_view mutedIcon, QString muteTip, QString unmuteTip,
                  QWidget* parent = nullptr);

  void setMuted(bool muted);
  // Only the unmuted toggle glows with the pulse.
  bool showsPulse() const override { return !_muted; }
  bool isMuted() const { return _muted; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string _icon;
  std::string _mutedIcon;
  QString _muteTip;
  QString _unmuteTip;
  bool _muted = false;
};

// "Return to Stars": a pill with a crescent moon, its colours pulsing with the ambient driver.
class BackPillView final : public MenuPart {
 public:
  explicit BackPillView(QString text, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  bool showsPulse() const override { return true; }
  const QString& text() const { return _text; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
};

}  // namespace zv::main_menu
