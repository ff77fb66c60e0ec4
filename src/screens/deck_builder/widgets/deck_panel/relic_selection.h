#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/deck/deck_draft.h"
#include "screens/deck_builder/widgets/deck_panel/deck_panel_style.h"
#include "screens/deck_builder/widgets/deck_panel/selection_dropdown.h"
#include "widgets/painting/blur.h"

namespace zv {

class BoxShadowLayer;
class DeckBuilderController;

// A relic in the list: a small sparkle, its name and its rarity chip.
class RelicDropdownItem final : public SelectionEntry {
 public:
  RelicDropdownItem(CardRef card, QWidget* parent);

 protected:
  void paintContent(QPainter& painter, const QRectF& area) const override;
};

// What the chosen relic says under the header: one line per effect with a description, each
// with its keyword's amber icon, then the flavour text in quotes (two lines at most) beside the
// rarity and karma chips.
class RelicInfoView final : public QWidget {
 public:
  explicit RelicInfoView(QWidget* parent = nullptr);

  void setRelic(CardRef relic);

  // The effect descriptions shown, in effect order; empty ones are left out.
  std::vector<QString> effectLines() const;
  // The flavour text's lines as drawn at the view's width; none when it has no flavour text.
  QStringList flavourLines() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  // Only its height for the width it is given says how tall it must be.
  QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double chipsWidth() const;
  QStringList flavourLinesAt(int width) const;

  CardRef _relic;
};

// The optional relic: hidden when the pool offers no relic, else a rounded box whose header holds
// the sparkle, "Relic:", the drop-down list, "Remove relic" while one is chosen and a status mark
// (a green check, or a grey empty circle: a relic is optional, so no warning). A chosen relic
// gets an amber border and glow, a faint amber header and its details.
class RelicSelection final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeaderHeight = 54;

  explicit RelicSelection(DeckBuilderController& controller, QWidget* parent = nullptr);

  void setDraft(const DeckDraft& draft);

  // The pool has a relic, so the view shows.
  bool isOffered() const { return _offered; }
  bool isChosen() const { return _chosen != nullptr; }
  const CardRef& chosenCard() const { return _chosen; }
  // Grey at 1 pixel while none is chosen; amber at 60 % and 1.5 pixels while one is.
  QColor borderColor() const;
  double borderWidth() const;
  // The amber glow of a chosen relic (8 %, blur 8, spread 1), none otherwise.
  std::vector<BoxShadow> glow() const;
  std::string_view statusIcon() const;
  QColor statusColor() const;
  SelectionDropdown* dropdown() const { return _dropdown; }
  deck_panel::PanelIconButton* removeButton() const { return _remove; }
  RelicInfoView* info() const { return _info; }

  // Legendary orange, epic purple 300, rare blue 300, uncommon green 300, any other grey 400, by
  // the rarity in lower case; the label is the rarity with its first character raised.
  static deck_panel::Chip rarityChip(const std::string& rarity);
  // White yellow 200, black deep purple 200, neutral grey 400 with their names; any other karma
  // grey 400 as stored.
  static deck_panel::Chip karmaChip(const std::string& karma);
  // A water drop for "increase_max_flow", playing cards for "draw_cards", a heart for "heal", a
  // sparkle for any other keyword.
  static std::string_view effectIcon(std::string_view keyword);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void placeHeader();
  // The glow lies among the box's siblings, so it is made once the box has a parent.
  void updateGlow();

  DeckBuilderController& _controller;
  bool _offered = false;
  CardRef _chosen;
  SelectionDropdown* _dropdown;
  deck_panel::PanelIconButton* _remove;
  RelicInfoView* _info;
  QPointer<BoxShadowLayer> _glow;
};

}  // namespace zv
