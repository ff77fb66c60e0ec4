/*
 * Builds a modal list of confidants, each with its name, arcana and rank. The constructor does all
 * the work: it assembles the header and divider, then adds either a short text for an empty list
 * or a scroll area with one row per confidant. Ranks are read from the world's variables once, at
 * that moment, so later changes to them do not reach an open panel. A row keeps its own confidant
 * and rank and paints itself from these without child widgets.
 */
#include "screens/world/widgets/world_confidants_overlay.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "widgets/painting/boxed_text.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/rounded_box.h"
#include "widgets/plain_label.h"

namespace zv::world {

namespace {

constexpr int kConfidantNamePixels = 15;
constexpr int kConfidantArcanaPixels = 12;
constexpr int kConfidantRankPixels = 13;
constexpr int kConfidantEmptyPixels = 15;
constexpr int kConfidantHeaderIcon = 22;
constexpr QRgb kConfidantDivider = 0x26FFFFFF;

// Thin light bars on the dark panel; only the bars take the style, so the rows keep their own paint.
constexpr const char* kConfidantScrollBars =
    "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
    "QScrollBar::handle { background: rgba(255, 255, 255, 0.22); border-radius: 3px; min-height: 24px; }"
    "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
    "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }";

// The list asks for all of its rows; the panel's height limit is what makes it scroll.
class ConfidantScroll final : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  // QScrollArea caps its own hint at a size based on the font, which would keep a long list short
  // even where the panel has room. The base hint serves only until a list is set.
  QSize sizeHint() const override {
    const QWidget* list = widget();
    return list == nullptr ? QScrollArea::sizeHint() : QSize(list->sizeHint().width(), list->sizeHint().height());
  }
};

// The given alpha replaces whatever alpha the colour value carries.
QColor confidantAlpha(QRgb rgb, double alpha) {
  QColor color = QColor::fromRgba(rgb);
  color.setAlphaF(alpha);
  return color;
}

}  // namespace

