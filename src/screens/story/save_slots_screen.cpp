/*
 * Shows the story's save slots as cards and carries out what the player picks for them. _load
 * fetches the episode titles and the slots, and _rebuildList turns them into a fresh page of
 * cards. Taps go through openSlotMenu or run, which spawn one coroutine per action; each asks for
 * a confirmation or a name, calls the progress service and, when the slots were changed, ends in
 * _load so the cards match the store again. Loading a slot instead pops the screen with the result
 * true, which loadedSlot reads for the opener. _closing, set just before a pop, keeps coroutines
 * that resume late from acting on a screen that is leaving.
 */
#include "screens/story/save_slots_screen.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <any>
#include <exception>
#include <string>
#include <utility>

#include "core/log/log.h"
#include "game/story/session/story_menu_rules.h"
#include "navigation/nav_ext.h"
#include "navigation/screen_context.h"
#include "screens/story/story_menu_views.h"
#include "services/story_loader_service.h"
#include "services/story_progress_service.h"
#include "widgets/dialogs/bottom_sheet.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/dialogs/text_prompt_dialog.h"
#include "widgets/host_panel_button.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/progress_ring.h"
#include "widgets/snack_bar.h"

namespace zv {

namespace {

constexpr int kSlotCardGap = 8;
// The gap between the button and the screen's right and bottom edges; the list's bottom margin
// counts it too, so the two move together.
constexpr int kNewSaveMargin = 24;
constexpr int kRestoredNoticeMs = 6000;

// A name that itself contains "%1" comes through unchanged: arg() does not look for markers in the
// text it inserts, and each message built from this gets a single arg() call.
QString quotedName(const SaveSlot& slot) { return QStringLiteral("\"%1\"").arg(QString::fromStdString(slot.slotName)); }

QLabel* slotsLabel(const QString& text, const QFont& font, QRgb ink, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(ink));
  label->setPalette(palette);
  return label;
}

}  // namespace

// --- SaveSlotCard --------------------------------------------------------------------------------

SaveSlotCard::SaveSlotCard(SaveSlot slot, QString detail, QWidget* parent)
    : TapArea(parent), _slot(std::move(slot)), _detail(std::move(detail)) {
  setObjectName(QStringLiteral("saveSlotCard"));
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  // paintEvent centres the icon and the two text lines in this height, and neither line wraps.
  setFixedHeight(kHeight);
  _menu = new story_menu::MenuIconButton("more_vert", QColor::fromRgba(story_menu::kMenuMutedInk),
                                         QStringLiteral("Slot actions"), this);
  _menu->setObjectName(QStringLiteral("saveSlotMenu"));
}

void SaveSlotCard::resizeEvent(QResizeEvent*) {
  // The button ends 12 px from the right edge. paintEvent reserves room for it with the same
  // kSize, so a change here needs one there.
  _menu->move(width() - 12 - story_menu::MenuIconButton::kSize, (height() - story_menu::MenuIconButton::kSize) / 2);
}

void SaveSlotCard::enterEvent(QEnterEvent*) {
  _hovered = true;
  update();
}

void SaveSlotCard::leaveEvent(QEvent*) {
  _hovered = false;
  update();
}

void SaveSlotCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QColor fill = QColor::fromRgba(story_menu::kMenuCard);
  // A factor of 118 makes the card 18 percent brighter under the pointer; enterEvent and
  // leaveEvent ask for the repaint that shows it.
  if (_hovered) fill = fill.lighter(118);
  painter.setPen(QPen(QColor::fromRgba(story_menu::kMenuCardBorder), 1));
  painter.setBrush(fill);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  IconFont::instance().paint(painter, _slot.damaged ? "warning" : "bookmark", QPointF(36, height() / 2.0), 28,
                             QColor::fromRgba(_slot.damaged ? material::kRed : material::kAmber400));
  const double left = 68;
  // The text ends 24 px plus the button's size from the right edge, and the button starts at 12 px
  // plus its size, so 12 px stay free between them. On a 560 px card that is 468 px less the
  // button's size. The lower bound of zero covers a card too narrow for any text.
  const double textWidth = std::max(0.0, width() - left - 16 - story_menu::MenuIconButton::kSize - 8);
  const QFont nameFont = weightedFont(16, QFont::DemiBold);
  const QFont detailFont = weightedFont(13);
  const QFontMetricsF nameMetrics(nameFont);
  const QFontMetricsF detailMetrics(detailFont);
  // Name line, a gap of 4 and detail line are centred as one block: half of the height they leave
  // over goes above the name. With a height of 80 and lines of 20 and 16, top is (80 - 20 - 4 -
  // 16) / 2 = 20.
  double top = (height() - nameMetrics.height() - 4 - detailMetrics.height()) / 2;
  painter.setFont(nameFont);
  painter.setPen(QColor::fromRgba(story_menu::kMenuInk));
  drawBoxedText(painter, QRectF(left, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                nameMetrics.elidedText(QString::fromStdString(_slot.slotName), Qt::ElideRight, textWidth));
  top += nameMetrics.height() + 4;
  painter.setFont(detailFont);
  painter.setPen(QColor::fromRgba(story_menu::kMenuMutedInk));
  drawBoxedText(painter, QRectF(left, top, textWidth, detailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                detailMetrics.elidedText(_detail, Qt::ElideRight, textWidth));
}

// --- SaveSlotsScreen -----------------------------------------------------------------------------

SaveSlotsScreen::SaveSlotsScreen(ScreenContext& context, QWidget* parent)
    : QWidget(parent), _context(context), _progressService(StoryProgressService::instance()) {
  setObjectName(QStringLiteral("saveSlotsScreen"));
  // The background is not cleared before painting, so paintEvent must fill the whole screen.
  setAttribute(Qt::WA_OpaquePaintEvent);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _topBar = new story_menu::MenuTopBar(QStringLiteral("Story Saves"), this);
  connect(_topBar->backButton(), &TapArea::tapped, this, [this] {
    Navigator* navigator = findNavigator(this);
    // A pop already under way makes further taps on back do nothing, so the screen below is not
    // popped as well.
    if (_closing || navigator == nullptr || !navigator->canPop()) return;
    _closing = true;
    navigator->pop();
  });
  layout->addWidget(_topBar);

  auto* body = new QWidget(this);
  auto* stack = new QVBoxLayout(body);
  stack->setContentsMargins(0, 0, 0, 0);
  // Ring, empty notice and list share this layout, and _rebuildList keeps exactly one of them
  // visible, which then has the space to itself.
  _ring = new ProgressRing(context.frames, 40, QColor::fromRgba(story_menu::kMenuAccent), body);
  stack->addWidget(_ring, 0, Qt::AlignCenter);
  _empty = new QWidget(body);
  _empty->setObjectName(QStringLiteral("saveSlotsEmpty"));
  auto* empty = new QVBoxLayout(_empty);
  empty->setSpacing(10);
  auto* icon = new QLabel(_empty);
  icon->setPixmap(
      IconFont::instance().pixmap("save", 64, QColor::fromRgba(story_menu::kMenuMutedInk), devicePixelRatioF()));
  icon->setAlignment(Qt::AlignCenter);
  empty->addStretch(1);
  empty->addWidget(icon);
  empty->addWidget(
      slotsLabel(QStringLiteral("No saves yet"), weightedFont(20, QFont::DemiBold), story_menu::kMenuInk, _empty));
  empty->addWidget(slotsLabel(QStringLiteral("Tap \"New save\" to snapshot your current progress."), weightedFont(14),
                              story_menu::kMenuMutedInk, _empty));
  empty->addStretch(1);
  stack->addWidget(_empty, 1);
  _scroll = new QScrollArea(body);
  _scroll->setObjectName(QStringLiteral("saveSlotsList"));
  // The page follows the width of the view, so cards shrink with the window; that is why no
  // horizontal scroll bar is needed.
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  stack->addWidget(_scroll, 1);
  layout->addWidget(body, 1);

  // A child of the screen and in no layout, so that it floats over the list; _placeNewSave gives
  // it its place.
  _newSaveButton = new HostPanelButton(QStringLiteral("New save"), "add", QColor::fromRgba(material::kDeepPurple),
                                       HostPanelButton::Style::filled, this);
  _newSaveButton->setObjectName(QStringLiteral("newSave"));
  _newSaveButton->setTextSize(15);
  connect(_newSaveButton, &TapArea::tapped, this, [this] { _tasks.spawn(_newSave(), "save slots new save"); });
  _notice = new SnackBar(this, context.scheduler);
  // Both calls need the widgets above: _rebuildList touches the ring, the list and the button, and
  // _load ends by using the notice.
  _rebuildList();
  _tasks.spawn(_load(), "save slots load");
}

// The coroutines use members and widgets through this and may be waiting on a dialog or the
// service, so they are cancelled before the members go.
SaveSlotsScreen::~SaveSlotsScreen() { _tasks.cancelAll(); }

std::optional<Future<RouteResult>> SaveSlotsScreen::open(QWidget* from, ScreenContext& context) {
  Navigator* navigator = findNavigator(from);
  if (navigator == nullptr) return std::nullopt;
  // The builder holds context by reference, so context has to outlive the route.
  return navigator->pushRoute(std::make_unique<StandardPageRoute>(
      RouteSettings{"story-saves", {}}, [&context](const RouteArgument&) -> std::unique_ptr<QWidget> {
        return std::make_unique<SaveSlotsScreen>(context);
      }));
}

bool SaveSlotsScreen::loadedSlot(const RouteResult& result) {
  // The pointer form of any_cast gives null for an empty result or another type instead of
  // throwing. Leaving without loading a slot therefore reads as false.
  const bool* loaded = std::any_cast<bool>(&result);
  return loaded != nullptr && *loaded;
}

void SaveSlotsScreen::paintEvent(QPaintEvent*) { story_menu::paintMenuGround(*this); }

void SaveSlotsScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // No layout moves the button, so each change of size has to place it again.
  _placeNewSave();
}

