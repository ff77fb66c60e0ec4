/*
 * Builds the deck builder's screen: a top bar and, under it, a loading page, an error page or the
 * body with card browser and deck panel. The controller holds the deck, and its listener calls
 * refresh, which sets the page, badge, save buttons and preview from the controller's state.
 * Buttons start coroutine flows kept in _tasks; these ask their questions in dialogs and then call
 * the controller. Saving and loading go through finishing, which keeps the controller alive until
 * the call ends. The destructor stops the listener and the flows before it deletes the views.
 */
#include "screens/deck_builder/deck_builder_screen.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "builders/deck_builder_controller.h"
#include "core/time/clock.h"
#include "data/database_helper.h"
#include "navigation/nav_ext.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/deck_builder/widgets/card_browser/card_browser_panel.h"
#include "screens/deck_builder/widgets/card_preview/card_preview_overlay.h"
#include "screens/deck_builder/widgets/deck_panel/deck_panel.h"
#include "screens/deck_builder/widgets/dialogs/load_deck_dialog.h"
#include "screens/deck_builder/widgets/dialogs/save_deck_dialog.h"
#include "services/qt/qt_text.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/fullscreen_handler.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/progress_ring.h"
#include "widgets/snack_bar.h"
#include "widgets/tap_area.h"

namespace zv {

namespace {

constexpr QRgb kBuilderGround = 0xFF121116;
constexpr QRgb kBuilderBarGround = 0xFF1F1E26;
constexpr QRgb kBuilderBarLine = 0xFF33313D;
constexpr QRgb kBuilderInk = 0xFFECE6F5;
constexpr QRgb kBuilderSubtleInk = 0xFFA8A4B3;
constexpr QRgb kBuilderDivider = 0xFF2E2C38;
constexpr QRgb kBuilderAccent = 0xFFD0BCFF;

constexpr double kBuilderTitlePx = 20;
constexpr int kBadgeNamePx = 13;
constexpr int kBadgeCountPx = 12;
constexpr int kBadgeIconPx = 16;
constexpr int kBadgePadX = 12;
constexpr int kBadgeHeight = 30;
constexpr int kBadgeGap = 10;
constexpr int kActionIconPx = 18;
constexpr int kTabIconPx = 22;
constexpr int kTabTextPx = 13;
constexpr int kTabIndicator = 3;
constexpr int kStatusTextPx = 15;
constexpr int kFailedIconPx = 56;
constexpr int kLoadingRingPx = 44;

// The deck builder's word for a deck that has no name of its own yet.
const QString kUnnamedDeck = QStringLiteral("New Deck");

QString builderActionStyle() {
  return QStringLiteral(
      "QPushButton { color: #ECE6F5; background: transparent; border: none; border-radius: 18px;"
      " padding: 7px 12px; font-family: \"DejaVu Sans\"; font-size: 13px; font-weight: bold; }"
      "QPushButton:hover { background: rgba(208, 188, 255, 0.12); }"
      "QPushButton:pressed { background: rgba(208, 188, 255, 0.22); }"
      "QPushButton:disabled { color: rgba(236, 230, 245, 0.34); }");
}

QIcon builderIcon(std::string_view name, int size, QColor color) {
  QIcon icon;
  icon.addPixmap(IconFont::instance().pixmap(name, size, color, 2.0), QIcon::Normal);
  // Qt picks this fainter pixmap when the button is disabled, in step with the fainter text colour
  // that the style sheet sets for the same state.
  icon.addPixmap(IconFont::instance().pixmap(name, size, withAlpha(color, 0.34), 2.0), QIcon::Disabled);
  return icon;
}

QPushButton* builderAction(const QString& label, std::string_view icon, const QString& objectName, QWidget* parent) {
  auto* button = new QPushButton(label, parent);
  button->setObjectName(objectName);
  button->setIcon(builderIcon(icon, kActionIconPx, QColor::fromRgba(kBuilderAccent)));
  button->setIconSize(QSize(kActionIconPx, kActionIconPx));
  button->setCursor(Qt::PointingHandCursor);
  // Without focus a click on an action leaves the keyboard focus where it was, for instance in a
  // text field of the body.
  button->setFocusPolicy(Qt::NoFocus);
  button->setStyleSheet(builderActionStyle());
  return button;
}

QLabel* builderStatusLabel(const QString& text, QColor ink, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(viewFont(kStatusTextPx));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ink);
  label->setPalette(palette);
  return label;
}

// A saved deck's deletion for the load dialog; it holds the controller, so a dialog still open
// after the screen has gone never reaches a controller that is gone.
Task<bool> deleteHeldDeck(std::shared_ptr<DeckBuilderController> controller, std::string name) {
  // The name is a parameter by value, so it lives in the coroutine's frame and stays valid however
  // late the caller awaits the task.
  co_return co_await controller->deleteDeck(std::move(name));
}

// Runs a storage call while holding its controller and hands its answer on; a false answer stands
// for a call that failed outright.
Task<void> runHeldCall(std::shared_ptr<DeckBuilderController> controller, Task<bool> call,
                       std::shared_ptr<Completer<bool>> done) {
  bool answer = false;
  try {
    answer = co_await std::move(call);
  } catch (...) {
    log::warning("[DeckBuilderScreen] A storage call failed: {}", errorText(std::current_exception()));
  }
  // Reached after an exception too, with the answer still false. Without it the flow awaiting the
  // future would never go on.
  done->complete(answer);
  // Let go only after the answer is handed on. The call's own task refers to the controller, so
  // the hold must last at least until the call has finished.
  controller.reset();
}

// The three answers of a question about unsaved work: "cancel", "discard" and "save".
std::vector<DialogChoice<std::string>> threeWayChoices(const QString& discard, const QString& save) {
  // The flows compare the answer with these exact words, so a word changed here must be changed in
  // them as well. A dialog closed without a choice gives no word at all, which they treat like
  // "cancel".
  std::vector<DialogChoice<std::string>> choices;
  choices.push_back({DialogButton{QStringLiteral("Cancel")}, std::string("cancel")});
  choices.push_back({DialogButton{discard, DialogButtonStyle::destructiveText}, std::string("discard")});
  choices.push_back({DialogButton{save, DialogButtonStyle::filled}, std::string("save")});
  return choices;
}

// One tab of the narrow layout: an icon over its word.
class DeckBuilderTab final : public TapArea {
 public:
  DeckBuilderTab(std::string_view icon, QString label, QWidget* parent)
      : TapArea(parent), _icon(icon), _label(std::move(label)) {
    setCursor(Qt::PointingHandCursor);
    // Reads the member, because the label parameter has already been moved from.
    setAccessibleName(_label);
  }

