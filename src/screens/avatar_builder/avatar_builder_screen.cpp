/*
 * Lays out the avatar builder as a top bar over a slot sidebar, a paper doll and an inventory
 * grid, and runs the back, clear and save flows. The views share one controller, whose listener
 * calls refresh() to bring the bar and the views up to date. Flows run in _tasks and are cancelled
 * by the destructor, while finishingSave() works outside that scope with its own hold on the
 * controller. The views must exist before the listener is added and be deleted while the
 * controller is still alive.
 */
#include "screens/avatar_builder/avatar_builder_screen.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <utility>
#include <vector>

#include "audio/sound_manager.h"
#include "builders/avatar_builder_controller.h"
#include "core/log/log.h"
#include "navigation/nav_ext.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/avatar_builder/widgets/avatar_builder_look.h"
#include "screens/avatar_builder/widgets/equipped_sidebar.h"
#include "screens/avatar_builder/widgets/inventory_grid.h"
#include "screens/avatar_builder/widgets/paper_doll_panel.h"
#include "services/avatar_service.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/fullscreen_handler.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/snack_bar.h"

namespace zv {

namespace {

constexpr int kAvatarBarIconPx = 22;
constexpr int kAvatarTitlePx = 20;

// Gives the icon both states up front, so that setEnabled() alone is enough to fade it to 34 %
// alpha.
QIcon avatarBarIcon(std::string_view name, int size, QColor color) {
  QIcon icon;
  icon.addPixmap(IconFont::instance().pixmap(name, size, color, 2.0), QIcon::Normal);
  icon.addPixmap(IconFont::instance().pixmap(name, size, withAlpha(color, 0.34), 2.0), QIcon::Disabled);
  return icon;
}

QToolButton* avatarBarButton(std::string_view icon, const QString& tooltip, const QString& objectName,
                             QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(objectName);
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  button->setIcon(avatarBarIcon(icon, kAvatarBarIconPx, QColor::fromRgba(AvatarBuilderLook::kInk)));
  button->setIconSize(QSize(kAvatarBarIconPx, kAvatarBarIconPx));
  // Half of 44 is the 22 px radius in the sheet below, so the hover and pressed fills are circles;
  // change both together.
  button->setFixedSize(44, 44);
  button->setCursor(Qt::PointingHandCursor);
  button->setFocusPolicy(Qt::NoFocus);
  button->setStyleSheet(
      QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 22px; }"
                     "QToolButton:hover { background: rgba(255, 255, 255, 0.10); }"
                     "QToolButton:pressed { background: rgba(255, 255, 255, 0.18); }"));
  return button;
}

// The save itself, holding the controller so that a screen closed meanwhile leaves it whole; a
// failure is logged and answered as false.
Task<bool> saveHeldAvatar(std::shared_ptr<AvatarBuilderController> controller) {
  // Exceptions end here, whether thrown while the task is made or while it is awaited, so callers
  // only have to test the result.
  try {
    Task<void> saving = controller->saveAvatar();
    co_await std::move(saving);
  } catch (...) {
    log::error("[AvatarBuilder] Saving the avatar failed: {}", errorText(std::current_exception()));
    co_return false;
  }
  co_return true;
}

// Ties the save to a Completer so that a flow of the screen can wait for it without owning it. The
// arguments are taken by value and live in the coroutine frame, so the screen may be destroyed
// meanwhile. The sound is started here and not in the waiting flow, so it is heard even then; a
// failed save skips it, but the waiter still gets its answer.
Task<void> runHeldAvatarSave(std::shared_ptr<AvatarBuilderController> controller,
                             AvatarBuilderScreen::SpotPlayer onSaved, std::shared_ptr<Completer<bool>> done) {
  Task<bool> saving = saveHeldAvatar(std::move(controller));
  const bool saved = co_await std::move(saving);
  if (saved && onSaved) onSaved(std::string(AvatarBuilderScreen::kSavedSpot));
  done->complete(saved);
}

}  // namespace

// --- AvatarBuilderTopBar ---------------------------------------------------------------------------

