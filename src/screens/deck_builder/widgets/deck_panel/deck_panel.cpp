/*
 * Shows the deck being edited: a hand-painted header with the card count, the verdict and the
 * first error, above a scrolling column of sections. Data flows one way: each controller
 * notification runs the panel's refresh, which reads the current draft and passes it to the header
 * and every section, or shows the progress page while there is no draft. The header copies what it
 * needs into strings and flags, then measures and paints from those alone. Its measuring and
 * painting share one set of metrics, so a change to one needs the matching change in the other.
 */
#include "screens/deck_builder/widgets/deck_panel/deck_panel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "builders/deck_builder_controller.h"
#include "screens/deck_builder/widgets/deck_panel/castle_selection.h"
#include "screens/deck_builder/widgets/deck_panel/deck_list.h"
#include "screens/deck_builder/widgets/deck_panel/deck_panel_style.h"
#include "screens/deck_builder/widgets/deck_panel/deck_stats.h"
#include "screens/deck_builder/widgets/deck_panel/hero_selection.h"
#include "screens/deck_builder/widgets/deck_panel/relic_selection.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/progress_ring.h"

namespace zv {

namespace {

using deck_panel::panelFont;

// These heights and gaps are used both by heightForWidth and, as running offsets, by paintEvent.
// Without an error they add up to 14 + 28 + 6 + 20 + 12 = 80 pixels.
constexpr int kHeaderPadX = 16;
constexpr int kHeaderPadTop = 14;
constexpr int kHeaderPadBottom = 12;
constexpr int kHeaderTitleHeight = 28;
constexpr int kHeaderLineGap = 6;
constexpr int kHeaderVerdictHeight = 20;
constexpr int kHeaderErrorGap = 8;
constexpr int kHeaderErrorPad = 8;
constexpr int kHeaderErrorIcon = 16;
constexpr double kHeaderTitlePx = 18;
constexpr double kHeaderBadgePx = 12.5;
constexpr double kHeaderVerdictPx = 13;
constexpr double kHeaderErrorPx = 12;
constexpr int kPanelColumnMargin = 12;
constexpr int kPanelColumnSpacing = 12;

// One source for the error font, so the text is measured in the same font it is painted in.
QFont headerErrorFont() { return panelFont(kHeaderErrorPx); }

// "<n> <word>" with an "s" unless n is exactly 1.
QString headerCounted(std::size_t n, const QString& word) {
  // The first arg fills %1; the two-string arg then fills %2 and %3 in a single pass. So 1 gives
  // "1 issue", while 0 and 3 give "0 issues" and "3 issues".
  return QStringLiteral("%1 %2%3").arg(n).arg(word, n == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

// --- DeckPanelHeader -----------------------------------------------------------------------------

DeckPanelHeader::DeckPanelHeader(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("deckPanelHeader"));
  // A layout asks for heightForWidth only when the policy carries this flag; the height must
  // follow the width because the error text wraps.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

QColor DeckPanelHeader::countColor(std::int64_t total) {
  // Both bounds are inclusive and are the same constants the badge text prints.
  const bool inRange = total >= DeckDraft::kMinCards && total <= DeckDraft::kMaxCards;
  return QColor::fromRgba(inRange ? material::kGreen700 : material::kRed700);
}

// Replaces all of the header's state from the draft and keeps no reference to it.
void DeckPanelHeader::setDraft(const DeckDraft& draft) {
  _total = draft.totalCards();
  _badge = QStringLiteral("%1 / %2-%3").arg(_total).arg(DeckDraft::kMinCards).arg(DeckDraft::kMaxCards);
  const std::vector<ValidationIssue> errors = draft.errors();
  const std::vector<ValidationIssue> warnings = draft.warnings();
  _valid = errors.empty();
  _verdict = _valid ? QStringLiteral("Deck is valid and ready to play!")
                    : headerCounted(errors.size(), QStringLiteral("issue")) + QStringLiteral(" to fix");
  // Warnings are mentioned only beside a valid verdict; with errors present the note is empty and
  // paintEvent skips it.
  _warningNote =
      _valid && !warnings.empty()
          ? QStringLiteral("(") + headerCounted(warnings.size(), QStringLiteral("warning")) + QStringLiteral(")")
          : QString();
  // Only the first error's message is kept, though the verdict counts them all. Having a value
  // here is also what makes the header reserve room for the box.
  _firstError = errors.empty() ? std::nullopt : std::optional<QString>(QString::fromStdString(errors.front().message));
  // The error box may have appeared, gone or rewrapped, so the layout must ask for the height
  // again. The repaint is requested separately because the text can change while the size stays
  // the same.
  updateGeometry();
  update();
}

double DeckPanelHeader::errorBoxHeight(int width) const {
  if (!_firstError) return 0;
  // The wrap width left after margins, padding, icon and the gap of 8: width - 72, so 248 at a
  // width of 320. It must equal the width of the text rectangle in paintEvent, or the text could
  // wrap to more lines than the box has room for.
  const double textWidth = width - 2 * kHeaderPadX - 2 * kHeaderErrorPad - kHeaderErrorIcon - 8;
  const double text = QFontMetricsF(headerErrorFont())
                          .boundingRect(QRectF(0, 0, std::max(1.0, textWidth), 1e6), Qt::TextWordWrap, *_firstError)
                          .height();
  // At least as tall as the icon, so the box is never under 16 + 2 * 8 = 32 pixels.
  return std::max<double>(kHeaderErrorIcon, text) + 2 * kHeaderErrorPad;
}

int DeckPanelHeader::heightForWidth(int width) const {
  double height = kHeaderPadTop + kHeaderTitleHeight + kHeaderLineGap + kHeaderVerdictHeight + kHeaderPadBottom;
  if (_firstError) height += kHeaderErrorGap + errorBoxHeight(width);
  // Rounded up so that a fractional text height doesn't cut into the bottom padding.
  return static_cast<int>(std::ceil(height));
}

void DeckPanelHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), QColor::fromRgba(deck_panel::kHeaderGround));
  painter.fillRect(QRectF(0, height() - 1, width(), 1), QColor::fromRgba(deck_panel::kBoxBorder));

