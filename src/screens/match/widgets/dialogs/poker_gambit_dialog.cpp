/*
 * Shows one poker gambit over the match window: two hands are revealed row by row, then their
 * names, then the result, and one PokerGambitResult goes out. A chain of one-shot timers drives
 * the reveal; each step sets a flag or starts an animation, and painting and hit-testing read that
 * state. A viewer who won and may choose picks cards and confirms; otherwise a timer closes the
 * dialog. Geometry is worked out in unscaled panel coordinates and mapped to the widget by one
 * transform. Confirming, timing out, closing and destruction all end in finish(), which answers
 * once.
 */
#include "screens/match/widgets/dialogs/poker_gambit_dialog.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <utility>

#include "services/qt/qt_text.h"
#include "widgets/box_shadow_layer.h"
#include "widgets/frame_ticker.h"
#include "widgets/painting/blur.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/curves.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/rounded_box.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr QRgb kNavy = 0xFF1A1A2E;

// fromRgba() keeps the alpha byte of the value, which the plain QColor(QRgb) constructor ignores.
QColor rgba(QRgb value) { return QColor::fromRgba(value); }
QColor white(double alpha = 1.0) { return withAlpha(Qt::white, alpha); }
QColor black(double alpha) { return withAlpha(Qt::black, alpha); }

// The panel's measures.
constexpr double kPadding = 20;
constexpr double kRadius = 16;
constexpr double kGap = 16;
constexpr double kGambitHeaderHeight = 32;
// The VS box has a fixed width between the two columns; the columns share what is left of the
// panel's inner width.
constexpr double kVsWidth = 64;
constexpr double kVsTop = 70;
constexpr double kVsHeight = 38;
constexpr double kColumnPadding = 10;
constexpr double kTitleHeight = 22;
constexpr double kNameHeight = 26;
constexpr double kHintHeight = 28;
constexpr double kRowHeight = 46;
constexpr double kRowMargin = 6;
// Two less than kRowHeight, so a card back sits centred in its row with one unit free above and
// below.
constexpr double kBackHeight = 44;
// The banner's strip has this height until the result shows and kBannerHeight after it, so the
// panel grows by 8 at that moment.
constexpr double kBlankBannerHeight = 40;
constexpr double kBannerHeight = 48;
constexpr double kButtonGap = 12;
constexpr double kButtonHeight = 48;