  void setChosen(bool chosen) {
    _chosen = chosen;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = _chosen ? QColor::fromRgba(kBuilderAccent) : QColor::fromRgba(kBuilderSubtleInk);
    const QFont font = viewFont(kTabTextPx, true);
    const QFontMetricsF metrics(font);
    // Icon, a 4 px gap and the line of text are centred as one block. With a 16 px line the block
    // is 22 + 4 + 16 = 42 px, so in a tab 60 px high it starts at 9.
    const double block = kTabIconPx + 4 + metrics.height();
    const double top = (height() - block) / 2;
    IconFont::instance().paint(painter, _icon, QPointF(width() / 2.0, top + kTabIconPx / 2.0), kTabIconPx, ink);
    painter.setFont(font);
    painter.setPen(ink);
    drawBoxedText(painter, QRectF(0, top + kTabIconPx + 4, width(), metrics.height()), Qt::AlignCenter, _label);
    // Drawn last and along the bottom edge, over the tab's full width; the centred block above
    // does not move when the tab is chosen.
    if (_chosen) painter.fillRect(QRectF(0, height() - kTabIndicator, width(), kTabIndicator), ink);
  }

 private:
  std::string _icon;
  QString _label;
  bool _chosen = false;
};

}  // namespace

// --- DeckBadge -------------------------------------------------------------------------------------

DeckBadge::DeckBadge(QWidget* parent) : QWidget(parent), _name(kUnnamedDeck) {
  setObjectName(QStringLiteral("deckBadge"));
}

void DeckBadge::setDeck(QString name, std::int64_t total, bool valid) {
  _name = std::move(name);
  _total = total;
  _valid = valid;
  setToolTip(_name);
  // The width follows from the name and the count, so a new deck needs a new layout as well as a
  // repaint.
  updateGeometry();
  update();
}

QString DeckBadge::countText() const { return QStringLiteral("%1 cards").arg(_total); }

QColor DeckBadge::countColor() const {
  // Both limits count as inside: a deck of exactly kMinCards or kMaxCards cards is green. The
  // colour looks at the total alone, while the icon follows the validity given to setDeck, so a
  // green count can stand beside a warning icon.
  const bool outside = _total < DeckDraft::kMinCards || _total > DeckDraft::kMaxCards;
  return QColor::fromRgba(outside ? material::kOrange : material::kGreen);
}

QString DeckBadge::shownName() const {
  // sizeHint and paintEvent both take the name from here, so the width asked for matches the text
  // drawn. The tooltip set in setDeck keeps the full name.
  return QFontMetricsF(viewFont(kBadgeNamePx, true)).elidedText(_name, Qt::ElideRight, kMaxNameWidth);
}

QSize DeckBadge::sizeHint() const {
  const double name = QFontMetricsF(viewFont(kBadgeNamePx, true)).horizontalAdvance(shownName());
  const double count = QFontMetricsF(viewFont(kBadgeCountPx, true)).horizontalAdvance(countText());
  // Besides the texts the badge needs 12 + 10 + 6 + 16 + 12 = 56 px for padding, gaps and icon. A
  // name of 100 px and a count of 60 px therefore give a width of 216. paintEvent walks through
  // the same sums, so a changed gap has to change in both.
  const double width = kBadgePadX + name + kBadgeGap + count + 6 + kBadgeIconPx + kBadgePadX;
  return {static_cast<int>(std::ceil(width)), kBadgeHeight};
}

void DeckBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the middle of the 1 px outline on pixel centres, so the line stays
  // sharp and inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
  painter.setBrush(QColor(255, 255, 255, 18));
  painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);

  const QFont nameFont = viewFont(kBadgeNamePx, true);
  const QFont countFont = viewFont(kBadgeCountPx, true);
  const QFontMetricsF nameMetrics(nameFont);
  const QFontMetricsF countMetrics(countFont);
  const double middle = height() / 2.0;
  double x = kBadgePadX;
  painter.setFont(nameFont);
  painter.setPen(QColor::fromRgba(kBuilderInk));
  const QString name = shownName();
  // Each part is written into what the parts before it left of the badge, short of its icon.
  const double textRight = width() - kBadgePadX - kBadgeIconPx - 6;
  drawBoxedText(painter, QRectF(x, 0, textRight - x, height()), Qt::AlignLeft | Qt::AlignVCenter, name);
  x += nameMetrics.horizontalAdvance(name) + kBadgeGap;
  painter.setFont(countFont);
  painter.setPen(countColor());
  drawBoxedText(painter, QRectF(x, 0, textRight - x, height()), Qt::AlignLeft | Qt::AlignVCenter, countText());
  x += countMetrics.horizontalAdvance(countText()) + 6;
  IconFont::instance().paint(painter, _valid ? "check_circle" : "warning", QPointF(x + kBadgeIconPx / 2.0, middle),
                             kBadgeIconPx, QColor::fromRgba(_valid ? material::kGreen : material::kOrange));
}

// --- DeckBuilderTitle ------------------------------------------------------------------------------

DeckBuilderTitle::DeckBuilderTitle(QString text, QWidget* parent) : QWidget(parent), _text(std::move(text)) {
  setObjectName(QStringLiteral("deckBuilderTitle"));
  setAccessibleName(_text);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QString DeckBuilderTitle::shownText() const {
  // Shortened to the width the layout gave, at each paint; the accessible name keeps the whole
  // title.
  return QFontMetricsF(weightedFont(kBuilderTitlePx, QFont::DemiBold)).elidedText(_text, Qt::ElideRight, width());
}

QSize DeckBuilderTitle::sizeHint() const {
  const QFontMetricsF metrics(weightedFont(kBuilderTitlePx, QFont::DemiBold));
  // The extra pixel is slack for rounding, so a title given exactly its hint is not cut short with
  // an ellipsis.
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(_text))) + 1,
          static_cast<int>(std::ceil(metrics.height()))};
}

QSize DeckBuilderTitle::minimumSizeHint() const {
  const QFontMetricsF metrics(weightedFont(kBuilderTitlePx, QFont::DemiBold));
  // Room for the ellipsis alone is the least the title accepts, so in a narrow bar the layout can
  // take width from it and shownText shortens the words.
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("…")))) + 1,
          static_cast<int>(std::ceil(metrics.height()))};
}

void DeckBuilderTitle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(weightedFont(kBuilderTitlePx, QFont::DemiBold));
  painter.setPen(QColor::fromRgba(kBuilderInk));
  drawBoxedText(painter, rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

// --- DeckBuilderTopBar -----------------------------------------------------------------------------

DeckBuilderTopBar::DeckBuilderTopBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("deckBuilderTopBar"));
  setFixedHeight(kHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 0, 10, 0);
  row->setSpacing(4);

  _back = new QToolButton(this);
  _back->setObjectName(QStringLiteral("backButton"));
  _back->setToolTip(QStringLiteral("Back to Menu"));
  _back->setIcon(builderIcon("arrow_back", 24, QColor::fromRgba(kBuilderInk)));
  _back->setIconSize(QSize(24, 24));
  _back->setFixedSize(44, 44);
  _back->setCursor(Qt::PointingHandCursor);
  _back->setFocusPolicy(Qt::NoFocus);
  _back->setStyleSheet(
      QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 22px; }"
                     "QToolButton:hover { background: rgba(255, 255, 255, 0.10); }"
                     "QToolButton:pressed { background: rgba(255, 255, 255, 0.18); }"));
  row->addWidget(_back);
  row->addSpacing(6);
  _title = new DeckBuilderTitle(QStringLiteral("Deck Builder"), this);
  row->addWidget(_title);
  row->addSpacing(12);
  _badge = new DeckBadge(this);
  _badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  row->addWidget(_badge, 0, Qt::AlignVCenter);
  row->addStretch(1);
  row->addSpacing(8);
  _new = builderAction(QStringLiteral("NEW"), "add", QStringLiteral("newDeckButton"), this);
  _random = builderAction(QStringLiteral("RANDOM"), "shuffle", QStringLiteral("randomDeckButton"), this);
  _load = builderAction(QStringLiteral("LOAD"), "folder_open", QStringLiteral("loadDeckButton"), this);
  _save = builderAction(QStringLiteral("SAVE"), "save", QStringLiteral("saveDeckButton"), this);
  _saveAs = builderAction(QStringLiteral("SAVE AS"), "save_as", QStringLiteral("saveDeckAsButton"), this);
  // The tooltip holds the button's full word, and fitActions takes the text back from it when the
  // bar grows again; changing a tooltip therefore changes the label. The total width is summed
  // here, while each button still shows its word.
  for (QPushButton* button : {_new, _random, _load, _save, _saveAs}) {
    button->setToolTip(button->text());
    // Applies the style sheet now. Before that, sizeHint would not yet count the sheet's font and
    // padding, and the sum would be wrong.
    button->ensurePolished();
    _fullActionsWidth += button->sizeHint().width() + row->spacing();
    row->addWidget(button);
  }
  // Gives the bar its state before a draft exists: the unnamed deck with 0 cards and both save
  // buttons disabled.
  showDraft(nullptr);
}

void DeckBuilderTopBar::resizeEvent(QResizeEvent* event) {
  fitActions();
  QWidget::resizeEvent(event);
}

