#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "models/card_model.h"
#include "widgets/tap_area.h"
#include "world/equipment.h"
#include "world/world_state.h"

class QScrollArea;

namespace zv {
class ProgressRing;
struct ScreenContext;
}  // namespace zv

namespace zv::world {

// How one equipment row looks: a slot card on the screen or a piece in the slot sheet.
struct EquipmentRowLook {
  // The leading glyph: an emoji, or else a named icon in `iconColor`.
  QString emoji;
  std::string icon;
  QColor iconColor;
  int iconSize = 28;
  QString title;
  QColor titleInk;
  QString subtitle;
  // A named icon at the end ("edit", the check of the worn piece), or none.
  std::string trailingIcon;
  QColor trailingColor;
  // The card's fill; rows of the sheet lie on the sheet itself.
  std::optional<QColor> fill;
};

// A tappable row: the leading glyph, a title over a dim subtitle and a trailing icon.
class EquipmentRow final : public TapArea {
  Q_OBJECT

 public:
  static constexpr int kHeight = 68;

  EquipmentRow(EquipmentRowLook look, QWidget* parent);

  const EquipmentRowLook& look() const { return _look; }
  QSize sizeHint() const override { return {320, kHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  EquipmentRowLook _look;
  bool _hovered = false;
};

// One stat line of the champion's preview: the label in a dim column, the base value and, when the
// loadout changes it, the teal "  +5 = 35".
class EquipmentStatLine final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kLabelWidth = 90;

  EquipmentStatLine(QString label, QString base, QString bonus, QWidget* parent);

  const QString& label() const { return _label; }
  const QString& base() const { return _base; }
  const QString& bonus() const { return _bonus; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _label;
  QString _base;
  QString _bonus;
};

// The Fool's equipment in story mode: its four slots beside a preview of the stats they give, over
// the world map. A slot opens a sheet of the owned pieces that fit it; the choice changes the
// world at once, and the world saves when this screen closes. The catalogue is read afresh each
// time the screen opens.
class StoryEquipmentScreen final : public QWidget {
 public:
  // From this width the slots and the preview stand side by side.
  static constexpr int kWideFrom = 640;
  static constexpr int kTitleBarHeight = 56;
  static constexpr QRgb kPageColor = 0xFF120E22;
  static constexpr QRgb kBarColor = 0xFF1A1530;
  static constexpr QRgb kCardColor = 0xFF1E1838;
  // What the sheet's "Unequip" row answers.
  static constexpr std::string_view kUnequipAnswer = "__unequip__";

  StoryEquipmentScreen(ScreenContext& context, WorldState& world, CardRef champion, QWidget* parent = nullptr);
  StoryEquipmentScreen(const StoryEquipmentScreen&) = delete;  // its tasks point at it
  StoryEquipmentScreen& operator=(const StoryEquipmentScreen&) = delete;
  ~StoryEquipmentScreen() override;

  bool isLoading() const { return _loading; }
  bool isWide() const { return _wide; }
  const EquipmentCatalog& catalog() const { return _catalog; }
  ProgressRing* loadingRing() const { return _ring; }
  // The parts as they stand, for tests and the review pictures.
  const std::vector<EquipmentRow*>& slotCards() const { return _slotCards; }
  QWidget* slotsColumn() const { return _slotsColumn; }
  QWidget* previewColumn() const { return _previewColumn; }
  QWidget* backButton() const { return _back; }

  // Opens the slot's sheet and puts in what is chosen; a dismissal changes nothing.
  Task<void> pickForSlot(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  Task<void> load();
  // Builds the slots and the preview anew for the world as it stands and the width.
  void rebuild();
  QWidget* buildSlots();
  QWidget* buildPreview();
  EquipmentRow* slotCard(int index, QWidget* parent);
  QWidget* sheetBody(int index, const std::function<void(std::string)>& choose) const;
  void layoutParts();

  ScreenContext& _context;
  WorldState& _world;
  CardRef _champion;
  EquipmentCatalog _catalog;
  bool _loading = true;
  bool _wide = true;
  QWidget* _titleBar = nullptr;
  TapArea* _back = nullptr;
  ProgressRing* _ring = nullptr;
  QWidget* _content = nullptr;
  QWidget* _slotsColumn = nullptr;
  QWidget* _previewColumn = nullptr;
  std::vector<EquipmentRow*> _slotCards;
  // Declared last: the loading and the sheets end before what they reach goes.
  TaskScope _tasks;
};

}  // namespace zv::world