AvatarBuilderTopBar::AvatarBuilderTopBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("avatarBuilderTopBar"));
  setFixedHeight(kHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 0, 12, 0);
  row->setSpacing(4);
  _back = avatarBarButton("arrow_back", QStringLiteral("Back"), QStringLiteral("backButton"), this);
  row->addWidget(_back);
  row->addSpacing(6);
  auto* title = new QLabel(QStringLiteral("Avatar Builder"), this);
  title->setObjectName(QStringLiteral("avatarBuilderTitle"));
  title->setFont(weightedFont(kAvatarTitlePx, QFont::DemiBold));
  QPalette palette = title->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(AvatarBuilderLook::kInk));
  title->setPalette(palette);
  row->addWidget(title);
  row->addStretch(1);
  _clear = avatarBarButton("delete", QStringLiteral("Clear All"), QStringLiteral("clearAllButton"), this);
  row->addWidget(_clear);
  _revert = avatarBarButton("undo", QStringLiteral("Revert Changes"), QStringLiteral("revertButton"), this);
  row->addWidget(_revert);
  row->addSpacing(8);
  _save = new QPushButton(QStringLiteral("Save"), this);
  _save->setObjectName(QStringLiteral("saveAvatarButton"));
  _save->setIcon(IconFont::instance().pixmap("save", 18, Qt::white, 2.0));
  _save->setIconSize(QSize(18, 18));
  _save->setCursor(Qt::PointingHandCursor);
  _save->setFocusPolicy(Qt::NoFocus);
  _save->setStyleSheet(QStringLiteral(
      "QPushButton { color: white; background: #009688; border: none; border-radius: 18px; padding: 8px 18px;"
      " font-family: \"DejaVu Sans\"; font-size: 14px; font-weight: bold; }"
      "QPushButton:hover { background: #26A69A; } QPushButton:pressed { background: #00796B; }"
      "QPushButton:disabled { background: #616161; color: rgba(255, 255, 255, 0.6); }"));
  row->addWidget(_save);
  showState(false, false);
}

// Clear and Save stay in place and grey out, while Revert is hidden and the layout closes its gap.
// With items worn and nothing unsaved, Clear is enabled, Revert is gone and Save is grey.
void AvatarBuilderTopBar::showState(bool hasEquippedItems, bool hasUnsavedChanges) {
  _clear->setEnabled(hasEquippedItems);
  _revert->setVisible(hasUnsavedChanges);
  _save->setEnabled(hasUnsavedChanges);
}

void AvatarBuilderTopBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(AvatarBuilderLook::kBar));
  painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(AvatarBuilderLook::kLine));
}

// --- AvatarBuilderScreen ---------------------------------------------------------------------------

AvatarBuilderScreen::AvatarBuilderScreen(ScreenContext& context, AvatarService* avatars, SpotPlayer playSpot,
                                         QWidget* parent)
    : QWidget(parent),
      _scheduler(context.scheduler),
      _playSpot(std::move(playSpot)),
      _controller(
          std::make_shared<AvatarBuilderController>(avatars != nullptr ? *avatars : AvatarService::instance())) {
  // Only this fallback touches the SoundManager singleton; a caller that passes its own player
  // keeps it out.
  if (!_playSpot) {
    _playSpot = [](std::string spot) {
      spawn(SoundManager::instance().playSpot(std::move(spot)), "avatar saved sound");
    };
  }
  setObjectName(QStringLiteral("avatarBuilderScreen"));
  // Qt no longer erases the background, so paintEvent() has to cover the whole rect.
  setAttribute(Qt::WA_OpaquePaintEvent);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _topBar = new AvatarBuilderTopBar(this);
  column->addWidget(_topBar);

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  _sidebar = new EquippedSidebar(*_controller, _scheduler, this);
  body->addWidget(_sidebar);
  _paperDoll = new PaperDollPanel(*_controller, context.frames, this);
  // With the width hint ignored and a stretch of 1, as for the inventory below, the two share
  // equally what the sidebar leaves: 1000 px become 500 each, whatever their contents would like.
  _paperDoll->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  body->addWidget(_paperDoll, 1);
  _inventory = new InventoryGrid(*_controller, _scheduler, this);
  _inventory->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  body->addWidget(_inventory, 1);
  column->addLayout(body, 1);

  _messages = new SnackBar(this, _scheduler);

  connect(_topBar->backButton(), &QToolButton::clicked, this, [this] { start(_handleBack(), "avatar builder back"); });
  connect(_topBar->clearButton(), &QToolButton::clicked, this, [this] { start(_confirmClear(), "clear avatar"); });
  connect(_topBar->revertButton(), &QToolButton::clicked, this, [this] { _controller->revert(); });
  connect(_topBar->saveButton(), &QPushButton::clicked, this, [this] { start(_handleSave(), "save avatar"); });

  // Added only now because refresh() uses the bar and the views without a null check. The
  // refresh() below shows the state the controller already has.
  _changes = _controller->addListener([this] { refresh(); });
  _fullscreenAware = std::make_unique<FullscreenAware>(this, context.settings);
  refresh();
}