// Decides whether the actions show words or icons only. The width needed is worked out from the
// full-size buttons and not from their present state, so switching to icons cannot make the words
// seem to fit and set the bar flipping back and forth.
void DeckBuilderTopBar::fitActions() {
  if (_saveAs == nullptr) return;  // still being built
  const QMargins margins = layout()->contentsMargins();
  // Margins, back button and gaps make up a fixed 6 + 44 + 6 + 12 + 8 + 10 + 24 = 110 px. With a
  // title of 130, a badge of 216 and actions of 500 the bar needs 956 px; at 955 it turns compact.
  // The 6, 12 and 8 repeat the spacings added in the constructor and must follow them.
  const int needed = margins.left() + _back->width() + 6 + _title->sizeHint().width() + 12 +
                     _badge->sizeHint().width() + 8 + _fullActionsWidth + margins.right() + 6 * 4;
  const bool compact = width() < needed;
  // Setting texts and style sheets makes Qt lay out the row again, so this is done only when the
  // mode really changes, not at each step of a resize.
  if (compact == _compact) return;
  _compact = compact;
  for (QPushButton* button : {_new, _random, _load, _save, _saveAs}) {
    button->setText(compact ? QString() : button->toolTip());
    // The narrower padding is appended after the base sheet: between rules of equal weight the
    // later one wins. The base sheet alone restores the wide padding.
    button->setStyleSheet(builderActionStyle() +
                          (compact ? QStringLiteral("QPushButton { padding: 7px 9px; }") : QString()));
  }
}

void DeckBuilderTopBar::showDraft(const DeckDraft* draft) {
  if (draft == nullptr) {
    _badge->setDeck(kUnnamedDeck, 0, false);
  } else {
    _badge->setDeck(toQString(draft->deckName), draft->totalCards(), draft->isValid());
  }
  // Without a draft there is nothing to save. Otherwise the draft decides, so both buttons follow
  // each change that the controller reports.
  const bool canSave = draft != nullptr && draft->canSave();
  _save->setEnabled(canSave);
  _saveAs->setEnabled(canSave);
  // A longer name or count widens the badge, which can leave too little room for the words
  // although the bar itself has not been resized.
  fitActions();
}

void DeckBuilderTopBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kBuilderBarGround));
  painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(kBuilderBarLine));
}

// --- DeckBuilderTabBar -----------------------------------------------------------------------------

DeckBuilderTabBar::DeckBuilderTabBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("deckBuilderTabs"));
  setFixedHeight(kHeight);
  auto* row = new QHBoxLayout(this);
  // The bottom margin of 1 px keeps the tabs off the line that paintEvent draws there; as children
  // they would cover it.
  row->setContentsMargins(0, 0, 0, 1);
  row->setSpacing(0);
  _tabs[0] = new DeckBuilderTab("grid_view", QStringLiteral("Browse"), this);
  _tabs[1] = new DeckBuilderTab("list", QStringLiteral("Deck"), this);
  for (int i = 0; i < 2; ++i) {
    row->addWidget(_tabs[i], 1);
    // The new index is stored before the signal goes out, because the body's handler reads it back
    // through current() when it arranges itself.
    connect(_tabs[i], &TapArea::tapped, this, [this, i] {
      setCurrent(i);
      Q_EMIT chosen(i);
    });
  }
  setCurrent(0);
}

// An index other than 0 or 1 gives null, so a caller must check the answer for an index it has not
// verified.
TapArea* DeckBuilderTabBar::tab(int index) const { return index == 0 || index == 1 ? _tabs[index] : nullptr; }

void DeckBuilderTabBar::setCurrent(int index) {
  // An index outside the range is drawn to the nearest tab: -1 chooses Browse and 5 chooses Deck.
  // No signal is sent from here, so code that calls this directly must have the body arranged
  // itself.
  _current = std::clamp(index, 0, 1);
  // The cast holds because the constructor puts nothing but DeckBuilderTab objects into the array.
  for (int i = 0; i < 2; ++i) static_cast<DeckBuilderTab*>(_tabs[i])->setChosen(i == _current);
}

void DeckBuilderTabBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kBuilderBarGround));
  painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(kBuilderBarLine));
}

// --- DeckBuilderBody -------------------------------------------------------------------------------

DeckBuilderBody::Layout DeckBuilderBody::layoutFor(int width) {
  // Tested from the widest layout down, so each limit is the smallest width that still gets its
  // layout and anything narrower falls through to the tabs.
  if (width >= kSplitWidth) return Layout::split;
  if (width >= kSidePanelFromWidth) return Layout::sidePanel;
  return Layout::tabs;
}

DeckBuilderBody::DeckBuilderBody(DeckBuilderController& controller, Scheduler& scheduler, FrameTicker& frames,
                                 SnackBar& messages, QWidget* parent)
    : QWidget(parent),
      _browser(new CardBrowserPanel(controller, scheduler, messages, this)),
      _panel(new DeckPanel(controller, frames, this)),
      _divider(new QWidget(this)),
      _tabBar(new DeckBuilderTabBar(this)) {
  setObjectName(QStringLiteral("deckBuilderBody"));
  _divider->setObjectName(QStringLiteral("deckBuilderDivider"));
  // A plain QWidget paints no background of its own; with this set, Qt fills it with the Window
  // colour of the palette below.
  _divider->setAutoFillBackground(true);
  QPalette palette = _divider->palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(kBuilderDivider));
  _divider->setPalette(palette);
  // The tab bar only reports the choice; showing the other panel and giving it its place is done
  // by arrange.
  connect(_tabBar, &DeckBuilderTabBar::chosen, this, [this] { arrange(); });
  arrange();
}

