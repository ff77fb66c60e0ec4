#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>

#include "core/async/scheduler.h"
#include "game/story/story_state.h"
#include "widgets/tap_area.h"

class QScrollArea;

namespace zv::story_menu {

// The story menus' colours: a night-blue ground with violet cards.
inline constexpr QRgb kMenuGroundTop = 0xFF1A1333;
inline constexpr QRgb kMenuGroundBottom = 0xFF0D0A1A;
inline constexpr QRgb kMenuCard = 0xFF2A2342;
inline constexpr QRgb kMenuCardBorder = 0xFF3E3560;
inline constexpr QRgb kMenuInk = 0xFFEDE7F6;
inline constexpr QRgb kMenuMutedInk = 0xFFB0A8C6;
inline constexpr QRgb kMenuAccent = 0xFFB39DDB;

// Paints the story menus' ground over `widget`'s whole rectangle.
void paintMenuGround(QWidget& widget);
// Lets the ground show through the scroll area and its page, with a slim dark scroll bar; again
// after each new page.
void makeMenuScrollSeeThrough(QScrollArea& area);

// A round button with one icon of the icon font, lighter under the pointer, with a tooltip.
class MenuIconButton final : public TapArea {
  Q_OBJECT

 public:
  static constexpr int kSize = 40;

  MenuIconButton(std::string icon, QColor color, const QString& tooltip, QWidget* parent = nullptr);

  const std::string& icon() const { return _icon; }
  void setIcon(std::string icon);
  QSize sizeHint() const override { return {kSize, kSize}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::string _icon;
  QColor _color;
  bool _hovered = false;
};

// The title bar of a story menu: a back arrow, the title and, when given, one action at the right.
class MenuTopBar final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 60;

  explicit MenuTopBar(const QString& title, QWidget* parent = nullptr);

  // Adds the action at the right; the bar owns it.
  MenuIconButton* addAction(std::string icon, const QString& tooltip);
  MenuIconButton* backButton() const { return _back; }
  QString title() const { return _title; }
  MenuIconButton* action() const { return _action; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString _title;
  MenuIconButton* _back = nullptr;
  MenuIconButton* _action = nullptr;
};

// One card of the story home: an icon in a tinted circle, a title and a subtitle, and a chevron.
// A disabled card is drawn at half opacity and ignores taps.
class MenuCard final : public TapArea {
  Q_OBJECT

 public:
  static constexpr int kHeight = 92;

  MenuCard(std::string icon, const QString& title, const QString& subtitle, QColor tint, QWidget* parent = nullptr);

  void setSubtitle(const QString& subtitle);
  void setEnabledCard(bool enabled);
  bool isEnabledCard() const { return isTappable(); }
  double drawnOpacity() const { return isTappable() ? 1.0 : 0.5; }
  const QString& title() const { return _title; }
  const QString& subtitle() const { return _subtitle; }

  QSize sizeHint() const override { return {560, kHeight}; }
  QSize minimumSizeHint() const override { return {280, kHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::string _icon;
  QString _title;
  QString _subtitle;
  QColor _tint;
  bool _hovered = false;
};

// An episode of the episode list: its status circle, title, description (two lines at most) and
// completion count, and at the right the play button (with "More options" before it for a
// completed first episode) or a padlock. A tap plays, a long press opens the options; a locked
// card answers neither.
class EpisodeCard final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::int64_t kLongPressMs = 500;
  static constexpr int kCircle = 48;

  EpisodeCard(Scheduler& scheduler, std::string episodeId, const QString& title, const QString& description,
              EpisodeStatus status, std::int64_t playCount, QWidget* parent = nullptr);

  const std::string& episodeId() const { return _episodeId; }
  EpisodeStatus status() const { return _status; }
  const QString& titleText() const { return _title; }
  // The completion count line, empty when it is not shown.
  QString completionText() const;
  MenuIconButton* playButton() const { return _play; }
  MenuIconButton* moreButton() const { return _more; }

  int heightForWidth(int width) const override;
  bool hasHeightForWidth() const override { return true; }
  QSize sizeHint() const override;

 Q_SIGNALS:
  void tapped();
  void longPressed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int textWidth(int width) const;

  Scheduler& _scheduler;
  std::string _episodeId;
  QString _title;
  QString _description;
  EpisodeStatus _status;
  std::int64_t _playCount;
  MenuIconButton* _play = nullptr;
  MenuIconButton* _more = nullptr;
  Timer _longPress;
  bool _pressing = false;
};

}  // namespace zv::story_menu