AvatarBuilderScreen::~AvatarBuilderScreen() {
  // The listener goes first, so that no change calls refresh() on views being deleted, and the
  // flows are cancelled before the widgets they use disappear.
  _changes.cancel();
  _fullscreenAware.reset();
  _tasks.cancelAll();
  // The views read the controller as they go; they go first.
  const QList<QWidget*> children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  // QWidget would delete the children itself, but only after this class's members, _controller
  // among them, are gone. The list is a copy, so deleting does not disturb the loop.
  for (QWidget* child : children) delete child;
}

void AvatarBuilderScreen::registerRoute(RouteTable& routes, ScreenContext& context) {
  // Each opening builds a new screen and with it a new controller. The lambda keeps a reference,
  // so `context` must outlive the route's use of it.
  routes.add(std::string(kRoute), [&context] { return std::make_unique<AvatarBuilderScreen>(context); });
}

void AvatarBuilderScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(AvatarBuilderLook::kGround));
}

void AvatarBuilderScreen::start(Task<void> flow, std::string label) { _tasks.spawn(std::move(flow), std::move(label)); }

void AvatarBuilderScreen::refresh() {
  _topBar->showState(_controller->loadout().hasEquippedItems(), _controller->hasUnsavedChanges());
  _sidebar->refresh();
  _paperDoll->refresh();
  _inventory->refresh();
}

void AvatarBuilderScreen::leave() {
  if (_leaving) return;
  _leaving = true;
  backOrFallback(this, kMainMenuRoute);
}

// The Completer is shared because the spawned save goes on after this returns. It uses the free
// spawn() and not start(), whose tasks are cancelled with the screen. Without playSavedSpot an
// empty player is passed, which runHeldAvatarSave() skips.
Future<bool> AvatarBuilderScreen::finishingSave(bool playSavedSpot) {
  auto done = std::make_shared<Completer<bool>>();
  spawn(runHeldAvatarSave(_controller, playSavedSpot ? _playSpot : SpotPlayer{}, done), "avatar save");
  return done->future();
}

// --- Flows -----------------------------------------------------------------------------------------
//
// Each question and save is asked for first and awaited by name: no temporary lives inside an
// awaited expression, which the compiler in use can destroy twice.

Task<void> AvatarBuilderScreen::_handleSave() {
  // This flow only waits: if the screen closes, the message is dropped but the save goes on.
  const Future<bool> saving = finishingSave(true);
  const bool saved = co_await saving;
  if (saved) _messages->showMessage(QStringLiteral("Avatar saved!"), QColor(0xFF323232), kSavedMessageMs);
}

Task<void> AvatarBuilderScreen::_handleBack() {
  if (!_controller->hasUnsavedChanges()) {
    leave();
    co_return;
  }
  // The dialog's action gets its own hold on the controller, so it does not depend on the screen.
  // It calls saveHeldAvatar() directly, so this way out plays no sound and shows no "Avatar
  // saved!".
  const std::shared_ptr<AvatarBuilderController> held = _controller;
  DialogButton saveAndLeave{QStringLiteral("Save & Leave"), DialogButtonStyle::filled,
                            QColor::fromRgba(material::kTeal), [held] { return saveHeldAvatar(held); }};
  std::vector<DialogChoice<std::string>> choices;
  choices.push_back(
      {DialogButton{QStringLiteral("Discard"), DialogButtonStyle::destructiveText}, std::string("discard")});
  choices.push_back({DialogButton{QStringLiteral("Cancel")}, std::string("cancel")});
  choices.push_back({std::move(saveAndLeave), std::string("save")});
  const Future<std::optional<std::string>> asked = ConfirmDialog::ask<std::string>(
      this, QStringLiteral("Unsaved Changes"), QStringLiteral("You have unsaved changes. Save before leaving?"),
      std::move(choices));
  const std::optional<std::string> choice = co_await asked;
  // An empty result counts as Cancel. "discard" and "save" both end in leave(): discarding needs
  // no step of its own, because the edits belong to this screen's controller and go with it.
  if (!choice || *choice == "cancel") co_return;
  leave();
}

Task<void> AvatarBuilderScreen::_confirmClear() {
  std::vector<DialogChoice<bool>> choices;
  choices.push_back({DialogButton{QStringLiteral("Cancel")}, false});
  choices.push_back(
      {DialogButton{QStringLiteral("Clear All"), DialogButtonStyle::filled, QColor::fromRgba(material::kRed)}, true});
  const Future<std::optional<bool>> asked = ConfirmDialog::ask<bool>(
      this, QStringLiteral("Clear Avatar"), QStringLiteral("Remove all equipped items?"), std::move(choices));
  const std::optional<bool> clear = co_await asked;
  // An empty optional does not equal true, so a dialog that ends without an answer clears nothing,
  // just like Cancel.
  if (clear == true) _controller->clearAll();
}

}  // namespace zv