void DeckBuilderBody::resizeEvent(QResizeEvent*) { arrange(); }

// Places the children by hand for the present width, at each resize and each change of tab.
// Browser and panel are the same two widgets in all layouts and are only moved, shown or hidden,
// so neither is rebuilt when the width crosses a limit.
void DeckBuilderBody::arrange() {
  _layout = layoutFor(width());
  const int w = width();
  const int h = height();
  if (_layout == Layout::tabs) {
    _divider->hide();
    _tabBar->show();
    _tabBar->setGeometry(0, 0, w, DeckBuilderTabBar::kHeight);
    // Below the height of the tab bar the content gets a height of 0 rather than a negative one.
    const QRect content(0, DeckBuilderTabBar::kHeight, w, std::max(0, h - DeckBuilderTabBar::kHeight));
    // The tab bar keeps its index while hidden in the wider layouts, so a return to the narrow one
    // shows the tab that was open before.
    const bool browsing = _tabBar->current() == 0;
    _browser->setVisible(browsing);
    _panel->setVisible(!browsing);
    (browsing ? static_cast<QWidget*>(_browser) : static_cast<QWidget*>(_panel))->setGeometry(content);
    return;
  }
  _tabBar->hide();
  const int shared = std::max(0, w - kDividerWidth);
  // The split layout gives the panel two fifths: of 1200 shared pixels it gets 480 and the browser
  // 720. The side panel layout gives it a fixed width, limited to what there is.
  const int panelWidth = _layout == Layout::split ? shared * 2 / 5 : std::min(kSidePanelWidth, shared);
  // The browser takes the remainder, so pixels lost when the two fifths are rounded down go to it
  // and leave no gap at the right edge.
  const int browserWidth = shared - panelWidth;
  _browser->setGeometry(0, 0, browserWidth, h);
  _divider->setGeometry(browserWidth, 0, kDividerWidth, h);
  _panel->setGeometry(browserWidth + kDividerWidth, 0, panelWidth, h);
  // The tabs layout may have hidden one of the two panels and the divider, so all three are shown
  // again.
  _browser->show();
  _divider->show();
  _panel->show();
}

// --- DeckBuilderScreen -----------------------------------------------------------------------------

DeckBuilderScreen::DeckBuilderScreen(ScreenContext& context, DatabaseHelper* database, const Clock* clock,
                                     QWidget* parent)
    : QWidget(parent),
      _scheduler(context.scheduler),
      _frames(context.frames),
      _clock(clock != nullptr ? *clock : Clock::instance()),
      _controller(std::make_shared<DeckBuilderController>(
          context.newRandom("deck_builder"), database != nullptr ? *database : DatabaseHelper::instance())) {
  setObjectName(QStringLiteral("deckBuilderScreen"));
  // Tells Qt not to clear the background first, which obliges paintEvent to fill the whole
  // rectangle each time.
  setAttribute(Qt::WA_OpaquePaintEvent);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _topBar = new DeckBuilderTopBar(this);
  column->addWidget(_topBar);
  auto* pages = new QWidget(this);
  pages->setObjectName(QStringLiteral("deckBuilderPages"));
  _pages = new QStackedLayout(pages);
  column->addWidget(pages, 1);

  _loading = new QWidget(pages);
  _loading->setObjectName(QStringLiteral("deckBuilderLoading"));
  auto* loading = new QVBoxLayout(_loading);
  loading->addStretch(1);
  _ring = new ProgressRing(_frames, kLoadingRingPx, QColor::fromRgba(kBuilderAccent), _loading);
  loading->addWidget(_ring, 0, Qt::AlignHCenter);
  loading->addSpacing(16);
  loading->addWidget(
      builderStatusLabel(QStringLiteral("Loading cards..."), QColor::fromRgba(kBuilderSubtleInk), _loading));
  loading->addStretch(1);
  _pages->addWidget(_loading);

  _failed = new QWidget(pages);
  _failed->setObjectName(QStringLiteral("deckBuilderFailed"));
  auto* failed = new QVBoxLayout(_failed);
  failed->setContentsMargins(32, 0, 32, 0);
  failed->addStretch(1);
  auto* errorIcon = new QLabel(_failed);
  errorIcon->setPixmap(
      IconFont::instance().pixmap("error_outline", kFailedIconPx, QColor::fromRgba(material::kRed), 2.0));
  failed->addWidget(errorIcon, 0, Qt::AlignHCenter);
  failed->addSpacing(16);
  _errorText = builderStatusLabel(QString(), QColor::fromRgba(material::kRed), _failed);
  _errorText->setObjectName(QStringLiteral("deckBuilderError"));
  failed->addWidget(_errorText);
  failed->addSpacing(16);
  _retry = new QPushButton(QStringLiteral("Retry"), _failed);
  _retry->setObjectName(QStringLiteral("retryButton"));
  _retry->setIcon(builderIcon("refresh", kActionIconPx, QColor::fromRgba(0xFF381E72)));
  _retry->setIconSize(QSize(kActionIconPx, kActionIconPx));
  _retry->setCursor(Qt::PointingHandCursor);
  _retry->setStyleSheet(
      QStringLiteral("QPushButton { color: #381E72; background: #D0BCFF; border: none; border-radius: 18px;"
                     " padding: 10px 22px; font-family: \"DejaVu Sans\"; font-size: 14px; font-weight: bold; }"
                     "QPushButton:hover { background: #DCCBFF; } QPushButton:pressed { background: #C3AAF5; }"));
  failed->addWidget(_retry, 0, Qt::AlignHCenter);
  failed->addStretch(1);
  _pages->addWidget(_failed);

  // Made before the body, which is given a reference to it for its card browser.
  _messages = new SnackBar(this, _scheduler);
  _body = new DeckBuilderBody(*_controller, _scheduler, _frames, *_messages, pages);
  _pages->addWidget(_body);

  // Each button starts its flow as a coroutine and returns at once. The flow may still be waiting
  // for a dialog when the next click comes, so flows cannot assume that they run alone.
  connect(_topBar->backButton(), &QToolButton::clicked, this, [this] { start(_confirmExit(), "leave check"); });
  connect(_topBar->newButton(), &QPushButton::clicked, this, [this] { start(_confirmNewDeck(), "new deck"); });
  connect(_topBar->randomButton(), &QPushButton::clicked, this, [this] { start(_confirmRandomDeck(), "random deck"); });
  connect(_topBar->loadButton(), &QPushButton::clicked, this, [this] { start(_showLoadDialog(), "load deck"); });
  connect(_topBar->saveButton(), &QPushButton::clicked, this, [this] { start(_handleSave(), "save deck"); });
  connect(_topBar->saveAsButton(), &QPushButton::clicked, this, [this] { start(_showSaveDialog(), "save deck as"); });
  connect(_retry, &QPushButton::clicked, this, [this] { start(_controller->retry(), "retry catalogue"); });

  // Registered before initialize is posted, so its first change notification already reaches
  // refresh.
  _changes = _controller->addListener([this] { refresh(); });
  _fullscreenAware = std::make_unique<FullscreenAware>(this, context.settings);
  // Called once by hand, since the listener runs only at changes and the pages need a first state.
  refresh();
  // Started on the scheduler rather than here, so the screen opens on its loading view whatever the
  // catalogue's speed, and a screen closed before then never starts it.
  _scheduler.post([guard = QPointer<DeckBuilderScreen>(this)] {
    if (guard != nullptr) guard->start(guard->_controller->initialize(), "deck builder start");
  });
}