// Absolute spacing is added after each letter, the last one too, so a measured width includes one
// trailing gap.
QFont spacedFont(int pixelSize, bool bold, double spacing) {
  QFont font = viewFont(pixelSize, bold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  return font;
}

// A row of an icon and a text centred in `rect`; the icon is left out when `icon` is empty.
void paintIconText(QPainter& painter, const QRectF& rect, std::string_view icon, double iconSize,
                   const QColor& iconColor, double gap, const QString& text, const QFont& font, const QColor& color) {
  // The text is elided first and the pair centred afterwards, so a long text takes the room that
  // is left instead of pushing the icon out. In a box 200 wide with an icon of 22 and a gap of 6
  // the text gets at most 172; a text of 100 makes a pair of 128, which starts 64 left of the
  // centre.
  const QFontMetricsF metrics(font);
  const double available = rect.width() - (icon.empty() ? 0 : iconSize + gap);
  const QString shown = metrics.elidedText(text, Qt::ElideRight, std::max(0.0, available));
  const double textWidth = metrics.horizontalAdvance(shown);
  const double total = textWidth + (icon.empty() ? 0 : iconSize + gap);
  double x = rect.center().x() - total / 2;
  if (!icon.empty()) {
    // The icon is painted around its centre, so half its size is added to the left edge.
    IconFont::instance().paint(painter, icon, QPointF(x + iconSize / 2, rect.center().y()), iconSize, iconColor);
    x += iconSize + gap;
  }
  painter.setFont(font);
  painter.setPen(color);
  drawBoxedText(painter, QRectF(x, rect.top(), textWidth + 1, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

// Makes one driver for each index in the sequence; the index itself is thrown away and serves just
// to repeat the expression. Each driver is constructed directly in its array element, so none has
// to be copied or moved.
template <std::size_t... I>
std::array<AnimationDriver, sizeof...(I)> rowDrivers(Scheduler& scheduler, std::index_sequence<I...>) {
  return {((void)I, AnimationDriver(scheduler, PokerGambitDialog::kRowTurnMs))...};
}

// The place of a hand in the per-side arrays of the geometry: 0 is the viewer's own column, 1 the
// enemy's.
int handIndex(PokerGambitHand hand) { return hand == PokerGambitHand::player ? 0 : 1; }

}  // namespace

// Turns the state, which is kept by player 1 and player 2, into "mine" and "theirs" for the
// viewer. The comparison changes sign along with the hands, so above 0 means that the viewer won,
// whichever side that is: a comparison of -1 becomes 1 for player 2. A tie stays 0. The rest of
// the dialog relies on this and never asks which player is looking.
PokerGambitView pokerGambitViewFor(const PokerGambitState& gambit, Player viewer, bool takesChoice) {
  PokerGambitView view;
  const bool swapped = viewer == Player::player2;
  view.playerCards = swapped ? gambit.player2Hand : gambit.player1Hand;
  view.enemyCards = swapped ? gambit.player1Hand : gambit.player2Hand;
  view.playerResult = swapped ? gambit.player2Result : gambit.player1Result;
  view.enemyResult = swapped ? gambit.player1Result : gambit.player2Result;
  view.comparison = swapped ? -gambit.comparison : gambit.comparison;
  // Watching without choosing applies to a gambit that dismisses itself and to a viewer who has no
  // choice to make here; showResult() then closes on a timer even after a win.
  view.watchOnly = gambit.autoDismiss || !takesChoice;
  return view;
}

// --- The dialog -----------------------------------------------------------------------------------

PokerGambitDialog* PokerGambitDialog::show(QWidget* context, FrameTicker& frames, PokerGambitView view,
                                           std::function<void(const CardRef&)> onViewCard) {
  QWidget* window = context != nullptr ? context->window() : nullptr;
  auto* dialog = new PokerGambitDialog(window, frames, std::move(view), std::move(onViewCard));
  // The static show() of this class hides the one of QWidget, so the base has to be named.
  dialog->QWidget::show();
  dialog->raise();
  dialog->setFocus(Qt::PopupFocusReason);
  // The dialog schedules its own deletion when it finishes, so the pointer must not be used once
  // the result has arrived and the event loop has run again.
  return dialog;
}

// The timers and the animation drivers run on the scheduler of the frame ticker, so the reveal's
// steps and its movements follow the same clock.
PokerGambitDialog::PokerGambitDialog(QWidget* window, FrameTicker& frames, PokerGambitView view,
                                     std::function<void(const CardRef&)> onViewCard)
    : WindowCover(window),
      _frames(frames),
      _scheduler(frames.scheduler()),
      _view(std::move(view)),
      _onViewCard(std::move(onViewCard)),
      _playerCardControllers(rowDrivers(_scheduler, std::make_index_sequence<kRows>())),
      _opponentCardControllers(rowDrivers(_scheduler, std::make_index_sequence<kRows>())),
      _handNameController(_scheduler, kFadeInMs),
      _resultController(_scheduler, kFadeInMs) {
  setObjectName(QStringLiteral("pokerGambitDialog"));
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt sends move events only while a button is held, and the hand cursor would
  // not follow the pointer.
  setMouseTracking(true);
  coverWindow();
  // The reveal starts as the dialog shows: the first rows turn at once.
  runStep(0);
}

PokerGambitDialog::~PokerGambitDialog() {
  // Must be set before cancel(): it keeps finish() from hiding the widget and scheduling a second
  // deletion during its destruction. A dialog removed before it answered still completes its
  // result as cancelled; one that has answered is left alone by the check of _closed.
  _destroying = true;
  cancel();
}

// --- The reveal -----------------------------------------------------------------------------------

// Steps 0 to 4 turn the rows, 5 shows the hand names, 6 the result.
void PokerGambitDialog::runStep(int step) {
  // Each step starts the next one's timer, so at most one step is pending. The reveal times count
  // from the start of the reveal, so the wait is the difference of two neighbours: rows due at 500
  // and 900 would lie 400 ms apart. The last row hands over to the names, and the names to the
  // result, in the same way.
  if (_closed) return;
  if (step < kRows) {
    revealRow(step);
    if (step + 1 < kRows) {
      scheduleStep(step + 1,
                   kRowRevealMs[static_cast<std::size_t>(step + 1)] - kRowRevealMs[static_cast<std::size_t>(step)]);
    } else {
      scheduleStep(kRows, kHandNamesMs - kRowRevealMs.back());
    }
  } else if (step == kRows) {
    showHandNames();
    scheduleStep(kRows + 1, kResultMs - kHandNamesMs);
  } else {
    showResult();
  }
}

// The handle is kept because the callback uses the dialog: finish() cancels it so that no step
// runs after the close.
void PokerGambitDialog::scheduleStep(int step, std::int64_t delayMs) {
  _stepTimer = Timer::oneShot(_scheduler, delayMs, [this, step] { runStep(step); });
}

// The same row turns in both columns at once. Starting the drivers paints nothing by itself;
// ensureTicking() brings the frames that repaint them.
void PokerGambitDialog::revealRow(int row) {
  _playerCardControllers[static_cast<std::size_t>(row)].forward();
  _opponentCardControllers[static_cast<std::size_t>(row)].forward();
  ensureTicking();
  update(panelBounds());
}

void PokerGambitDialog::showHandNames() {
  _handNamesShown = true;
  _handNameController.forward();
  ensureTicking();
  update(panelBounds());
}

void PokerGambitDialog::showResult() {
  // Set before the panel is laid out again, since the banner's height depends on it; winner(), the
  // banner and the button read it too.
  _resultShown = true;
  _resultController.forward();
  // A win that may be chosen from waits for the player without a time limit. A tie, a loss and a
  // win that is only watched close by themselves.
  if (_view.comparison > 0 && !_view.watchOnly) {
    _selectionOpen = true;
  } else {
    _autoCloseTimer = Timer::oneShot(_scheduler, kAutoCloseDelayMs, [this] { _dismiss(); });
  }
  // The banner and the button grow the panel: over the steady backdrop, only where it was and now is
  // changes.
  const QRect before = panelBounds();
  // Runs after both flags are settled, because the geometry reads them. When a choice opens, the
  // banner adds 8 and the hint with its gap adds 34, so the unscaled panel gets 42 higher and is
  // centred anew; without a choice it gains just the 8.
  layOutPanel();
  update(QRegion(before) | panelBounds());
  ensureTicking();
}

// --- Choosing -------------------------------------------------------------------------------------

bool PokerGambitDialog::_playerCanSelect() const { return _view.comparison > 0 && _selectionOpen; }

void PokerGambitDialog::tapRow(PokerGambitHand hand, int row) {
  // A row that has not turned yet ignores taps, so its card cannot be opened before the reveal
  // reaches it.
  if (_closed || row < 0 || row >= kRows || !isRowRevealed(hand, row)) return;
  const std::vector<PokerCard>& cards = cardsOf(hand);
  // While choosing, one tap both changes the selection and opens the card. The callback comes
  // last, so this method reads nothing of the dialog after outside code has run.
  if (hand == PokerGambitHand::player && _playerCanSelect()) _toggleSelection(row);
  if (static_cast<std::size_t>(row) < cards.size() && _onViewCard)
    _onViewCard(cards[static_cast<std::size_t>(row)].card);
}

// Expects a row that tapRow() has already checked. The list keeps the order of the taps, which the
// badges show as numbers. A tap on a chosen row takes it out; a tap beyond the limit drops the
// oldest choice instead of being refused. With three to keep, rows 0, 1, 2 and then a tap on 4
// give 1, 2, 4, and another tap on 2 leaves 1, 4.
void PokerGambitDialog::_toggleSelection(int row) {
  if (!_playerCanSelect()) return;
  const auto chosen = std::find(_selectedIndices.begin(), _selectedIndices.end(), row);
  if (chosen != _selectedIndices.end()) {
    _selectedIndices.erase(chosen);
  } else {
    if (static_cast<int>(_selectedIndices.size()) >= kKeep) _selectedIndices.erase(_selectedIndices.begin());
    _selectedIndices.push_back(row);
  }
  update(panelBounds());
}

void PokerGambitDialog::_confirmSelection() {
  if (_closed || !hasActionButton() || !isActionEnabled()) return;
  // The indices go out in the order of the taps, not sorted, and count rows of the viewer's own
  // hand.
  finish(PokerGambitResult{.selectedIndices = _selectedIndices, .cancelled = false});
}

// The answer of the auto-close timer. It carries no selection in any case; a tie also counts as
// cancelled, while a loss or a watched win does not.
void PokerGambitDialog::_dismiss() {
  if (_closed || _dismissed) return;
  _dismissed = true;
  finish(PokerGambitResult{.selectedIndices = std::nullopt, .cancelled = _view.comparison == 0});
}

// Unlike _dismiss(), this reports a cancelled gambit whatever the comparison says. The destructor
// and closeEvent() use it, and after an answer it has no effect.
void PokerGambitDialog::cancel() { finish(PokerGambitResult{.selectedIndices = std::nullopt, .cancelled = true}); }

void PokerGambitDialog::finish(PokerGambitResult result) {
  if (_closed) return;
  // Set before anything else is taken down, so a call that comes back in here, for example from
  // the destructor, returns at once and the result is completed a single time.
  _closed = true;
  // Timers, frame callback and drivers are stopped before the dialog goes, since their callbacks
  // point at it.
  _stepTimer.cancel();
  _autoCloseTimer.cancel();
  _frame.cancel();
  for (AnimationDriver& driver : _playerCardControllers) driver.stop();
  for (AnimationDriver& driver : _opponentCardControllers) driver.stop();
  _handNameController.stop();
  _resultController.stop();
  releaseWindow();
  if (!_destroying) {
    hide();
    // Deletion is put off because finish() can be running inside one of the dialog's own event
    // handlers or timer callbacks.
    deleteLater();
  }
  // The answer goes out last, so whatever it sets off finds the window released and the dialog
  // hidden.
  _result.complete(std::move(result));
}

// --- What shows -----------------------------------------------------------------------------------

const std::vector<PokerCard>& PokerGambitDialog::cardsOf(PokerGambitHand hand) const {
  return hand == PokerGambitHand::player ? _view.playerCards : _view.enemyCards;
}

const PokerHandResult& PokerGambitDialog::resultOf(PokerGambitHand hand) const {
  return hand == PokerGambitHand::player ? _view.playerResult : _view.enemyResult;
}

// Empty on a tie, but also until the result shows. The column looks depend on that: the outcome is
// known from the start and must not show early.
std::optional<PokerGambitHand> PokerGambitDialog::winner() const {
  if (!_resultShown || _view.comparison == 0) return std::nullopt;
  return _view.comparison > 0 ? PokerGambitHand::player : PokerGambitHand::enemy;
}

// The eased progress of a row's turn, 0 for a row out of range. This curve runs past 1 before it
// settles, so a caller that needs a fraction has to clamp it.
double PokerGambitDialog::rowValue(PokerGambitHand hand, int row) const {
  if (row < 0 || row >= kRows) return 0;
  const auto& drivers = hand == PokerGambitHand::player ? _playerCardControllers : _opponentCardControllers;
  return curves::kEaseOutBack.transform(drivers[static_cast<std::size_t>(row)].value());
}

QString PokerGambitDialog::handNameText(PokerGambitHand hand) const {
  return _handNamesShown ? toQString(resultOf(hand).description) : QStringLiteral("???");
}

// Both columns look the same until there is a winner. Then the winner gets a thicker amber border
// and the trophy, and the loser a red border and half opacity.
PokerGambitColumnLook PokerGambitDialog::columnLook(PokerGambitHand hand) const {
  const std::optional<PokerGambitHand> won = winner();
  if (!won) return {white(0.38), 1, 1, false};
  if (*won == hand) return {rgba(material::kAmber400), 2, 1, true};
  return {rgba(material::kRed800), 1, 0.5, false};
}

bool PokerGambitDialog::showsHint(PokerGambitHand hand) const {
  return hand == PokerGambitHand::player && _playerCanSelect();
}

QString PokerGambitDialog::resultBannerText() const {
  if (!_resultShown) return {};
  if (_view.comparison == 0) return QStringLiteral("IT'S A TIE! Both players draw 1 card.");
  if (_view.comparison < 0) return QStringLiteral("ENEMY WINS! They add 3 cards to their hand.");
  return QStringLiteral("YOU WIN! Pick your spoils below.");
}

QColor PokerGambitDialog::resultBannerColor() const {
  if (_view.comparison == 0) return rgba(material::kBlue700);
  return rgba(_view.comparison < 0 ? material::kRed700 : material::kGreen700);
}

// Asks for the result as well as the win, since the geometry already holds a place for the button
// before the result shows.
bool PokerGambitDialog::hasActionButton() const { return _view.comparison > 0 && _resultShown; }

QString PokerGambitDialog::actionButtonText() const { return actionLabel(static_cast<int>(_selectedIndices.size())); }

// With three to keep, one chosen card gives "Select 2 more cards", two give "Select 1 more card"
// without the "s", and three give "Add to Hand (3/3)".
QString PokerGambitDialog::actionLabel(int chosen) {
  if (chosen >= kKeep) return QStringLiteral("Add to Hand (%1/%2)").arg(chosen).arg(kKeep);
  const int more = kKeep - chosen;
  return QStringLiteral("Select %1 more card%2").arg(more).arg(more == 1 ? QString() : QStringLiteral("s"));
}

// Clubs and spades are drawn white, as black would be lost on the dark panel. Any other suit text
// falls back to a dimmed white.
QColor PokerGambitDialog::_getSuitColor(std::string_view suit) {
  if (suit == "hearts" || suit == "diamonds") return rgba(material::kRed300);
  if (suit == "clubs" || suit == "spades") return Qt::white;
  return white(0.7);
}

// --- Layout ---------------------------------------------------------------------------------------

PokerGambitDialog::Geometry PokerGambitDialog::computeGeometry(double width) const {
  // Works from top to bottom in the panel's own coordinates: the width is given and the height
  // comes out at the end. Nothing is scaled here; layOutPanel() does that. With five rows the
  // height is 494 for a loss or a tie before the result, and 596 for a win with the choice open.
  Geometry g;
  g.width = width;
  const double inner = width - 2 * kPadding;
  double y = kPadding;
  g.header = QRectF(kPadding, y, inner, kGambitHeaderHeight);
  y += kGambitHeaderHeight + kGap;

  // At a panel width of 900 the inner width is 860, and two gaps of 16 and the VS box of 64 leave
  // 382 for each column. The enemy's column then starts at 498 and ends at 880, just inside the
  // right padding.
  const double columnWidth = std::max(0.0, (inner - 2 * kGap - kVsWidth) / 2);
  // Starts at the lower edge of the VS box, so the space below the header holds it even if the
  // columns were shorter.
  double tallest = kVsTop + kVsHeight;
  for (const PokerGambitHand hand : {PokerGambitHand::player, PokerGambitHand::enemy}) {
    const int side = handIndex(hand);
    const double x = hand == PokerGambitHand::player ? kPadding : kPadding + columnWidth + 2 * kGap + kVsWidth;
    const double innerX = x + kColumnPadding;
    const double innerWidth = columnWidth - 2 * kColumnPadding;
    double cy = y + kColumnPadding;
    g.titles[side] = QRectF(innerX, cy, innerWidth, kTitleHeight);
    cy += kTitleHeight + 10;
    g.names[side] = QRectF(innerX, cy, innerWidth, kNameHeight);
    cy += kNameHeight + 12;
    // The hint takes room in the viewer's column alone, so those rows move down by 34 when the
    // choice opens while the enemy's stay. Painting and hit-testing use the same rectangles and
    // move together.
    if (showsHint(hand)) {
      g.hints[side] = QRectF(innerX, cy, innerWidth, kHintHeight);
      cy += kHintHeight + 6;
    } else {
      g.hints[side] = QRectF();
    }
    for (int row = 0; row < kRows; ++row) {
      g.rows[side][static_cast<std::size_t>(row)] = QRectF(innerX, cy, innerWidth, kRowHeight);
      cy += kRowHeight + kRowMargin;
    }
    cy += kColumnPadding;
    g.columns[side] = QRectF(x, y, columnWidth, cy - y);
    tallest = std::max(tallest, cy - y);
  }
  g.vs = QRectF(kPadding + columnWidth + kGap, y + kVsTop, kVsWidth, kVsHeight);
  y += tallest + kGap;

  const double bannerHeight = _resultShown ? kBannerHeight : kBlankBannerHeight;
  g.banner = QRectF(kPadding, y, inner, bannerHeight);
  y += bannerHeight;
  // Depends on the win and not on whether the result shows, so the button's place is part of the
  // panel from the first layout and does not add to its growth later.
  if (_view.comparison > 0) {
    y += kButtonGap;
    g.button = QRectF(kPadding, y, inner, kButtonHeight);
    y += kButtonHeight;
  }
  g.height = y + kPadding;
  return g;
}

// Shared by the prefetch, the painting and panelBounds(). The three have to agree, or a repaint
// would miss the outer edge of the glow.
BoxShadow PokerGambitDialog::panelGlow() { return {withAlpha(rgba(material::kAmber700), 0.25), 2, 24}; }

// A new window size changes the backdrop too, so the whole widget is repainted here. showResult()
// calls layOutPanel() directly and repaints just the panel's area.
void PokerGambitDialog::relayout() {
  layOutPanel();
  update();
}

void PokerGambitDialog::layOutPanel() {
  const double screenWidth = width();
  const double screenHeight = height();
  // The panel takes three quarters of the window's width and up to 85 percent of its height, both
  // within limits. In a window of 1000 by 600 it is 750 wide and may be 510 high; a panel of 596
  // is then scaled by about 0.86 and shows about 642 wide.
  const double panelWidth = std::clamp(0.75 * screenWidth, 400.0, 900.0);
  const double maxHeight = std::clamp(0.85 * screenHeight, 400.0, 850.0);
  _geometry = computeGeometry(panelWidth);
  // A window too low for the whole panel gets it shrunk rather than cut.
  const double scale = std::min(1.0, maxHeight / _geometry.height);
  const double shownWidth = panelWidth * scale;
  const double shownHeight = _geometry.height * scale;
  // The later scale() call acts on a point before this translation does, so the offset is in
  // window pixels and the panel's corner lands exactly on it.
  _transform = QTransform::fromTranslate((screenWidth - shownWidth) / 2, (screenHeight - shownHeight) / 2);
  _transform.scale(scale, scale);
  // The panel's glow is made ahead on a spare thread while the dialog waits for its first frame.
  prefetchBoxShadow(panelRect(), kRadius * fitScale(), panelGlow());
}

QRectF PokerGambitDialog::panelRect() const {
  return _transform.mapRect(QRectF(0, 0, _geometry.width, _geometry.height));
}

// The area to repaint when something in the panel changes. It includes the reach of the glow and
// is rounded outwards, so smoothed edges on broken pixels are covered.
QRect PokerGambitDialog::panelBounds() const {
  const int reach = BoxShadowLayer::reachOf({panelGlow()});
  return panelRect().adjusted(-reach, -reach, reach, reach).toAlignedRect();
}

// Mapped to the widget's coordinates, those of the mouse events. A row out of range gives an empty
// rectangle, which contains no point.
QRectF PokerGambitDialog::rowRect(PokerGambitHand hand, int row) const {
  if (row < 0 || row >= kRows) return {};
  return _transform.mapRect(_geometry.rows[handIndex(hand)][static_cast<std::size_t>(row)]);
}

// Empty until the button shows, so neither a press nor the hand cursor can find it in its reserved
// place.
QRectF PokerGambitDialog::actionButtonRect() const {
  return hasActionButton() ? _transform.mapRect(_geometry.button) : QRectF();
}

// The gaps between rows belong to no row, so a tap there hits nothing.
std::optional<std::pair<PokerGambitHand, int>> PokerGambitDialog::rowAt(QPointF point) const {
  for (const PokerGambitHand hand : {PokerGambitHand::player, PokerGambitHand::enemy})
    for (int row = 0; row < kRows; ++row)
      if (rowRect(hand, row).contains(point)) return std::pair{hand, row};
  return std::nullopt;
}

// --- Input ----------------------------------------------------------------------------------------

void PokerGambitDialog::mousePressEvent(QMouseEvent* event) {
  // The barrier swallows every press: the match below waits for the answer.
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  const QPointF point = event->position();
  if (const auto row = rowAt(point)) {
    // Nothing follows the tap in this handler, because the card callback may run any code of the
    // owner.
    tapRow(row->first, row->second);
  } else if (actionButtonRect().contains(point)) {
    _confirmSelection();
  }
}

void PokerGambitDialog::mouseMoveEvent(QMouseEvent* event) {
  const QPointF point = event->position();
  const auto row = rowAt(point);
  // The hand appears just where a press would do something: not over rows still face down, and not
  // over a disabled button.
  const bool pointing =
      (row && isRowRevealed(row->first, row->second)) || (actionButtonRect().contains(point) && isActionEnabled());
  setCursor(pointing ? Qt::PointingHandCursor : Qt::ArrowCursor);
  event->accept();
}

void PokerGambitDialog::closeEvent(QCloseEvent* event) {
  // Answers before the close goes on, so whoever waits for the result is not left hanging when the
  // window system closes the dialog.
  cancel();
  QWidget::closeEvent(event);
}

// --- Frames ---------------------------------------------------------------------------------------

bool PokerGambitDialog::isAnimating() const {
  const auto running = [](const AnimationDriver& driver) { return driver.isAnimating(); };
  return std::any_of(_playerCardControllers.begin(), _playerCardControllers.end(), running) ||
         std::any_of(_opponentCardControllers.begin(), _opponentCardControllers.end(), running) ||
         _handNameController.isAnimating() || _resultController.isAnimating();
}

void PokerGambitDialog::ensureTicking() {
  // One frame callback serves every running animation, so starting another while it is active adds
  // nothing. A closed dialog gets no new frames.
  if (_closed || _frame.isActive()) return;
  _frame = _frames.addFrameCallback([this](std::int64_t) { onFrame(); });
}

void PokerGambitDialog::onFrame() {
  // Repaints before it looks whether anything still moves, so the frame in which the last
  // animation ends is painted at its final values.
  update(panelBounds());
  if (!isAnimating()) _frame.cancel();
}

// --- Painting -------------------------------------------------------------------------------------

void PokerGambitDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // The backdrop and the glow are painted in widget coordinates, which is why the glow's radius is
  // scaled by hand. After the transform is set, the panel's parts use the unscaled measures of the
  // geometry.
  painter.fillRect(rect(), black(0.54));
  paintBoxShadow(painter, panelRect(), kRadius * fitScale(), panelGlow());

  painter.setTransform(_transform);
  paintRoundedBox(painter, QRectF(0, 0, _geometry.width, _geometry.height), kRadius, rgba(kNavy),
                  rgba(material::kAmber700), 2);
  paintHeader(painter);
  paintColumn(painter, PokerGambitHand::player);
  paintVs(painter);
  paintColumn(painter, PokerGambitHand::enemy);
  paintResultBanner(painter);
  paintActionButton(painter);
}

void PokerGambitDialog::paintHeader(QPainter& painter) const {
  const QFont font = spacedFont(26, true, 2);
  const QString title = QStringLiteral("JOKER'S GAMBIT");
  const double textWidth = QFontMetricsF(font).horizontalAdvance(title);
  const QRectF& box = _geometry.header;
  // Dice, gap, title, gap, dice. A title 300 wide makes 388, centred in the header; the title
  // starts 44 in, after the first icon and its gap, and the icons are placed by their centres, 16
  // from either end.
  const double total = 32 + 12 + textWidth + 12 + 32;
  const double x = box.center().x() - total / 2;
  const QColor dice = rgba(material::kAmber400);
  IconFont::instance().paint(painter, "casino", QPointF(x + 16, box.center().y()), 32, dice);
  painter.setFont(font);
  painter.setPen(rgba(material::kAmber300));
  drawBoxedText(painter, QRectF(x + 44, box.top(), textWidth + 4, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                title);
  IconFont::instance().paint(painter, "casino", QPointF(x + total - 16, box.center().y()), 32, dice);
}

void PokerGambitDialog::paintVs(QPainter& painter) const {
  paintRoundedBox(painter, _geometry.vs, 10, withAlpha(rgba(material::kRed900), 0.5), rgba(material::kRed700), 1);
  painter.setFont(spacedFont(22, true, 2));
  painter.setPen(Qt::white);
  // The letter spacing trails the last letter; half of it moves the word back to the centre.
  drawBoxedText(painter, _geometry.vs.translated(1, 0), Qt::AlignCenter, QStringLiteral("VS"));
}

void PokerGambitDialog::paintColumn(QPainter& painter, PokerGambitHand hand) const {
  const int side = handIndex(hand);
  const PokerGambitColumnLook look = columnLook(hand);
  // An empty winner equals neither hand, so before the result and on a tie this is false for both
  // columns.
  const bool won = winner() == hand;
  painter.save();
  painter.setOpacity(look.opacity);
  paintRoundedBox(painter, _geometry.columns[side], 10, black(0.26), look.border, look.borderWidth);

  const QString title = hand == PokerGambitHand::player ? QStringLiteral("Your Hand") : QStringLiteral("Enemy Hand");
  paintIconText(painter, _geometry.titles[side], look.trophy ? "emoji_events" : "", 22, rgba(material::kAmber400), 6,
                title, viewFont(16, true), won ? rgba(material::kAmber300) : white(0.7));

  const QRectF& nameBox = _geometry.names[side];
  if (!_handNamesShown) {
    painter.setFont(viewFont(14, true));
    painter.setPen(white(0.24));
    drawBoxedText(painter, nameBox, Qt::AlignCenter, handNameText(hand));
  } else {
    const QFont font = viewFont(14, true);
    const QString text = handNameText(hand);
    const QFontMetricsF metrics(font);
    // The chip is the text with 12 on either side, at most as wide as the column's inner width: a
    // text of 100 gives 124. If the column is the limit, the text is elided to the chip's width
    // less 24.
    const double chipWidth = std::min(nameBox.width(), metrics.horizontalAdvance(text) + 24);
    const QRectF chip(nameBox.center().x() - chipWidth / 2, nameBox.top(), chipWidth, nameBox.height());
    painter.save();
    // setOpacity() replaces the value instead of multiplying it, so the column's own opacity is
    // multiplied in. In the loser's column a name half faded in is drawn at 0.25.
    painter.setOpacity(painter.opacity() *
                       std::clamp(curves::kEaseOut.transform(_handNameController.value()), 0.0, 1.0));
    if (won) {
      paintRoundedBox(painter, chip, 6, withAlpha(rgba(material::kAmber900), 0.4), rgba(material::kAmber700), 1);
    } else {
      paintRoundedBox(painter, chip, 6, black(0.38), white(0.24), 1);
    }
    painter.setFont(font);
    painter.setPen(won ? rgba(material::kAmber200) : white(0.6));
    drawBoxedText(painter, chip.adjusted(12, 0, -12, 0), Qt::AlignCenter,
                  metrics.elidedText(text, Qt::ElideRight, std::max(0.0, chip.width() - 24)));
    painter.restore();
  }

  if (showsHint(hand)) {
    const QRectF& hint = _geometry.hints[side];
    paintRoundedBox(painter, hint, 6, withAlpha(rgba(material::kGreen900), 0.4), rgba(material::kGreen700), 1);
    paintIconText(painter, hint.adjusted(8, 0, -8, 0), "touch_app", 16, rgba(material::kGreen300), 6,
                  QStringLiteral("Tap 3 cards to keep"), viewFont(13, true), rgba(material::kGreen200));
  }

  for (int row = 0; row < kRows; ++row) {
    const QRectF& rect = _geometry.rows[side][static_cast<std::size_t>(row)];
    const double v = rowValue(hand, row);
    // Exactly 0 means that the turn has not begun, and the back is painted; any other value paints
    // the card itself.
    if (v == 0.0) {
      paintCardBack(painter, rect, row);
      continue;
    }
    // Clamping takes off the curve's overshoot, so a card never grows beyond its row. Halfway, at
    // 0.5, it is drawn at 0.9 of its size and half opaque; at 1 it is full in both.
    const double shown = std::clamp(v, 0.0, 1.0);
    const double size = 0.8 + 0.2 * shown;
    painter.save();
    painter.setOpacity(painter.opacity() * shown);
    // Moving to the centre, scaling and moving back makes the card grow around its own middle
    // instead of the panel's corner.
    painter.translate(rect.center());
    painter.scale(size, size);
    painter.translate(-rect.center());
    paintCardRow(painter, rect, hand, row);
    painter.restore();
  }
  painter.restore();
}

void PokerGambitDialog::paintCardBack(QPainter& painter, const QRectF& rect, int row) const {
  const QRectF back(rect.left(), rect.top() + (rect.height() - kBackHeight) / 2, rect.width(), kBackHeight);
  paintRoundedBox(painter, back, 8, withAlpha(rgba(material::kIndigo900), 0.4),
                  withAlpha(rgba(material::kIndigo700), 0.3), 1);
  QFont font = viewFont(12, false, true);
  paintIconText(painter, back.adjusted(10, 0, -10, 0), "layers", 14, withAlpha(rgba(material::kIndigo400), 0.5), 6,
                QStringLiteral("Card %1").arg(row + 1), font, withAlpha(rgba(material::kIndigo300), 0.5));
}

void PokerGambitDialog::paintCardRow(QPainter& painter, const QRectF& rect, PokerGambitHand hand, int row) const {
  const std::vector<PokerCard>& cards = cardsOf(hand);
  // A hand with fewer cards than rows leaves the remaining rows empty once they have turned.
  if (static_cast<std::size_t>(row) >= cards.size()) return;
  const PokerCard& poker = cards[static_cast<std::size_t>(row)];
  // While the choice is open, the viewer's rows carry a badge on the left and lose the information
  // mark and the underline; the enemy's rows keep their plain look.
  const bool selectable = hand == PokerGambitHand::player && _playerCanSelect();
  const auto place = std::find(_selectedIndices.begin(), _selectedIndices.end(), row);
  const bool chosen = selectable && place != _selectedIndices.end();

  if (chosen) {
    paintRoundedBox(painter, rect, 8, withAlpha(rgba(material::kGreen900), 0.5), rgba(material::kGreen400), 2);
  } else if (selectable) {
    paintRoundedBox(painter, rect, 8, withAlpha(rgba(material::kAmber900), 0.15),
                    withAlpha(rgba(material::kAmber600), 0.6), 2);
  } else {
    paintRoundedBox(painter, rect, 8, black(0.38), white(0.12), 1);
  }

  double x = rect.left() + 12;
  const double right = rect.right() - 12;
  const double cy = rect.center().y();
  if (selectable) {
    const QRectF badge(x, cy - 13, 26, 26);
    if (chosen) {
      paintRoundedBox(painter, badge, 5, rgba(material::kGreen700), rgba(material::kGreen400), 1.5);
      painter.setFont(viewFont(14, true));
      painter.setPen(Qt::white);
      // The number is the place in the tap order, so dropping the oldest choice renumbers the
      // others.
      drawBoxedText(painter, badge, Qt::AlignCenter, QString::number(place - _selectedIndices.begin() + 1));
    } else {
      paintRoundedBox(painter, badge, 5, withAlpha(rgba(material::kAmber900), 0.3), rgba(material::kAmber600), 1.5);
      IconFont::instance().paint(painter, "add", badge.center(), 16, rgba(material::kAmber400));
    }
    x += 26 + 8;
  }

  painter.setFont(viewFont(16, true));
  painter.setPen(_getSuitColor(poker.suit));
  drawBoxedText(painter, QRectF(x, rect.top(), 40, rect.height()), Qt::AlignCenter, toQString(poker.display()));
  x += 40 + 8;

  // The right-hand end: the type chip, then the information mark of a card that only opens.
  double end = right;
  // Keeps 16 for the information mark and 6 for the gap before it. In a row 362 wide without a
  // badge and with a chip of 50, the chip spans 278 to 328 and the name gets 60 to 270.
  if (!selectable) end -= 16 + 6;
  const QFont chipFont = viewFont(10);
  // An entry without a card leaves type, karma and name empty: no chip, no name and no underline
  // are drawn, and the suit and rank text still shows.
  const QString type = poker.card != nullptr ? toQString(poker.card->type).toUpper() : QString();
  const double chipWidth = type.isEmpty() ? 0 : QFontMetricsF(chipFont).horizontalAdvance(type) + 12;
  const QString karma = poker.card != nullptr ? toQString(poker.card->karma) : QString();
  const QColor karmaColor = rgba(karma == QStringLiteral("white")   ? material::kAmber
                                 : karma == QStringLiteral("black") ? material::kDeepPurple
                                                                    : material::kGrey);
  if (chipWidth > 0) {
    const QRectF chip(end - chipWidth, cy - 9, chipWidth, 18);
    paintRoundedBox(painter, chip, 4, withAlpha(karmaColor, 0.2), Qt::transparent, 0);
    painter.setFont(chipFont);
    painter.setPen(karmaColor);
    drawBoxedText(painter, chip, Qt::AlignCenter, type);
  }
  if (!selectable) IconFont::instance().paint(painter, "info_outline", QPointF(right - 8, cy), 16, white(0.38));

  // The name gets what the chip leaves over; the 8 between them is dropped when there is no chip.
  const double nameRight = end - chipWidth - (chipWidth > 0 ? 8 : 0);
  const QFont nameFont = [] {
    QFont font = viewFont(14);
    font.setWeight(QFont::Medium);
    return font;
  }();
  const QFontMetricsF metrics(nameFont);
  const QString name = poker.card != nullptr ? toQString(poker.card->name) : QString();
  const QString shownName = metrics.elidedText(name, Qt::ElideRight, std::max(0.0, nameRight - x));
  painter.setFont(nameFont);
  painter.setPen(Qt::white);
  const QRectF nameBox(x, rect.top(), std::max(0.0, nameRight - x), rect.height());
  drawBoxedText(painter, nameBox, Qt::AlignLeft | Qt::AlignVCenter, shownName);
  if (!selectable && !shownName.isEmpty()) {
    // Underlined as a link to the card's view.
    const double baseline = cy + metrics.ascent() / 2 - metrics.descent() / 2 + 2;
    // Text centred on cy has its baseline at cy plus half of ascent less descent; with 14 and 4
    // that is 5 below the centre. The extra 3.5 puts the line just under the letters, as long as
    // the elided name.
    painter.setPen(QPen(white(0.38), 1));
    painter.drawLine(QPointF(x, baseline + 1.5), QPointF(x + metrics.horizontalAdvance(shownName), baseline + 1.5));
  }
}

void PokerGambitDialog::paintResultBanner(QPainter& painter) const {
  if (!_resultShown) return;
  painter.save();
  painter.setOpacity(std::clamp(curves::kEaseOut.transform(_resultController.value()), 0.0, 1.0));
  const QColor color = resultBannerColor();
  paintRoundedBox(painter, _geometry.banner, 10, withAlpha(color, 0.3), color, 1.5);
  // The trophy stands for a win; a tie or a loss replaces it.
  std::string_view icon = "emoji_events";
  if (_view.comparison == 0) icon = "handshake";
  if (_view.comparison < 0) icon = "sentiment_very_dissatisfied";
  paintIconText(painter, _geometry.banner.adjusted(20, 0, -20, 0), icon, 24, Qt::white, 10, resultBannerText(),
                viewFont(15, true), Qt::white);
  painter.restore();
}

void PokerGambitDialog::paintActionButton(QPainter& painter) const {
  if (!hasActionButton()) return;
  painter.save();
  // Fades in on the same driver as the banner, so the two appear together.
  painter.setOpacity(std::clamp(curves::kEaseOut.transform(_resultController.value()), 0.0, 1.0));
  // A disabled button is still painted, in grey, because its label tells how many cards are
  // missing.
  const bool enabled = isActionEnabled();
  paintRoundedBox(painter, _geometry.button, 8, rgba(enabled ? material::kGreen700 : material::kGrey800),
                  Qt::transparent, 0);
  paintIconText(painter, _geometry.button.adjusted(16, 0, -16, 0), "library_add", 20, enabled ? Qt::white : white(0.6),
                8, actionButtonText(), viewFont(15, true), enabled ? Qt::white : white(0.6));
  painter.restore();
}

}  // namespace zv