  const QFont badgeFont = panelFont(kHeaderBadgePx, QFont::Bold);
  // The badge is measured before the title is drawn, because the title gets only the room left of
  // it. The extra 20 leaves 10 pixels on either side of the text.
  const double badgeWidth = std::ceil(QFontMetricsF(badgeFont).horizontalAdvance(_badge)) + 20;
  const QRectF badge(width() - kHeaderPadX - badgeWidth, kHeaderPadTop + 2, badgeWidth, kHeaderTitleHeight - 4);
  const QFont titleFont = panelFont(kHeaderTitlePx, QFont::Bold);
  painter.setFont(titleFont);
  painter.setPen(QColor::fromRgba(deck_panel::kInk));
  const double titleRoom = std::max(0.0, badge.left() - kHeaderPadX - 8);
  drawBoxedText(painter, QRectF(kHeaderPadX, kHeaderPadTop, titleRoom, kHeaderTitleHeight),
                Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(titleFont).elidedText(QStringLiteral("Your Deck"), Qt::ElideRight, titleRoom));
  painter.setPen(Qt::NoPen);
  painter.setBrush(badgeColor());
  painter.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
  painter.setFont(badgeFont);
  painter.setPen(Qt::white);
  drawBoxedText(painter, badge, Qt::AlignCenter, _badge);

  const double verdictTop = kHeaderPadTop + kHeaderTitleHeight + kHeaderLineGap;
  const double middle = verdictTop + kHeaderVerdictHeight / 2.0;
  const QColor verdictColor = QColor::fromRgba(_valid ? material::kGreen : material::kOrange);
  IconFont::instance().paint(painter, _valid ? "check_circle" : "warning", {kHeaderPadX + 8.0, middle}, 16,
                             verdictColor);
  const QFont verdictFont = panelFont(kHeaderVerdictPx, QFont::DemiBold);
  painter.setFont(verdictFont);
  painter.setPen(verdictColor);
  // The icon takes 16 pixels from the left margin, and 6 more separate it from the text.
  const double verdictLeft = kHeaderPadX + 22;
  const double verdictRoom = std::max(0.0, width() - kHeaderPadX - verdictLeft);
  const QString verdict = QFontMetricsF(verdictFont).elidedText(_verdict, Qt::ElideRight, verdictRoom);
  drawBoxedText(painter, QRectF(verdictLeft, verdictTop, verdictRoom, kHeaderVerdictHeight),
                Qt::AlignLeft | Qt::AlignVCenter, verdict);
  if (!_warningNote.isEmpty()) {
    // Placed after the verdict as elided, not its full text, so the two don't overlap in a narrow
    // header.
    const double noteLeft = verdictLeft + QFontMetricsF(verdictFont).horizontalAdvance(verdict) + 6;
    const QFont noteFont = panelFont(12);
    const double noteRoom = std::max(0.0, width() - kHeaderPadX - noteLeft);
    painter.setFont(noteFont);
    painter.setPen(QColor::fromRgba(material::kYellow700));
    drawBoxedText(painter, QRectF(noteLeft, verdictTop, noteRoom, kHeaderVerdictHeight),
                  Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetricsF(noteFont).elidedText(_warningNote, Qt::ElideRight, noteRoom));
  }