void SaveSlotsScreen::_placeNewSave() {
  // The size hint counts only where it exceeds 140 by 52. On a screen of 800 by 600 a button of
  // that least size lands at x = 800 - 24 - 140 = 636 and y = 600 - 24 - 52 = 524.
  const QSize size = _newSaveButton->sizeHint().expandedTo(QSize(140, 52));
  _newSaveButton->setGeometry(width() - kNewSaveMargin - size.width(), height() - kNewSaveMargin - size.height(),
                              size.width(), size.height());
  _newSaveButton->raise();
}

// Builds the page anew from _slots, _episodeTitles and _isLoading and does not patch the old one,
// so whoever changes one of these calls it afterwards. _cards ends up in the order of _slots.
void SaveSlotsScreen::_rebuildList() {
  _ring->setVisible(_isLoading);
  _empty->setVisible(!_isLoading && _slots.empty());
  _scroll->setVisible(!_isLoading && !_slots.empty());
  // The pointers are dropped first, since the cards they name go away with the old page.
  _cards.clear();
  // takeWidget hands the old page to the caller, who has to dispose of it. deleteLater waits for
  // the event loop, so a card whose signal is still being handled is not destroyed in the middle
  // of it.
  if (QWidget* old = _scroll->takeWidget()) old->deleteLater();
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("saveSlotsPage"));
  page->setAutoFillBackground(false);
  auto* outer = new QHBoxLayout(page);
  // The bottom margin is 24 + 52 + 24 = 100. The new-save button at its least height covers the
  // lowest 24 + 52 = 76 px, so the last card can be scrolled 24 px clear of it.
  outer->setContentsMargins(24, 24, 24, 24 + 52 + kNewSaveMargin);
  auto* column = new QWidget(page);
  column->setMaximumWidth(kColumnWidth);
  auto* rows = new QVBoxLayout(column);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(kSlotCardGap);
  for (const SaveSlot& slot : _slots) {
    const QString detail = QString::fromStdString(
        story_menu::slotDetailLine(slot, story_menu::slotDateText(slot.savedAt), _episodeTitles));
    auto* card = new SaveSlotCard(slot, detail, column);
    // A damaged slot cannot be loaded: a tap offers what can be done with it.
    connect(card, &TapArea::tapped, this, [this, slot] {
      if (slot.damaged)
        openSlotMenu(slot);
      else
        run(SlotAction::load, slot);
    });
    // Both handlers capture the slot by value: _load replaces _slots, and a reference into the old
    // vector would dangle.
    connect(card->menuButton(), &TapArea::tapped, this, [this, slot] { openSlotMenu(slot); });
    rows->addWidget(card);
    _cards.push_back(card);
  }
  // Takes up the spare height, so a few cards stay together at the top.
  rows->addStretch(1);
  outer->addWidget(column);
  _scroll->setWidget(page);
  story_menu::makeMenuScrollSeeThrough(*_scroll);
  _placeNewSave();
}

