#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/scheduler.h"
#include "screens/world/widgets/world_hud.h"
#include "widgets/tap_area.h"
#include "world/world_alchemy.h"

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace zv {
class CardTile;
}

// The alchemy table over the world: the materials held, then two tabs, one to break spare cards
// into materials and one to craft the learned recipes. It is passive: it shows what it is given
// and calls back; only the selected tab is its own.
namespace zv::world {

// A small rounded label: a material held, a recipe's cost or its output.
class WorldAlchemyChip final : public QWidget {
 public:
  static constexpr int kHeight = 26;
  static constexpr int kTextPixelSize = 13;

  // `icon` draws in the colour emoji face before `label`; an empty one leaves only the label.
  WorldAlchemyChip(QString icon, QString label, QColor ink, QColor fill, QColor border, QWidget* parent = nullptr);

  // The icon, a space and the label, as read.
  QString text() const { return _icon.isEmpty() ? _label : _icon + QLatin1Char(' ') + _label; }
  const QColor& ink() const { return _ink; }
  const QColor& border() const { return _border; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _icon;
  QString _label;
  QColor _ink;
  QColor _fill;
  QColor _border;
};

class WorldAlchemyOverlay final : public QWidget, public HidesWorld {
 public:
  static constexpr int kMaxWidth = 860;
  static constexpr int kMaxHeight = 640;
  static constexpr int kMargin = 24;
  static constexpr int kTileMaxWidth = 132;
  static constexpr int kTileGap = 10;
  static constexpr double kTileAspect = 0.66;
  // The dim over the world: black at 60 %.
  static constexpr QRgb kDim = 0x99000000;
  static constexpr QRgb kBoxFill = 0xFF161320;
  static constexpr QRgb kAccent = 0xFFE040FB;
  static constexpr QRgb kShortInk = 0xFFFF5252;
  // What a card tile's strip says under the pointer: a click breaks one copy.
  static constexpr std::string_view kTileHoverText = "Click to disenchant";
  static constexpr QRgb kOutputInk = 0xFF69F0AE;

  struct Content {
    std::vector<CollectedCard> cards;
    MaterialCounts materials;
    std::vector<RecipeView> recipes;

    bool operator==(const Content&) const = default;
  };

  struct Actions {
    std::function<void(const CardRef& card)> onDisenchant{};
    std::function<void(const CardRef& card)> onInspect{};
    std::function<void(const AlchemyRecipe& recipe)> onCraft{};
    std::function<void()> onClose{};
  };

  // The tiles time their long presses on `scheduler`.
  WorldAlchemyOverlay(Content content, Actions actions, Scheduler& scheduler, QWidget* parent = nullptr);

  // What the table shows after a change; the selected tab stays.
  void setContent(Content content);
  const Content& content() const { return _content; }

  // 0 for "Disenchant", 1 for "Craft (<n>)".
  int tab() const { return _tab; }
  void selectTab(int tab);
  TapArea* tabButton(int tab) const { return _tabs[static_cast<std::size_t>(tab)]; }
  QString tabLabel(int tab) const;

  // The material chips, in table order, or the text shown without any.
  const std::vector<WorldAlchemyChip*>& materialChips() const { return _materialChips; }
  QLabel* noMaterialsLabel() const { return _noMaterials; }
  const std::vector<CardTile*>& tiles() const { return _tiles; }
  // "×<n>" on a tile of more than one copy, else empty.
  static QString copiesBadge(std::int64_t count);
  // The texts shown when a tab has nothing.
  QLabel* noCardsLabel() const { return _noCards; }
  QLabel* noRecipesLabel() const { return _noRecipes; }
  // Per recipe, in order: its "Craft" button and its chips (costs, then the output).
  const std::vector<TapArea*>& craftButtons() const { return _craftButtons; }
  const std::vector<std::vector<WorldAlchemyChip*>>& recipeChips() const { return _recipeChips; }
  TapArea* closeButton() const { return _close; }
  QRect boxRect() const;
  QRegion worldHidden() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fillMaterials();
  void fillCards();
  void fillRecipes();
  void layOutTiles();
  void placeBox();
  void close();

  Content _content;
  Actions _actions;
  Scheduler& _scheduler;
  int _tab = 0;
  bool _pressed = false;
  WorldPanelBox* _box;
  TapArea* _close = nullptr;
  QWidget* _materialBar = nullptr;
  QLabel* _noMaterials = nullptr;
  std::vector<WorldAlchemyChip*> _materialChips;
  std::array<TapArea*, 2> _tabs{};
  QStackedWidget* _pages = nullptr;
  // The disenchant tab.
  QLabel* _noCards = nullptr;
  QLabel* _hint = nullptr;
  QScrollArea* _tileScroll = nullptr;
  QWidget* _tileCanvas = nullptr;
  std::vector<CardTile*> _tiles;
  std::vector<QWidget*> _tileMarks;
  // The craft tab.
  QLabel* _noRecipes = nullptr;
  QScrollArea* _recipeScroll = nullptr;
  QWidget* _recipeList = nullptr;
  QVBoxLayout* _recipeLayout = nullptr;
  std::vector<QWidget*> _recipeCards;
  std::vector<TapArea*> _craftButtons;
  std::vector<std::vector<WorldAlchemyChip*>> _recipeChips;
  std::vector<QWidget*> _dividers;
};

}  // namespace zv::world