// The width follows the list while the height stays fixed, so the list's height hint grows by the
// same amount with each row.
ConfidantRow::ConfidantRow(Confidant confidant, std::int64_t rank, QWidget* parent)
    : QWidget(parent), _confidant(std::move(confidant)), _rank(rank) {
  setObjectName(QStringLiteral("confidantRow"));
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString ConfidantRow::rankText() const { return QStringLiteral("Rank %1/%2").arg(_rank).arg(Confidant::kMaxRank); }

// Ranks below 1 are drawn dim, so a bond not yet begun stands apart from one in progress.
QColor ConfidantRow::rankColor() const {
  return _rank >= 1 ? QColor::fromRgba(ConfidantRow::kPink) : QColor::fromRgba(kDimInk);
}

// The romance flag alone picks the frame, the icon's colour and the icon itself; the rank affects
// only its own text.
QColor ConfidantRow::frameColor() const {
  return _confidant.romance ? confidantAlpha(ConfidantRow::kPink, 0.6) : QColor::fromRgba(kFaintFrame);
}

QColor ConfidantRow::iconColor() const {
  return _confidant.romance ? QColor::fromRgba(ConfidantRow::kPink) : QColor::fromRgba(material::kGrey);
}

std::string ConfidantRow::iconName() const { return _confidant.romance ? "favorite" : "person"; }

// Lays the row out from both ends. The rank is measured first because it is never shortened, and
// the name and arcana share what remains. In a row 500 wide with a rank text of 70, the text runs
// from 48.5 to 403.5, which leaves 355 pixels and a gap of 12 before the rank.
void ConfidantRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  paintRoundedBox(painter, area, kCornerRadius, QColor::fromRgba(kFill), frameColor(), 1.2);
  IconFont::instance().paint(painter, iconName(), QPointF(area.left() + 24, area.center().y()), kIconSize, iconColor());

  const QFont rankFont = worldHudFont(kConfidantRankPixels, QFont::Bold);
  const QString rank = rankText();
  const double rankWidth = QFontMetricsF(rankFont).horizontalAdvance(rank);
  const double textLeft = area.left() + 48;
  const double textRight = area.right() - 14 - rankWidth - 12;
  painter.setFont(rankFont);
  painter.setPen(rankColor());
  drawBoxedText(painter, QRectF(area.right() - 14 - rankWidth, area.top(), rankWidth, area.height()),
                Qt::AlignRight | Qt::AlignVCenter, rank);

  const QFont nameFont = worldHudFont(kConfidantNamePixels, QFont::Bold);
  const QFont arcanaFont = worldHudFont(kConfidantArcanaPixels);
  const QFontMetricsF nameMetrics(nameFont);
  const QFontMetricsF arcanaMetrics(arcanaFont);
  const QString arcana = QString::fromStdString(_confidant.arcana);
  // Name and arcana are centred as one block: heights of 18 and 14 with the 2 pixel gap make 34,
  // so the block starts 17 above the middle. Without an arcana the name is centred alone.
  const double column = nameMetrics.height() + (arcana.isEmpty() ? 0.0 : 2.0 + arcanaMetrics.height());
  const double top = area.center().y() - column / 2.0;
  // In a row too narrow for any text the right edge falls left of the left one; the bound keeps
  // the width from going negative.
  const double room = std::max(0.0, textRight - textLeft);
  painter.setFont(nameFont);
  painter.setPen(Qt::white);
  drawBoxedText(painter, QRectF(textLeft, top, room, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                nameMetrics.elidedText(QString::fromStdString(_confidant.name), Qt::ElideRight, room));
  if (!arcana.isEmpty()) {
    painter.setFont(arcanaFont);
    painter.setPen(QColor::fromRgba(kDimInk));
    drawBoxedText(painter, QRectF(textLeft, top + nameMetrics.height() + 2.0, room, arcanaMetrics.height()),
                  Qt::AlignLeft | Qt::AlignVCenter, arcanaMetrics.elidedText(arcana, Qt::ElideRight, room));
  }
}

WorldConfidantsOverlay::WorldConfidantsOverlay(std::vector<Confidant> confidants, const WorldVars& vars,
                                               std::function<void()> onClose, QWidget* parent)
    : Modal(onClose, kMaxWidth, parent) {
  setObjectName(QStringLiteral("worldConfidants"));
  QWidget* header = panelHeader(QStringLiteral("Confidants"), std::move(onClose), panel());
  auto* heart = new QLabel(header);
  heart->setPixmap(IconFont::instance().pixmap("favorite", kConfidantHeaderIcon, QColor::fromRgba(ConfidantRow::kPink),
                                               devicePixelRatioF()));
  // The heart is already the header's child but has no place in its layout yet. It goes in first,
  // and the spacing at index 1 then separates it from what stood first before.
  if (auto* row = qobject_cast<QHBoxLayout*>(header->layout())) {
    row->insertWidget(0, heart);
    row->insertSpacing(1, 8);
  }
  content()->addWidget(header);
  auto* divider = new QWidget(panel());
  divider->setFixedHeight(1);
  divider->setAutoFillBackground(true);
  QPalette line = divider->palette();
  line.setColor(QPalette::Window, QColor::fromRgba(kConfidantDivider));
  divider->setPalette(line);
  content()->addWidget(divider);

  // With no confidants the constructor ends inside this branch, so no scroll area is made and
  // _rows stays empty.
  if (confidants.empty()) {
    // Set only in this branch, so emptyText returns an empty string whenever there are rows.
    _empty = QStringLiteral("No bonds yet.");
    QLabel* empty = plainLabel(_empty, kConfidantEmptyPixels, QColor::fromRgba(ConfidantRow::kDimInk));
    empty->setParent(panel());
    empty->setObjectName(QStringLiteral("confidantsEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setMinimumHeight(72);
    content()->addWidget(empty);
    return;
  }
  auto* scroll = new ConfidantScroll(panel());
  scroll->setObjectName(QStringLiteral("confidantsScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->verticalScrollBar()->setStyleSheet(QString::fromUtf8(kConfidantScrollBars));
  // Makes the scroll area and the list in it transparent, so the panel shows between the rows.
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* list = new QWidget();
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(kRowGap);
  for (Confidant& confidant : confidants) {
    // Must be read before the next line moves the confidant into its row.
    const std::int64_t rank = confidant.shownRank(vars);
    auto* row = new ConfidantRow(std::move(confidant), rank, list);
    rows->addWidget(row);
    // These pointers only give access to the rows; the list widget owns them as their parent.
    _rows.push_back(row);
  }
  scroll->setWidget(list);
  // The stretch gives the scroll area the height left over by the header and the divider.
  content()->addWidget(scroll, 1);
}

QString WorldConfidantsOverlay::emptyText() const { return _empty; }

}  // namespace zv::world
