/*
 * Builds the champion row of the deck panel: a caption, a dropdown of candidate cards, preview and
 * clear buttons and a status icon. CardChoiceRow holds the layout and the wiring, and
 * HeroSelection supplies the candidates, the chosen card and the action on a choice. A choice goes
 * to the controller and is not stored in the row, which takes its chosen card from the draft given
 * to setDraft. HeroDropdownItem paints one champion entry, using the stat helpers for the numbers
 * at its right.
 */
#include "screens/deck_builder/widgets/deck_panel/hero_selection.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

#include "builders/deck_builder_controller.h"
#include "screens/deck_builder/widgets/deck_panel/deck_panel_style.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"

namespace zv {

namespace {

using deck_panel::panelFont;
using deck_panel::PanelIconButton;

constexpr int kChoicePadX = 10;
constexpr int kChoiceIcon = 20;
constexpr int kChoiceGap = 8;
constexpr int kChoiceButton = 28;
constexpr int kChoiceStatus = 20;
constexpr double kChoiceCaptionPx = 13;
constexpr double kEntryTitlePx = 13;
constexpr double kEntryNotePx = 12;
constexpr double kEntryStatPx = 11;
constexpr double kEntryStatIcon = 13;
constexpr double kEntryStatGap = 8;

QFont choiceCaptionFont() { return panelFont(kChoiceCaptionPx, QFont::Bold); }

}  // namespace

// --- Entry numbers -------------------------------------------------------------------------------

double entryStatsWidth(const std::vector<EntryStat>& stats) {
  const QFontMetricsF metrics(panelFont(kEntryStatPx, QFont::DemiBold));
  double width = 0;
  for (const EntryStat& stat : stats) {
    // The gap goes before each stat but the first. Texts 14 and 7 wide give (13 + 2 + 14) + 8 +
    // (13 + 2 + 7) = 59.
    if (width > 0) width += kEntryStatGap;
    width += kEntryStatIcon + 2 + metrics.horizontalAdvance(stat.value);
  }
  return std::ceil(width);
}

void paintEntryStats(QPainter& painter, const QRectF& area, const std::vector<EntryStat>& stats) {
  const QFont font = panelFont(kEntryStatPx, QFont::DemiBold);
  const QFontMetricsF metrics(font);
  // Stats end at the right edge, so the start is found from the full width. The steps of x below
  // must match entryStatsWidth, or the numbers shift away from that edge.
  double x = area.right() - entryStatsWidth(stats);
  painter.setFont(font);
  for (const EntryStat& stat : stats) {
    IconFont::instance().paint(painter, stat.icon, {x + kEntryStatIcon / 2, area.center().y()}, kEntryStatIcon,
                               stat.color);
    x += kEntryStatIcon + 2;
    painter.setPen(QColor::fromRgba(deck_panel::kSubtleInk));
    const double textWidth = metrics.horizontalAdvance(stat.value);
    // The box is a pixel wider than the text to absorb rounding; x moves on by the text width
    // alone.
    drawBoxedText(painter, QRectF(x, area.top(), textWidth + 1, area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                  stat.value);
    x += textWidth + kEntryStatGap;
  }
}

// --- CardChoiceRow -------------------------------------------------------------------------------

CardChoiceRow::CardChoiceRow(DeckBuilderController& controller, std::string_view icon, QString caption, QString hint,
                             SelectionEntryFactory makeEntry, QWidget* parent)
    : QWidget(parent), _controller(controller), _icon(icon), _caption(std::move(caption)) {
  setFixedHeight(kHeight);
  _dropdown = new SelectionDropdown(std::move(hint), std::move(makeEntry), this);
  _preview = new PanelIconButton("visibility", QColor::fromRgba(material::kBlue300), QStringLiteral("Preview"),
                                 kChoiceButton, this);
  _preview->setObjectName(QStringLiteral("previewButton"));
  _clear =
      new PanelIconButton("close", QColor::fromRgba(material::kGrey400), QStringLiteral("Clear"), kChoiceButton, this);
  _clear->setObjectName(QStringLiteral("clearButton"));
  // Both buttons wait for setDraft to find a chosen card.
  _preview->hide();
  _clear->hide();
  // The index points into the dropdown's current cards; the choice is passed on by card id.
  connect(_dropdown, &SelectionDropdown::chosen, this,
          [this](int index) { select(_dropdown->cards()[static_cast<std::size_t>(index)]->id); });
  connect(_dropdown, &SelectionDropdown::viewed, this,
          [this](int index) { _controller.showCardPreview(_dropdown->cards()[static_cast<std::size_t>(index)]); });
  connect(_preview, &TapArea::tapped, this, [this] {
    if (_chosen) _controller.showCardPreview(_chosen);
  });
  // An empty id means no card, so clearing takes the same path as choosing.
  connect(_clear, &TapArea::tapped, this, [this] { select(std::nullopt); });
}

void CardChoiceRow::setDraft(const DeckDraft& draft) {
  // Set first, since the lines below read it to mark the chosen entry and to decide on the
  // buttons.
  _chosen = chosen(draft);
  _dropdown->setEntries(candidates(draft), _chosen ? std::optional<std::string>(_chosen->id) : std::nullopt);
  _preview->setVisible(isChosen());
  _clear->setVisible(isChosen());
  // Choosing or clearing changes the room left for the dropdown without any resize, so the parts
  // are placed again here.
  placeParts();
  update();
}

QColor CardChoiceRow::borderColor() const {
  return QColor::fromRgba(isChosen() ? material::kGreen700 : material::kOrange700);
}

std::string_view CardChoiceRow::statusIcon() const { return isChosen() ? "check_circle" : "warning"; }

QColor CardChoiceRow::statusColor() const {
  return QColor::fromRgba(isChosen() ? material::kGreen : material::kOrange);
}

// The x where the caption ends: a caption 70 wide gives 10 + 20 + 6 + 70 = 106. The dropdown
// starts kChoiceGap after it when it shares the line.
double CardChoiceRow::captionRight() const {
  return kChoicePadX + kChoiceIcon + 6 + QFontMetricsF(choiceCaptionFont()).horizontalAdvance(_caption);
}

void CardChoiceRow::resizeEvent(QResizeEvent*) { placeParts(); }

// When stacked, the caption, buttons and status icon stay centred on the first line, above the
// dropdown.
int CardChoiceRow::lineMiddle() const { return _stacked ? kStackedLineHeight / 2 : height() / 2; }

void CardChoiceRow::placeParts() {
  int right = width() - kChoicePadX - kChoiceStatus - kChoiceGap;
  // Two buttons of 28, a gap of 2 between them and 4 before them take 62. In a row 300 wide the
  // limit goes from 262 to 200, with the buttons at 204 and 234.
  if (isChosen()) right -= 2 * kChoiceButton + 6;
  const int left = static_cast<int>(std::ceil(captionRight())) + kChoiceGap;
  // Depends on the width, the caption and the choice but not on the height, so the height set
  // below cannot turn the answer around.
  const bool stacked = right - left < kMinInlineDropdownWidth;
  if (stacked != _stacked || height() != (stacked ? kStackedHeight : kHeight)) {
    // Stored before the height changes, because setFixedHeight can lead to resizeEvent and back
    // into this method. That inner call then finds both conditions met and does not set the height
    // again.
    _stacked = stacked;
    setFixedHeight(stacked ? kStackedHeight : kHeight);
  }
  const int middle = lineMiddle();
  int buttons = width() - kChoicePadX - kChoiceStatus - kChoiceGap;
  if (isChosen()) {
    // Placed from right to left, clear outermost and preview beside it.
    buttons -= kChoiceButton;
    _clear->move(buttons, middle - kChoiceButton / 2);
    buttons -= kChoiceButton + 2;
    _preview->move(buttons, middle - kChoiceButton / 2);
  }
  if (_stacked) {
    // On its own line the dropdown gets the full width between the paddings; a very narrow row
    // gives 0 instead of a negative width.
    _dropdown->setGeometry(kChoicePadX, kStackedLineHeight, std::max(0, width() - 2 * kChoicePadX),
                           SelectionDropdown::kHeight);
  } else {
    // Shares the line with the caption, filling the room up to the buttons or, with nothing
    // chosen, up to the status icon.
    _dropdown->setGeometry(left, middle - SelectionDropdown::kHeight / 2, std::max(0, right - left),
                           SelectionDropdown::kHeight);
  }
}

void CardChoiceRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  deck_panel::paintPanelBox(painter, QRectF(rect()), QColor::fromRgba(deck_panel::kBoxGround), borderColor(), 1.5, 8);
  const double middle = lineMiddle();
  IconFont::instance().paint(painter, _icon, {kChoicePadX + kChoiceIcon / 2.0, middle}, kChoiceIcon,
                             QColor::fromRgba(deck_panel::kSubtleInk));
  painter.setFont(choiceCaptionFont());
  painter.setPen(QColor::fromRgba(deck_panel::kInk));
  drawBoxedText(painter, QRectF(kChoicePadX + kChoiceIcon + 6, middle - kChoiceIcon, captionRight(), 2.0 * kChoiceIcon),
                Qt::AlignLeft | Qt::AlignVCenter, _caption);
  IconFont::instance().paint(painter, statusIcon(), {width() - kChoicePadX - kChoiceStatus / 2.0, middle},
                             kChoiceStatus, statusColor());
}

// --- HeroDropdownItem ----------------------------------------------------------------------------

HeroDropdownItem::HeroDropdownItem(CardRef card, bool withView, QWidget* parent)
    : SelectionEntry(std::move(card), withView, parent) {
  setObjectName(QStringLiteral("heroDropdownItem"));
}

HeroDropdownItem::Texts HeroDropdownItem::texts(const CardModel& card) {
  // A card without stats is treated like one whose suit and rank are missing, giving "?" and
  // "Unknown".
  const std::optional<std::string> suit = card.stats ? card.stats->suit : std::nullopt;
  const std::optional<std::string> rank = card.stats ? card.stats->heroRank : std::nullopt;
  const deck_panel::SuitLook look = deck_panel::suitLook(suit);
  const QString rankText = deck_panel::rankWord(rank);
  const QString plainTitle = rankText + QStringLiteral(" of ") + look.word;
  const QString name = QString::fromStdString(card.name);
  // A name that only repeats rank and suit is split: "King of Spades" becomes the title "King" and
  // the note "of Spades". Any other name is kept whole, with the first letter of the rank as its
  // note, such as "(K)", or "(?)" without a known rank.
  if (name == plainTitle) return {look.symbol, look.color, rankText, QStringLiteral("of ") + look.word};
  return {look.symbol, look.color, name, QStringLiteral("(") + rankText.left(1) + QStringLiteral(")")};
}

// Used for both measuring and painting, so a missing speed takes the width of the "0" that is
// drawn.
std::int64_t HeroDropdownItem::shownSpeed(const CardStats& stats) { return stats.speed.value_or(0); }

double HeroDropdownItem::statsWidth() const {
  if (!card()->stats) return 0;
  // Colours play no part in the width, so they are left empty. The values must be the same as in
  // paintStats, or the reserved width no longer fits.
  return entryStatsWidth({{"favorite", QColor(), QString::number(card()->stats->hp)},
                          {"speed", QColor(), QString::number(shownSpeed(*card()->stats))}});
}

// Reads the stats directly, so it needs a card that has them; statsWidth gives 0 for the others.
void HeroDropdownItem::paintStats(QPainter& painter, const QRectF& area) const {
  paintEntryStats(painter, area,
                  {{"favorite", QColor::fromRgba(material::kRed), QString::number(card()->stats->hp)},
                   {"speed", QColor::fromRgba(material::kBlue300), QString::number(shownSpeed(*card()->stats))}});
}

void HeroDropdownItem::paintContent(QPainter& painter, const QRectF& area) const {
  const Texts shown = texts(*card());
  const QFont symbolFont = panelFont(16, QFont::Bold);
  const QFont titleFont = panelFont(kEntryTitlePx, QFont::Bold);
  const QFont noteFont = panelFont(kEntryNotePx);
  const double symbolWidth = 18;
  painter.setFont(symbolFont);
  painter.setPen(shown.suitColor);
  drawBoxedText(painter, QRectF(area.left(), area.top(), symbolWidth, area.height()), Qt::AlignCenter, shown.symbol);
  const double noteWidth = QFontMetricsF(noteFont).horizontalAdvance(shown.note);
  const double left = area.left() + symbolWidth + 6;
  // The note keeps its full width and the title gives way. In an area 200 wide starting at 0, with
  // a note of 60, the title gets 200 - 24 - 60 - 5 = 111 and is elided beyond that.
  const double titleRoom = std::max(0.0, area.right() - left - noteWidth - 5);
  const QString title = QFontMetricsF(titleFont).elidedText(shown.title, Qt::ElideRight, titleRoom);
  // Measured after eliding, so the note follows the text really shown.
  const double titleWidth = QFontMetricsF(titleFont).horizontalAdvance(title);
  // The pen is still the suit colour set for the symbol, so the title is drawn in it too.
  painter.setFont(titleFont);
  drawBoxedText(painter, QRectF(left, area.top(), titleWidth + 1, area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                title);
  painter.setFont(noteFont);
  painter.setPen(QColor::fromRgba(material::kGrey));
  drawBoxedText(painter, QRectF(left + titleWidth + 5, area.top(), noteWidth + 1, area.height()),
                Qt::AlignLeft | Qt::AlignVCenter, shown.note);
}

// --- HeroSelection -------------------------------------------------------------------------------

HeroSelection::HeroSelection(DeckBuilderController& controller, QWidget* parent)
    : CardChoiceRow(
          controller, "person", QStringLiteral("Champion:"), QStringLiteral("Select champion..."),
          [](const CardRef& card, bool withView, QWidget* owner) -> SelectionEntry* {
            // The owner is handed on as the entry's parent.
            return new HeroDropdownItem(card, withView, owner);
          },
          parent) {
  setObjectName(QStringLiteral("heroSelection"));
}

std::vector<CardRef> HeroSelection::candidates(const DeckDraft& draft) const { return draft.availableHeroes(); }

CardRef HeroSelection::chosen(const DeckDraft& draft) const { return draft.selectedChampion(); }

// Reached with a card id from the dropdown and with no id from the clear button.
void HeroSelection::select(std::optional<std::string> cardId) { controller().selectChampion(std::move(cardId)); }

}  // namespace zv