DeckBuilderScreen::~DeckBuilderScreen() {
  // The listener goes first, so nothing calls refresh while the widgets are being taken down. Next
  // the flows are cancelled, because they use this screen after each await.
  _changes.cancel();
  _fullscreenAware.reset();
  _tasks.cancelAll();
  // The views read the controller as they go; they go first.
  const QList<QWidget*> children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* child : children) delete child;
}

void DeckBuilderScreen::registerRoute(RouteTable& routes, ScreenContext& context) {
  // The context is captured by reference and used each time the route is opened, so it must
  // outlive the route table's entry.
  routes.add(std::string(kRoute), [&context] { return std::make_unique<DeckBuilderScreen>(context); });
}

QWidget* DeckBuilderScreen::currentView() const { return _pages->currentWidget(); }

void DeckBuilderScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kBuilderGround));
}

// Flows started here belong to _tasks, and the destructor cancels them. That is what lets them use
// this screen after an await without checking that it still exists.
void DeckBuilderScreen::start(Task<void> flow, std::string label) { _tasks.spawn(std::move(flow), std::move(label)); }

// Brings the whole screen in line with the controller and keeps no state of its own, so it can run
// at any change and any number of times. Loading is tested before the error, so a retry shows the
// ring even if an earlier error is still set.
void DeckBuilderScreen::refresh() {
  _topBar->showDraft(_controller->draft());
  if (_controller->isLoading()) {
    _pages->setCurrentWidget(_loading);
  } else if (_controller->error()) {
    _errorText->setText(toQString(*_controller->error()));
    _pages->setCurrentWidget(_failed);
  } else {
    _pages->setCurrentWidget(_body);
  }
  // Comes last, because the preview is allowed only over the body and this reads the page chosen
  // just above.
  refreshPreview();
}

// Matches the overlay to the controller's preview card in three steps: drop an overlay that is
// unwanted or shows another card, update one that still fits, and otherwise make a new one.
void DeckBuilderScreen::refreshPreview() {
  const bool wanted =
      _pages->currentWidget() == _body && _controller->isPreviewVisible() && _controller->previewCard() != nullptr;
  if (_preview != nullptr && (!wanted || _preview->card() != _controller->previewCard())) {
    // Later, not now: the overlay's own close button may be what led here.
    _preview->hide();
    _preview->deleteLater();
    // Cleared at once although the widget lives a little longer, so the steps below can make the
    // next overlay in the same call.
    _preview = nullptr;
  }
  if (!wanted) return;
  if (_preview != nullptr) {
    // The same card is still shown, so only the draft is passed on. This is the path after a card
    // is added from the overlay, which thus stays open.
    _preview->setDeckDraft(_controller->draft());
    return;
  }
  // The callbacks hold a plain pointer. The overlay is a child of the body, and the destructor
  // deletes the body before the screen lets go of the controller. Holding a shared pointer to the
  // controller is therefore not needed here.
  DeckBuilderController* controller = _controller.get();
  const CardRef card = controller->previewCard();
  _preview = new CardPreviewOverlay(
      card, controller->draft(), [controller] { controller->hideCardPreview(); },
      [controller, card] { controller->addCard(*card); }, _body);
  _preview->show();
  _preview->raise();
}