// The coroutine takes its slot by value and keeps it in its own frame, so it can go on after a
// rebuild has removed the card that was tapped.
void SaveSlotsScreen::openSlotMenu(const SaveSlot& slot) { _tasks.spawn(_slotMenu(slot), "save slot menu"); }

void SaveSlotsScreen::run(SlotAction action, const SaveSlot& slot) {
  // A choice made in the slot menu also arrives here, possibly after the screen began to close, so
  // the check sits here and not in the tap handlers.
  if (_closing) return;
  switch (action) {
    case SlotAction::load:
      _tasks.spawn(_loadSlot(slot), "save slot load");
      return;
    case SlotAction::overwrite:
      _tasks.spawn(_overwrite(slot), "save slot overwrite");
      return;
    case SlotAction::rename:
      _tasks.spawn(_rename(slot), "save slot rename");
      return;
    case SlotAction::remove:
      _tasks.spawn(_delete(slot), "save slot delete");
      return;
  }
}

void SaveSlotsScreen::_snack(const QString& text) {
  if (!_closing) _notice->showMessage(text);
}

// Serves the first fill and each refresh after a change. It does not switch the ring back on, so
// during a refresh the old cards stay up until the new slots have arrived.
Task<void> SaveSlotsScreen::_load() {
  // Titles are fetched once and kept. If no list comes back they stay empty, and the next load
  // asks again.
  if (_episodeTitles.empty()) {
    Task<StoryEpisodeListRef> listing = StoryLoaderService::instance().getAllEpisodes();
    const StoryEpisodeListRef episodes = co_await std::move(listing);
    if (episodes) _episodeTitles = story_menu::titlesOf(*episodes);
  }
  std::vector<SaveSlot> slots = co_await _progressService.getSaveSlots();
  // The member changes only after the read has finished, so a rebuild during the wait still sees
  // the old, complete list.
  _slots = std::move(slots);
  _isLoading = false;
  _rebuildList();
  const std::vector<std::int64_t> restored = _progressService.takeRestoredSlots();
  if (!restored.empty())
    _notice->showMessage(QString::fromStdString(restoredSlotsMessage(restored)), QColor(0xFF8E2A2A), kRestoredNoticeMs);
}

// Offers the actions as a bottom sheet and passes the choice to run. A sound slot gets load,
// overwrite, rename and delete; a damaged one gets delete alone, with a line that says why.
Task<void> SaveSlotsScreen::_slotMenu(SaveSlot slot) {
  const DialogLook look{QColor(0xFF1E1A2E)};
  const SheetChoice<SlotAction> remove{
      {"delete", QStringLiteral("Delete"), QString(), QColor::fromRgba(material::kRed)}, SlotAction::remove};
  // A damaged slot holds nothing to load or rename; overwriting it would hide that it was lost.
  std::vector<SheetChoice<SlotAction>> entries;
  if (!slot.damaged) {
    entries = {{{"play_arrow", QStringLiteral("Load")}, SlotAction::load},
               {{"save", QStringLiteral("Overwrite with current")}, SlotAction::overwrite},
               {{"edit", QStringLiteral("Rename")}, SlotAction::rename}};
  }
  entries.push_back(remove);
  Future<std::optional<SlotAction>> picked = BottomSheet::ask<SlotAction>(
      this, QString::fromStdString(slot.slotName), slot.damaged ? QStringLiteral("This save is damaged") : QString(),
      std::move(entries), look);
  const std::optional<SlotAction> action = co_await picked;
  // A sheet closed without a choice gives an empty optional, and nothing happens.
  if (action) run(*action, slot);
}

Task<bool> SaveSlotsScreen::_confirm(QString title, QString text) {
  Future<std::optional<bool>> asked =
      ConfirmDialog::confirm(this, std::move(title), std::move(text), QStringLiteral("Confirm"));
  const std::optional<bool> answer = co_await asked;
  // No answer counts as no, so callers go ahead only on an explicit yes.
  co_return answer.value_or(false);
}

