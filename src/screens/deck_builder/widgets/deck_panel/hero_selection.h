#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/deck/deck_draft.h"
#include "models/card_model.h"
#include "screens/deck_builder/widgets/deck_panel/selection_dropdown.h"

namespace zv {

class DeckBuilderController;

namespace deck_panel {
class PanelIconButton;
}  // namespace deck_panel

// The row of a choice every deck must make (the champion, the castle): an icon and a caption, the
// drop-down list of candidates, "Preview" and "Clear" while a card is chosen, and a status mark. It
// is bordered green 700 with a green check while a card is chosen, orange 700 with an orange
// warning while none is. It keeps no state: it shows the draft it was last given.
class CardChoiceRow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 54;
  // Where the drop-down would get less room than this beside the caption, it takes a line of its
  // own under it, so a chosen card's name stays readable in a narrow panel.
  static constexpr int kMinInlineDropdownWidth = 170;
  static constexpr int kStackedLineHeight = 44;
  static constexpr int kStackedHeight = 90;

  CardChoiceRow(DeckBuilderController& controller, std::string_view icon, QString caption, QString hint,
                SelectionEntryFactory makeEntry, QWidget* parent);

  void setDraft(const DeckDraft& draft);

  const QString& caption() const { return _caption; }
  bool isChosen() const { return _chosen != nullptr; }
  const CardRef& chosenCard() const { return _chosen; }
  QColor borderColor() const;
  // The drop-down lies under the caption rather than beside it.
  bool isStacked() const { return _stacked; }
  std::string_view statusIcon() const;
  QColor statusColor() const;
  SelectionDropdown* dropdown() const { return _dropdown; }
  deck_panel::PanelIconButton* previewButton() const { return _preview; }
  deck_panel::PanelIconButton* clearButton() const { return _clear; }

  QSize sizeHint() const override { return {300, height()}; }
  QSize minimumSizeHint() const override { return {0, height()}; }

 protected:
  virtual std::vector<CardRef> candidates(const DeckDraft& draft) const = 0;
  virtual CardRef chosen(const DeckDraft& draft) const = 0;
  virtual void select(std::optional<std::string> cardId) = 0;

  DeckBuilderController& controller() const { return _controller; }

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeParts();
  double captionRight() const;
  // The middle of the line the caption, the buttons and the mark stand on.
  int lineMiddle() const;

  DeckBuilderController& _controller;
  std::string _icon;
  QString _caption;
  CardRef _chosen;
  SelectionDropdown* _dropdown;
  deck_panel::PanelIconButton* _preview;
  deck_panel::PanelIconButton* _clear;
  bool _stacked = false;
};

// A champion in the list: the suit symbol, then either the card's name and "(<rank letter>)" or,
// for a card named like its rank and suit ("King of Hearts"), the rank word and "of <suit>"; its
// hit points and speed at the right.
class HeroDropdownItem final : public SelectionEntry {
 public:
  struct Texts {
    QString symbol;
    QColor suitColor;
    // Bold, in the suit colour.
    QString title;
    // Grey, after the title.
    QString note;
  };

  HeroDropdownItem(CardRef card, bool withView, QWidget* parent);

  static Texts texts(const CardModel& card);
  // The speed shown: the stats' speed, else 0, a unit's speed when its card names none.
  static std::int64_t shownSpeed(const CardStats& stats);

 protected:
  double statsWidth() const override;
  void paintContent(QPainter& painter, const QRectF& area) const override;
  void paintStats(QPainter& painter, const QRectF& area) const override;
};

// The champion's choice among the pool's heroes; none chosen shows "Select champion...".
class HeroSelection final : public CardChoiceRow {
 public:
  explicit HeroSelection(DeckBuilderController& controller, QWidget* parent = nullptr);

 protected:
  std::vector<CardRef> candidates(const DeckDraft& draft) const override;
  CardRef chosen(const DeckDraft& draft) const override;
  void select(std::optional<std::string> cardId) override;
};

// The numbers an entry shows at the right: an icon and a value, then another.
struct EntryStat {
  std::string_view icon;
  QColor color;
  QString value;
};
double entryStatsWidth(const std::vector<EntryStat>& stats);
void paintEntryStats(QPainter& painter, const QRectF& area, const std::vector<EntryStat>& stats);

}  // namespace zv