void DeckBuilderScreen::showMessage(const QString& text, QRgb color) {
  _messages->showMessage(text, QColor::fromRgba(color), kMessageMs);
}

// Starts a storage call that is not tied to the screen. It is spawned outside _tasks, so cancelAll
// ends the flow that waits for the answer but not the call itself, and a save already begun can
// finish after the screen has closed. runHeldCall turns an exception into false, so callers handle
// just two outcomes.
Future<bool> DeckBuilderScreen::finishing(Task<bool> call) {
  auto done = std::make_shared<Completer<bool>>();
  spawn(runHeldCall(_controller, std::move(call), done), "deck builder storage call");
  return done->future();
}

// --- Flows -----------------------------------------------------------------------------------------
//
// Each question and storage call is asked for first and awaited by name: no temporary lives inside
// an awaited expression, which the compiler in use can destroy twice.

Task<void> DeckBuilderScreen::_handleSave() {
  const DeckDraft* draft = _controller->draft();
  if (draft == nullptr) co_return;
  // Copied before the await: the message should name the deck that was saved, and the draft may
  // have changed or been replaced by the time the answer arrives.
  const QString name = toQString(draft->deckName);
  const Future<bool> saving = finishing(_controller->saveDeck());
  const bool saved = co_await saving;
  if (saved) {
    showMessage(QStringLiteral("Deck \"%1\" saved").arg(name), material::kGreen);
  } else {
    showMessage(QStringLiteral("Failed to save deck"), material::kRed);
  }
}

Task<void> DeckBuilderScreen::_showSaveDialog() {
  const DeckDraft* draft = _controller->draft();
  const QString initial = draft != nullptr ? toQString(draft->deckName) : kUnnamedDeck;
  const Future<std::optional<QString>> asked = SaveDeckDialog::ask(this, initial);
  const std::optional<QString> name = co_await asked;
  // Stops without a message when the dialog was dismissed or the name is empty; the draft keeps
  // the name it had.
  if (!name || name->isEmpty()) co_return;
  // saveDeck takes no name and is given none here, so the name has to be on the draft before the
  // call.
  _controller->setDeckName(toStdString(*name));
  const Future<bool> saving = finishing(_controller->saveDeck());
  const bool saved = co_await saving;
  if (saved) {
    showMessage(QStringLiteral("Deck \"%1\" saved successfully").arg(*name), material::kGreen);
  } else {
    showMessage(QStringLiteral("Failed to save deck"), material::kRed);
  }
}

Task<void> DeckBuilderScreen::_showLoadDialog() {
  Task<std::vector<Json>> listing = _controller->getAllDecks();
  // The rows are awaited before a dialog exists, so an empty list is answered with a message
  // alone. They are moved into the dialog afterwards and must not be used in this flow again.
  std::vector<Json> rows = co_await std::move(listing);
  if (rows.empty()) {
    showMessage(QStringLiteral("No saved decks found"), material::kOrange);
    co_return;
  }
  const std::shared_ptr<DeckBuilderController> held = _controller;
  // The callback owns a share of the controller, and deleteHeldDeck copies it into its own frame,
  // so a deletion holds the controller even after the dialog has dropped the callback.
  LoadDeckDialog::DeleteDeck onDelete = [held](std::string deck) { return deleteHeldDeck(held, std::move(deck)); };
  const Future<std::optional<std::string>> asked =
      LoadDeckDialog::ask(this, std::move(rows), std::move(onDelete), _scheduler, _clock);
  const std::optional<std::string> name = co_await asked;
  if (!name) co_return;
  // Loading replaces the deck on the bench, so unsaved work is given up only when the player says so.
  if (_controller->hasUnsavedChanges()) {
    // Read again here and not before the dialog: two awaits have passed since the flow began, and
    // a pointer taken earlier might no longer be good.
    const DeckDraft* draft = _controller->draft();
    const QString current = draft != nullptr ? toQString(draft->deckName) : kUnnamedDeck;
    const Future<std::optional<bool>> discarding = ConfirmDialog::confirm(
        this, QStringLiteral("Discard unsaved changes to %1?").arg(current),
        QStringLiteral("Loading \"%1\" replaces the deck you are building.").arg(toQString(*name)),
        QStringLiteral("Discard & Load"), DialogButtonStyle::destructiveText);
    const std::optional<bool> discard = co_await discarding;
    // The answer has three states. An empty one, from a dismissed dialog, and false both differ
    // from true, so only a clear yes goes on to load.
    if (discard != true) co_return;
  }
  const Future<bool> loading = finishing(_controller->loadDeck(*name));
  const bool loaded = co_await loading;
  if (loaded) {
    showMessage(QStringLiteral("Deck \"%1\" loaded").arg(toQString(*name)), material::kGreen);
  } else {
    showMessage(QStringLiteral("Failed to load deck"), material::kRed);
  }
}

