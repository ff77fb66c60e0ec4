#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <string>
#include <string_view>

namespace zv {

// The frames of the action popups: the popup card (small for the units, large for the cards) with
// its accent bar and title, and the two compact frames of the items menu and the attack choice.
// The frame draws its glow and drop shadow in a margin around the box, so the box itself stands
// `shadowMargin()` inside the widget.
class SelectionPopupFrame final : public QWidget {
  Q_OBJECT

 public:
  enum class Kind { smallCard, largeCard, compactItems, compactAttack };

  static constexpr int kMinCardWidth = 200;
  static constexpr int kMaxCardHeight = 400;

  // Takes `content` as its child.
  SelectionPopupFrame(Kind kind, QString title, QColor accent, QWidget* content, QWidget* parent = nullptr);

  Kind kind() const { return _kind; }
  const QString& title() const { return _title; }
  const QColor& accent() const { return _accent; }
  int shadowMargin() const;
  // The box without the shadow margin, in the frame's coordinates.
  QRect boxRect() const;
  // The content scrolls inside the card once it is taller than the card allows.
  bool scrolls() const { return _scrolls; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Look;
  Look look() const;

  Kind _kind;
  QString _title;
  QColor _accent;
  bool _scrolls = false;
};

// A banner line of a popup: an icon and bold text on a tinted box ("ALREADY EQUIPPED", "FERAL").
class SelectionPopupBanner final : public QWidget {
  Q_OBJECT

 public:
  SelectionPopupBanner(std::string icon, QString text, QColor ink, QColor fill, QColor border,
                       QWidget* parent = nullptr);

  const QString& text() const { return _text; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string _icon;
  QString _text;
  QColor _ink;
  QColor _fill;
  QColor _border;
};

// An icon of the icon font, `size` pixels square.
QWidget* popupIcon(std::string_view name, int size, const QColor& color);
// A plain line of popup text.
QWidget* popupText(const QString& text, int pixelSize, const QColor& color, bool bold = false, bool italic = false);

}  // namespace zv