// Gives the name to use, or none when there is nothing to go on with; callers stop on none. A
// dismissed dialog is passed to givenName as an empty optional, so that function decides both
// cases.
Task<std::optional<std::string>> SaveSlotsScreen::_promptName(QString title, QString initialText) {
  Future<std::optional<QString>> asked = TextPromptDialog::ask(
      this, TextPromptSpec{.title = title, .initialText = initialText, .fieldLabel = QStringLiteral("Name")});
  const std::optional<QString> answer = co_await asked;
  co_return story_menu::givenName(answer ? std::optional<std::string>(answer->toStdString()) : std::nullopt);
}

// Replaces the autosave with the slot after a confirmation, then closes the screen with the result
// true. On a refusal or a failed load the screen stays open.
Task<void> SaveSlotsScreen::_loadSlot(SaveSlot slot) {
  Task<bool> asked = _confirm(QStringLiteral("Load %1?").arg(quotedName(slot)),
                              QStringLiteral("Your current autosave will be replaced by this save."));
  const bool confirmed = co_await std::move(asked);
  // The screen may have begun to close while the question was open, so _closing is read again
  // after the wait; the other actions do the same.
  if (!confirmed || _closing) co_return;
  try {
    co_await _progressService.loadSaveSlot(slot.id);
  } catch (...) {
    // The slot went away meanwhile: the list stays as it is.
    log::warning("[StorySaves] Loading slot {} failed: {}", slot.id, errorText(std::current_exception()));
    co_return;
  }
  // Comes before _closing is set, since _snack shows nothing after that.
  _snack(QStringLiteral("Loaded %1").arg(quotedName(slot)));
  Navigator* navigator = findNavigator(this);
  if (_closing || navigator == nullptr || !navigator->canPop()) co_return;
  // Set before the pop, so that anything resuming during it already finds the screen closing.
  _closing = true;
  navigator->pop(RouteResult(true));
}

Task<void> SaveSlotsScreen::_overwrite(SaveSlot slot) {
  Task<bool> asked = _confirm(QStringLiteral("Overwrite %1?").arg(quotedName(slot)),
                              QStringLiteral("Replace this slot with your current progress."));
  const bool confirmed = co_await std::move(asked);
  if (!confirmed || _closing) co_return;
  // The slot is named by its id and not by its place in the list, which may have changed since the
  // tap.
  co_await _progressService.saveToSlot(slot.id);
  _snack(QStringLiteral("Overwrote %1").arg(quotedName(slot)));
  // Reads the slots again, so the card's detail line is built from what was just saved.
  co_await _load();
}

Task<void> SaveSlotsScreen::_rename(SaveSlot slot) {
  Task<std::optional<std::string>> prompted =
      _promptName(QStringLiteral("Rename save"), QString::fromStdString(slot.slotName));
  const std::optional<std::string> name = co_await std::move(prompted);
  if (!name || _closing) co_return;
  // No message follows as in the other actions; the reloaded card shows the new name.
  co_await _progressService.renameSaveSlot(slot.id, *name);
  co_await _load();
}

Task<void> SaveSlotsScreen::_delete(SaveSlot slot) {
  Task<bool> asked =
      _confirm(QStringLiteral("Delete %1?").arg(quotedName(slot)), QStringLiteral("This cannot be undone."));
  const bool confirmed = co_await std::move(asked);
  if (!confirmed || _closing) co_return;
  co_await _progressService.deleteSaveSlot(slot.id);
  // The name comes from the coroutine's own copy, which is still there after the slot has been
  // deleted.
  _snack(QStringLiteral("Deleted %1").arg(quotedName(slot)));
  co_await _load();
}

Task<void> SaveSlotsScreen::_newSave() {
  Task<std::optional<std::string>> prompted =
      _promptName(QStringLiteral("New save"), QString::fromStdString(story_menu::suggestedSlotName(_slots.size())));
  const std::optional<std::string> name = co_await std::move(prompted);
  // Without a name nothing is created, so backing out of the prompt leaves the slots as they were.
  if (!name || _closing) co_return;
  co_await _progressService.createSaveSlot(*name);
  _snack(QStringLiteral("Saved \"%1\"").arg(QString::fromStdString(*name)));
  co_await _load();
}

}  // namespace zv