Future<std::optional<std::string>> DeckBuilderScreen::askAboutUnsavedWork(const QString& title, const QString& text,
                                                                          const QString& discard, const QString& save) {
  return ConfirmDialog::ask<std::string>(this, title, text, threeWayChoices(discard, save));
}

Future<std::optional<bool>> DeckBuilderScreen::askToReplace(const QString& title, const QString& text,
                                                            const QString& confirm) {
  return ConfirmDialog::confirm(this, title, text, confirm, DialogButtonStyle::filled);
}

// Replaces the deck with a random one, asking first when there is something to lose. An empty deck
// is replaced at once, a deck with unsaved changes brings up the three-way question, and a deck
// without such changes needs a plain confirmation.
Task<void> DeckBuilderScreen::_confirmRandomDeck() {
  const DeckDraft* draft = _controller->draft();
  if (draft != nullptr && draft->totalCards() > 0) {
    // Taken as a copy, because the name is used in messages after the awaits below, when the draft
    // pointer may no longer be good.
    const QString name = toQString(draft->deckName);
    if (_controller->hasUnsavedChanges()) {
      const Future<std::optional<std::string>> asked = askAboutUnsavedWork(
          QStringLiteral("Build Random Deck?"),
          QStringLiteral("Your deck \"%1\" has unsaved changes. Building a random deck will replace it.").arg(name),
          QStringLiteral("Discard & Randomize"), QStringLiteral("Save & Randomize"));
      const std::optional<std::string> choice = co_await asked;
      // No answer is tested first, since reading an empty optional is not allowed. "discard"
      // matches neither this test nor the next and goes straight on to the build.
      if (!choice || *choice == "cancel") co_return;
      if (*choice == "save") {
        const Future<bool> saving = finishing(_controller->saveDeck());
        if (co_await saving) showMessage(QStringLiteral("Deck \"%1\" saved").arg(name), material::kGreen);
      }
    } else {
      const Future<std::optional<bool>> asked = askToReplace(
          QStringLiteral("Build Random Deck?"),
          QStringLiteral("This will replace your current deck with a randomly generated one. You can load \"%1\" "
                         "again later from the LOAD menu.")
              .arg(name),
          QStringLiteral("Build Random"));
      const std::optional<bool> build = co_await asked;
      if (build != true) co_return;
    }
  }
  _controller->buildRandomDeck();
  // Fetched afresh, since building may have replaced the draft that the pointer at the top refers
  // to. Without a draft the message reports 0 cards.
  const DeckDraft* built = _controller->draft();
  showMessage(QStringLiteral("Random deck built with %1 cards").arg(built != nullptr ? built->totalCards() : 0),
              material::kOrange);
}

// Follows the same three ways as the random deck: no question for an empty deck, a three-way one
// for unsaved changes, a plain confirmation otherwise. A deck with a name but no cards counts as
// empty, so it is replaced without asking.
Task<void> DeckBuilderScreen::_confirmNewDeck() {
  const DeckDraft* draft = _controller->draft();
  if (draft != nullptr && draft->totalCards() > 0) {
    const QString name = toQString(draft->deckName);
    if (_controller->hasUnsavedChanges()) {
      const Future<std::optional<std::string>> asked = askAboutUnsavedWork(
          QStringLiteral("Unsaved Changes"),
          QStringLiteral("Your deck \"%1\" has unsaved changes. What would you like to do?").arg(name),
          QStringLiteral("Discard & Create New"), QStringLiteral("Save & Create New"));
      const std::optional<std::string> choice = co_await asked;
      // Leaves before anything has been touched, so the deck and its unsaved changes stay as they
      // were.
      if (!choice || *choice == "cancel") co_return;
      // A failed save still starts the new deck, as the player asked for one.
      if (*choice == "save") {
        const Future<bool> saving = finishing(_controller->saveDeck());
        // Success alone is reported. The future is a named variable here too, as the note above
        // the flows asks.
        if (co_await saving) showMessage(QStringLiteral("Deck \"%1\" saved").arg(name), material::kGreen);
      }
    } else {
      const Future<std::optional<bool>> asked = askToReplace(
          QStringLiteral("Create New Deck?"),
          QStringLiteral("Start a new empty deck? You can load \"%1\" again later from the LOAD menu.").arg(name),
          QStringLiteral("Create New"));
      const std::optional<bool> create = co_await asked;
      if (create != true) co_return;
    }
  }
  _controller->newDeck();
}

Task<void> DeckBuilderScreen::_confirmExit() {
  // Without unsaved changes there is no question and no await, so the flow runs straight through
  // to the navigation.
  if (_controller->hasUnsavedChanges()) {
    const Future<std::optional<bool>> asked =
        ConfirmDialog::confirm(this, QStringLiteral("Leave Deck Builder?"),
                               QStringLiteral("You have unsaved changes. Are you sure you want to leave?"),
                               QStringLiteral("Leave"), DialogButtonStyle::destructiveText);
    const std::optional<bool> leave = co_await asked;
    if (leave != true) co_return;
  }
  // A second click on the back button can start this flow again while the first still waits for
  // its answer. The flag is tested after the question, so whichever flow gets here first navigates
  // and the other ends, and the player is not taken back two screens.
  if (_leaving) co_return;
  _leaving = true;
  backOrFallback(this, kMainMenuRoute);
}

}  // namespace zv
