#pragma once

#include <QColor>
#include <QList>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <string_view>

#include "models/card_model.h"

class QLabel;
class QVBoxLayout;

namespace zv {

class MatchGameplayState;

// The column every info panel view stacks its rows in: each row as wide as the panel, an inner
// margin of the scaled padding 8, scrolling when the rows are taller than the panel.
class InfoPanelScrollable final : public QScrollArea {
  Q_OBJECT

 public:
  explicit InfoPanelScrollable(QWidget* parent);

  // The rows are made as children of this.
  QWidget* content() const { return _content; }
  // Adds a row under the last; `alignment` centres a row that keeps its own width.
  void addRow(QWidget* row, Qt::Alignment alignment = {});
  // A fixed gap under the last row.
  void addGap(int height);
  // The rows in order, gaps left out.
  QList<QWidget*> rows() const;
  // Scrolls to `value` as soon as the rows are laid out tall enough for it (a view built again for
  // the same subject keeps its place); scrolling by hand first forgets it.
  void restoreScrollPosition(int value);

 private:
  void applyPendingScroll();

  QWidget* _content;
  QVBoxLayout* _rows;
  std::optional<int> _pendingScroll;
};

// The icon a card's portrait shows without art: a star for a hero unit, a person for another unit,
// a wand for a spell, a bolt in a circle for a socket card, a box for an item, else a question mark.
std::string_view _getCardIcon(const CardModel& card);

// The printed cost in a blue disc beside the card's name; fixed sizes.
class _CardNameWithCost final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBadgeRadius = 14;
  static constexpr int kGap = 8;

  _CardNameWithCost(const CardModel& card, QWidget* parent);

  // The disc and the name stand together in the middle; the name wraps only when the row is too
  // narrow for it on one line.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int nameWidthFor(int width) const;

  QWidget* _badge;
  QLabel* _name;
  int _nameLineWidth;
};

// The card's type in capitals; for an item of a slot kind, the kind first ("WEAPON ITEM").
class _CardTypeLabel final : public QWidget {
  Q_OBJECT

 public:
  _CardTypeLabel(const CardModel& card, QWidget* parent);
  static QString text(const CardModel& card);
};

// Whether a socket card fires once or holds while socketed; empty for any other card.
class _SocketTypeBadge final : public QWidget {
  Q_OBJECT

 public:
  _SocketTypeBadge(const CardModel& card, QWidget* parent);
  bool isEmpty() const { return _empty; }

 private:
  bool _empty = true;
};

// Marks a possessed item as unique, with its spirit's hit points when it has any; empty for any
// other card.
class _PossessedItemBadge final : public QWidget {
  Q_OBJECT

 public:
  _PossessedItemBadge(const CardModel& card, QWidget* parent);
  bool isEmpty() const { return _empty; }
  // "Unique equipped item", or "HP: <n> - Unique" for a spirit of at least 1 HP.
  static QString subtitle(const ItemConfig& config);

 private:
  bool _empty = true;
};

// The human player's selected hand card in full: portrait, name and cost, type, cast cost, karma
// and suit, subtypes, socket and possessed badges, level, zodiac, printed stats, terrain, manifests,
// attacks, item slots, flavour, and the effects (or the description when it has none).
class HandCardPanel final : public QWidget {
  Q_OBJECT

 public:
  HandCardPanel(CardRef card, QWidget* parent);

  const CardRef& card() const { return _card; }
  InfoPanelScrollable* scrollable() const { return _scrollable; }

 private:
  CardRef _card;
  InfoPanelScrollable* _scrollable;
};

// A card opened for viewing (an opponent's play, a socketed card, the unit acting, a prompt of the
// setup): the hand card's rows under a banner naming whose card it is, without the possessed
// badge, item slots and flavour, and with the description beside the effects.
class ViewingCardPanel final : public QWidget {
  Q_OBJECT

 public:
  static constexpr QRgb kOwnBanner = 0xFF2196F3;
  static constexpr QRgb kOtherBanner = 0xFFF44336;

  // The state is read only while building.
  ViewingCardPanel(CardRef card, std::optional<std::string> ownerName, const MatchGameplayState& gameplayState,
                   QWidget* parent);

  // "Card Preview" without an owner label, else the label and "'s Card".
  static QString bannerText(const std::optional<std::string>& ownerName);
  // Blue for no owner label or the human side's own name, red for anyone else's.
  static QColor bannerColor(const std::optional<std::string>& ownerName, const std::string& humanName);

  const CardRef& card() const { return _card; }
  InfoPanelScrollable* scrollable() const { return _scrollable; }

 private:
  CardRef _card;
  InfoPanelScrollable* _scrollable;
};

}  // namespace zv