  if (!_firstError) return;
  // The box starts at 14 + 28 + 6 + 20 + 8 = 76 and takes its height from the same function as
  // heightForWidth, which leaves the bottom padding free below it.
  const QRectF box(kHeaderPadX, verdictTop + kHeaderVerdictHeight + kHeaderErrorGap, width() - 2 * kHeaderPadX,
                   errorBoxHeight(width()));
  painter.setPen(QPen(withAlpha(QColor::fromRgba(material::kRed700), 0.8), 1));
  painter.setBrush(withAlpha(QColor::fromRgba(material::kRed900), 0.35));
  // Inset by half a pixel because the one-pixel pen is centred on the path; the border then stays
  // inside the box.
  painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  IconFont::instance().paint(
      painter, "error",
      {box.left() + kHeaderErrorPad + kHeaderErrorIcon / 2.0, box.top() + kHeaderErrorPad + kHeaderErrorIcon / 2.0},
      kHeaderErrorIcon, QColor::fromRgba(material::kRed300));
  painter.setFont(headerErrorFont());
  painter.setPen(QColor::fromRgba(material::kRed100));
  drawBoxedText(
      painter,
      box.adjusted(kHeaderErrorPad + kHeaderErrorIcon + 8, kHeaderErrorPad, -kHeaderErrorPad, -kHeaderErrorPad),
      Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, *_firstError);
}

// --- DeckPanel -----------------------------------------------------------------------------------

DeckPanel::DeckPanel(DeckBuilderController& controller, FrameTicker& frames, QWidget* parent)
    : QWidget(parent), _controller(controller) {
  setObjectName(QStringLiteral("deckPanel"));
  // Pages are addressed by the order they are added: 0 is the waiting page, 1 the deck page.
  // refresh and showsProgress depend on it.
  _pages = new QStackedLayout(this);

  auto* waiting = new QWidget(this);
  waiting->setObjectName(QStringLiteral("deckPanelWaiting"));
  auto* centre = new QVBoxLayout(waiting);
  _progress = new ProgressRing(frames, 36, QColor::fromRgba(ProgressRing::kDefaultColor), waiting);
  centre->addWidget(_progress, 0, Qt::AlignCenter);
  _pages->addWidget(waiting);

  _deckPage = new QWidget(this);
  _deckPage->setObjectName(QStringLiteral("deckPanelPage"));
  auto* page = new QVBoxLayout(_deckPage);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  _header = new DeckPanelHeader(_deckPage);
  page->addWidget(_header);
  _scroll = new QScrollArea(_deckPage);
  _scroll->setObjectName(QStringLiteral("deckPanelScroll"));
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("deckPanelContent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(kPanelColumnMargin, kPanelColumnMargin, kPanelColumnMargin, kPanelColumnMargin);
  column->setSpacing(kPanelColumnSpacing);
  _hero = new HeroSelection(controller, content);
  _castle = new CastleSelection(controller, content);
  _relic = new RelicSelection(controller, content);
  _stats = new DeckStats(frames, content);
  _list = new DeckList(controller, content);
  column->addWidget(_hero);
  column->addWidget(_castle);
  column->addWidget(_relic);
  column->addWidget(_stats);
  column->addWidget(_list);
  // Takes up spare height, so a short column stays at the top instead of spreading out.
  column->addStretch(1);
  // The scroll area takes ownership of the content, which was created without a parent. Its layout
  // has to be in place before this call.
  _scroll->setWidget(content);
  _scroll->setStyleSheet(deck_panel::scrollAreaStyle(content->objectName()));
  page->addWidget(_scroll, 1);
  _pages->addWidget(_deckPage);

  // The listener captures this, so its subscription is held as a member. Both lines come last
  // because refresh uses the pages and every section; the direct call shows a draft that already
  // exists without waiting for a notification.
  _changes = controller.addListener([this] { refresh(); });
  refresh();
}

bool DeckPanel::showsProgress() const { return _pages->currentIndex() == 0; }

void DeckPanel::refresh() {
  // Read anew on each run and never stored. Without a draft the sections keep their previous
  // contents, hidden behind the progress page.
  const DeckDraft* draft = _controller.draft();
  if (draft == nullptr) {
    _pages->setCurrentIndex(0);
    return;
  }
  _header->setDraft(*draft);
  _hero->setDraft(*draft);
  _castle->setDraft(*draft);
  _relic->setDraft(*draft);
  _stats->setDraft(*draft);
  _list->setDraft(*draft);
  // Switched last, so the deck page comes up with the header and all sections already holding the
  // new draft.
  _pages->setCurrentIndex(1);
}

void DeckPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(deck_panel::kPanelGround));
}

}  // namespace zv
