#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "game/story/session/story_menu_rules.h"
#include "navigation/page_route.h"
#include "services/story_save_models.h"
#include "widgets/tap_area.h"

class QScrollArea;
class QVBoxLayout;

namespace zv {

class HostPanelButton;
class ProgressRing;
class SnackBar;
class StoryProgressService;
struct ScreenContext;

namespace story_menu {
class MenuIconButton;
class MenuTopBar;
}  // namespace story_menu

// One save slot of the list: a bookmark, the slot's name, its detail line and the menu button. A
// tap on the card loads the slot.
class SaveSlotCard final : public TapArea {
  Q_OBJECT

 public:
  static constexpr int kHeight = 76;

  SaveSlotCard(SaveSlot slot, QString detail, QWidget* parent = nullptr);

  const SaveSlot& slot() const { return _slot; }
  const QString& detail() const { return _detail; }
  story_menu::MenuIconButton* menuButton() const { return _menu; }

  QSize sizeHint() const override { return {560, kHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  SaveSlot _slot;
  QString _detail;
  story_menu::MenuIconButton* _menu = nullptr;
  bool _hovered = false;
};

// The numbered save slots of the active story profile: it loads one (closing with the result
// true), overwrites one with the current progress, renames and deletes them, and makes new ones.
// Each change is asked or named first and reloads the list.
class SaveSlotsScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kColumnWidth = 680;
  enum class SlotAction { load, overwrite, rename, remove };

  explicit SaveSlotsScreen(ScreenContext& context, QWidget* parent = nullptr);
  SaveSlotsScreen(const SaveSlotsScreen&) = delete;  // its tasks point at it
  SaveSlotsScreen& operator=(const SaveSlotsScreen&) = delete;
  ~SaveSlotsScreen() override;

  // Opens the screen over the one that holds `from`; its future holds true once a slot was loaded.
  static std::optional<Future<RouteResult>> open(QWidget* from, ScreenContext& context);
  // Whether the screen's result says a slot was loaded.
  static bool loadedSlot(const RouteResult& result);

  bool isLoading() const { return _isLoading; }
  const std::vector<SaveSlot>& slots() const { return _slots; }
  const std::vector<SaveSlotCard*>& slotCards() const { return _cards; }
  story_menu::MenuTopBar* topBar() const { return _topBar; }
  HostPanelButton* newSaveButton() const { return _newSaveButton; }
  QWidget* emptyView() const { return _empty; }
  SnackBar* notice() const { return _notice; }

  // The card's menu: the four actions in a sheet.
  void openSlotMenu(const SaveSlot& slot);
  void run(SlotAction action, const SaveSlot& slot);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  Task<void> _load();
  Task<void> _slotMenu(SaveSlot slot);
  Task<void> _loadSlot(SaveSlot slot);
  Task<void> _overwrite(SaveSlot slot);
  Task<void> _rename(SaveSlot slot);
  Task<void> _delete(SaveSlot slot);
  Task<void> _newSave();
  Task<bool> _confirm(QString title, QString text);
  Task<std::optional<std::string>> _promptName(QString title, QString initialText);
  void _snack(const QString& text);
  void _rebuildList();
  void _placeNewSave();

  ScreenContext& _context;
  StoryProgressService& _progressService;
  std::vector<SaveSlot> _slots;
  story_menu::EpisodeTitles _episodeTitles;
  bool _isLoading = true;
  bool _closing = false;

  story_menu::MenuTopBar* _topBar = nullptr;
  ProgressRing* _ring = nullptr;
  QWidget* _empty = nullptr;
  QScrollArea* _scroll = nullptr;
  std::vector<SaveSlotCard*> _cards;
  HostPanelButton* _newSaveButton = nullptr;
  SnackBar* _notice = nullptr;
  TaskScope _tasks;
};

}  // namespace zv
