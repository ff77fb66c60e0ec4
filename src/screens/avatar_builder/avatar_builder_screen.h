#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/async/completer.h"
#include "core/async/subscription.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace zv {

class AvatarBuilderController;
class AvatarService;
class EquippedSidebar;
class FrameTicker;
class FullscreenAware;
class InventoryGrid;
class PaperDollPanel;
class RouteTable;
class Scheduler;
class SnackBar;
struct ScreenContext;

// The avatar builder's top bar: back, the title, and at the right "Clear All" (while something is
// worn), "Revert Changes" (only while something is unsaved) and "Save", teal while there is
// something to save and grey otherwise.
class AvatarBuilderTopBar final : public QWidget {
 public:
  static constexpr int kHeight = 56;

  explicit AvatarBuilderTopBar(QWidget* parent = nullptr);

  void showState(bool hasEquippedItems, bool hasUnsavedChanges);

  QToolButton* backButton() const { return _back; }
  QToolButton* clearButton() const { return _clear; }
  QToolButton* revertButton() const { return _revert; }
  QPushButton* saveButton() const { return _save; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QToolButton* _back = nullptr;
  QToolButton* _clear = nullptr;
  QToolButton* _revert = nullptr;
  QPushButton* _save = nullptr;
};

// The avatar builder on "/avatar-builder": the slots beside the paper doll and the inventory of
// the chosen slot, under a bar that clears, reverts and saves. It owns its controller, made from
// the avatar the service holds when the screen opens; leaving drops unsaved edits unless the
// player saves them first. A save the player started runs to its end even when the screen closes.
class AvatarBuilderScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::string_view kRoute = "/avatar-builder";
  static constexpr std::int64_t kSavedMessageMs = 2000;
  static constexpr std::string_view kSavedSpot = "ui_confirm";

  // Plays a named sound spot without waiting for it.
  using SpotPlayer = std::function<void(std::string spot)>;

  // `avatars` defaults to the process-wide service and `playSpot` to the game's sound manager.
  explicit AvatarBuilderScreen(ScreenContext& context, AvatarService* avatars = nullptr, SpotPlayer playSpot = {},
                               QWidget* parent = nullptr);
  AvatarBuilderScreen(const AvatarBuilderScreen&) = delete;  // its listeners and tasks point at it
  AvatarBuilderScreen& operator=(const AvatarBuilderScreen&) = delete;
  ~AvatarBuilderScreen() override;

  // Adds "/avatar-builder" to the route table.
  static void registerRoute(RouteTable& routes, ScreenContext& context);

  AvatarBuilderController& controller() const { return *_controller; }
  AvatarBuilderTopBar* topBar() const { return _topBar; }
  EquippedSidebar* sidebar() const { return _sidebar; }
  PaperDollPanel* paperDoll() const { return _paperDoll; }
  InventoryGrid* inventory() const { return _inventory; }
  SnackBar* messages() const { return _messages; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void start(Task<void> flow, std::string label);
  void leave();
  // Saves to the end even when the screen closes meanwhile; true once saved, false when it failed
  // (logged).
  Future<bool> finishingSave(bool playSavedSpot);

  Task<void> _handleSave();
  Task<void> _handleBack();
  Task<void> _confirmClear();

  Scheduler& _scheduler;
  SpotPlayer _playSpot;
  std::shared_ptr<AvatarBuilderController> _controller;

  AvatarBuilderTopBar* _topBar = nullptr;
  EquippedSidebar* _sidebar = nullptr;
  PaperDollPanel* _paperDoll = nullptr;
  InventoryGrid* _inventory = nullptr;
  SnackBar* _messages = nullptr;

  Subscription _changes;
  std::unique_ptr<FullscreenAware> _fullscreenAware;
  // Set once the screen has asked to be closed, so a second back does not close the one below.
  bool _leaving = false;
  // Declared last: the flows end before what they reach goes.
  TaskScope _tasks;
};

}  // namespace zv
