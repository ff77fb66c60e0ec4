/*
 * Shows the saved decks as rows in a modal dialog and answers with the name of the one tapped, or
 * with nothing. Each JSON row is read through small helpers that replace missing or mistyped
 * fields with defaults, then becomes a widget that knows its deck only by index. Deleting runs as
 * a coroutine: it asks for confirmation, marks the dialog busy while the supplied callback works,
 * then either removes the deck's rows or reports the failure. Whenever the deck list changes the
 * rows must be rebuilt, because their handlers hold indices into it. Choosing, deleting and
 * cancelling are all ignored while the dialog is busy.
 */
#include "screens/deck_builder/widgets/dialogs/load_deck_dialog.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "core/time/clock.h"
#include "core/time/local_time.h"
#include "game/deck/deck_draft.h"
#include "services/qt/qt_text.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/snack_bar.h"

namespace zv {

namespace {

constexpr double kLoadTitlePx = 20;
constexpr int kLoadNamePx = 15;
constexpr int kLoadDetailPx = 12;
constexpr int kLoadEmptyPx = 14;
constexpr int kLoadTitleGap = 16;
constexpr int kLoadButtonsGap = 16;
constexpr int kLoadButtonInset = 12;
constexpr int kLoadRowSpacing = 8;
constexpr int kLoadRowIconPx = 24;
constexpr int kLoadDeleteSize = 40;
constexpr double kLoadRowRadius = 10;
// Timestamps and the clock's now are both in microseconds, so one division by this turns their
// difference into whole minutes.
constexpr std::int64_t kMicrosPerMinute = 60LL * 1000 * 1000;
constexpr std::int64_t kMinutesPerHour = 60;
constexpr std::int64_t kHoursPerDay = 24;
constexpr std::int64_t kDaysShownAsAge = 7;

constexpr QRgb kLoadRowGround = 0xFF36333F;
constexpr QRgb kLoadRowHover = 0xFF403C4B;
// The leading byte is alpha, here 0x30 or about a fifth opaque, so these colours go through
// QColor::fromRgba; fromRgb would drop it.
constexpr QRgb kLoadRowBorder = 0x30FFFFFF;
constexpr QRgb kLoadDetailInk = 0xFFA8A4B3;

// The row's delete button: a bin in red, lighter under the pointer.
class LoadDeckDeleteButton final : public TapArea {
 public:
  explicit LoadDeckDeleteButton(QWidget* parent) : TapArea(parent) {
    setObjectName(QStringLiteral("deleteDeckButton"));
    setToolTip(QStringLiteral("Delete deck"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void enterEvent(QEnterEvent*) override {
    _hovered = true;
    update();
  }
  void leaveEvent(QEvent*) override {
    _hovered = false;
    update();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor red = QColor::fromRgba(material::kRed300);
    // The disc appears only under the pointer or a press, and a press takes the stronger tint even
    // while hovered.
    if (_hovered || isPressed()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(withAlpha(red, isPressed() ? 0.24 : 0.14));
      painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
    IconFont::instance().paint(painter, "delete", QRectF(rect()).center(), 22, red);
  }

 private:
  bool _hovered = false;
};

// A missing or non-integer total counts as 0, which the row then shows as "0 cards" in the
// out-of-range colour.
std::int64_t rowTotal(const Json& row) {
  const auto found = row.find("total_cards");
  if (found == row.end() || !found->is_number_integer()) return 0;
  return found->get<std::int64_t>();
}

// Only the integer 1 means valid. A missing field, another number or another type gives the
// warning mark.
bool rowValid(const Json& row) {
  const auto found = row.find("is_valid");
  return found != row.end() && found->is_number_integer() && found->get<std::int64_t>() == 1;
}

// This name is what a row shows, what the dialog answers and what a deletion matches on, so all
// three must read it here. A missing or non-text name becomes the empty string.
std::string rowName(const Json& row) {
  const auto found = row.find("deck_name");
  return found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A missing time becomes a JSON null, which _formatDate() turns into "Unknown".
Json rowUpdatedAt(const Json& row) {
  const auto found = row.find("updated_at");
  return found != row.end() ? *found : Json();
}

}  // namespace

// --- LoadDeckRow ---------------------------------------------------------------------------------

LoadDeckRow::LoadDeckRow(QString name, std::int64_t total, bool valid, QString age, QWidget* parent)
    : TapArea(parent),
      _name(std::move(name)),
      _total(total),
      _valid(valid),
      _age(std::move(age)),
      _delete(new LoadDeckDeleteButton(this)) {
  setObjectName(QStringLiteral("loadDeckRow"));
  setAccessibleName(_name);
  // A name too long for the row is cut short; the pointer over it reads it whole.
  setToolTip(_name);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setFixedHeight(kHeight);
  connect(_delete, &TapArea::tapped, this, &LoadDeckRow::deleteRequested);
}

QString LoadDeckRow::countText() const { return QStringLiteral("%1 cards").arg(_total); }

// Judges the stored total alone, with both limits counted as inside. It does not look at _valid,
// so a deck with an allowed count can show a green number beside a warning icon.
QColor LoadDeckRow::countColor() const {
  const bool outside = _total < DeckDraft::kMinCards || _total > DeckDraft::kMaxCards;
  return QColor::fromRgba(outside ? material::kOrange : material::kGreen);
}

void LoadDeckRow::enterEvent(QEnterEvent*) {
  _hovered = true;
  update();
}

void LoadDeckRow::leaveEvent(QEvent*) {
  _hovered = false;
  update();
}

void LoadDeckRow::resizeEvent(QResizeEvent*) {
  // The button sits 8 pixels from the right edge. paintEvent() reads its geometry to learn where
  // the text must stop, so the text follows if the button moves.
  _delete->setGeometry(width() - kLoadDeleteSize - 8, (height() - kLoadDeleteSize) / 2, kLoadDeleteSize,
                       kLoadDeleteSize);
}

void LoadDeckRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor::fromRgba(kLoadRowBorder), 1));
  painter.setBrush(QColor::fromRgba(_hovered ? kLoadRowHover : kLoadRowGround));
  // The half-pixel inset centres the 1-pixel border on whole pixels; on the bare rectangle half of
  // it would fall outside the widget and be clipped.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kLoadRowRadius, kLoadRowRadius);

  const double iconCentreX = 14 + kLoadRowIconPx / 2.0;
  IconFont::instance().paint(painter, _valid ? "check_circle" : "warning", QPointF(iconCentreX, height() / 2.0),
                             kLoadRowIconPx, QColor::fromRgba(_valid ? material::kGreen : material::kOrange));

  // Text runs from 52 to 6 short of the delete button. In a row 360 wide the button starts at 312,
  // so the text ends at 306 and has 254 of room.
  const double left = 14 + kLoadRowIconPx + 14;
  const double right = _delete->geometry().left() - 6;
  const QFont nameFont = viewFont(kLoadNamePx, true);
  const QFont detailFont = viewFont(kLoadDetailPx);
  const QFontMetricsF nameMetrics(nameFont);
  const QFontMetricsF detailMetrics(detailFont);
  // Name, a gap of 4 and the detail line are centred as one block, so the row stays balanced
  // whatever the font's line heights are.
  const double blockHeight = nameMetrics.height() + 4 + detailMetrics.height();
  const double top = (height() - blockHeight) / 2;
  painter.setFont(nameFont);
  painter.setPen(Qt::white);
  const double room = std::max(0.0, right - left);
  drawBoxedText(painter, QRectF(left, top, room, nameMetrics.height()), Qt::AlignLeft | Qt::AlignTop,
                nameMetrics.elidedText(_name, Qt::ElideRight, room));

  const QRectF detail(left, top + nameMetrics.height() + 4, room, detailMetrics.height());
  painter.setFont(detailFont);
  painter.setPen(countColor());
  const QString count = countText();
  drawBoxedText(painter, detail, Qt::AlignLeft | Qt::AlignTop, count);
  // The detail line is drawn in two pieces because the count has its own colour. The age starts
  // where the count's measured width ends, and only the age is shortened when room runs out.
  const double x = left + detailMetrics.horizontalAdvance(count);
  painter.setPen(QColor::fromRgba(kLoadDetailInk));
  const QString rest = QStringLiteral("  •  ") + _age;
  drawBoxedText(painter, detail.adjusted(x - left, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                detailMetrics.elidedText(rest, Qt::ElideRight, std::max(0.0, right - x)));
}

// --- LoadDeckDialog ------------------------------------------------------------------------------

LoadDeckDialog* LoadDeckDialog::open(QWidget* context, std::vector<Json> decks, DeleteDeck onDelete,
                                     Scheduler& scheduler, const Clock& clock, Answer answer, DialogLook look) {
  // A null context gives a null window rather than a crash here.
  QWidget* window = context != nullptr ? context->window() : nullptr;
  return new LoadDeckDialog(window, std::move(decks), std::move(onDelete), scheduler, clock, std::move(answer), look);
}

Future<std::optional<std::string>> LoadDeckDialog::ask(QWidget* context, std::vector<Json> decks, DeleteDeck onDelete,
                                                       Scheduler& scheduler, const Clock& clock, DialogLook look) {
  // Shared, because the callback outlives this function: ask() returns the future at once and the
  // dialog completes it later.
  auto answered = std::make_shared<Completer<std::optional<std::string>>>();
  open(
      context, std::move(decks), std::move(onDelete), scheduler, clock,
      [answered](std::optional<std::string> name) { answered->complete(std::move(name)); }, look);
  return answered->future();
}

QString LoadDeckDialog::_formatDate(const Json& updatedAt, std::int64_t nowMicros) {
  if (!updatedAt.is_string()) return QStringLiteral("Unknown");
  const std::string text = updatedAt.get<std::string>();
  const std::optional<std::int64_t> then = parseIsoTimestamp(text);
  if (!then) return QStringLiteral("Unknown");
  // Each step divides whole units and drops the rest: 90 minutes read "1h ago", 47 hours "1d ago",
  // and 6 days 23 hours still "6d ago". A time ahead of now gives a negative or zero count and so
  // falls under "Just now".
  const std::int64_t minutes = (nowMicros - *then) / kMicrosPerMinute;
  if (minutes < 1) return QStringLiteral("Just now");
  if (minutes < kMinutesPerHour) return QStringLiteral("%1m ago").arg(minutes);
  const std::int64_t hours = minutes / kMinutesPerHour;
  if (hours < kHoursPerDay) return QStringLiteral("%1h ago").arg(hours);
  const std::int64_t days = hours / kHoursPerDay;
  if (days < kDaysShownAsAge) return QStringLiteral("%1d ago").arg(days);
  // The date as it was written: "YYYY-MM-DD…", which the parse above has checked.
  const QString written = toQString(text);
  // Cut from the text by position and not from the parsed instant, so the day is the one written,
  // with no shift to another time zone. Converting to int drops leading zeros: a month written 03
  // comes out as 3.
  const int year = written.mid(0, 4).toInt();
  const int month = written.mid(5, 2).toInt();
  const int day = written.mid(8, 2).toInt();
  return QStringLiteral("%1/%2/%3").arg(month).arg(day).arg(year);
}

// The base class receives its own callback, which answers with nothing. Bases are initialised
// before members, so it copies `answer` before _answer takes it by move. The clock is kept by
// reference and must outlive the dialog.
LoadDeckDialog::LoadDeckDialog(QWidget* window, std::vector<Json> decks, DeleteDeck onDelete, Scheduler& scheduler,
                               const Clock& clock, Answer answer, DialogLook look)
    : ModalDialog(window, look, [answer] { answer(std::nullopt); }),
      _decks(std::move(decks)),
      _onDelete(std::move(onDelete)),
      _clock(clock),
      _answer(std::move(answer)) {
  setObjectName(QStringLiteral("loadDeckDialog"));
  _title = new QLabel(QStringLiteral("Load Deck"), panel());
  _title->setFont(weightedFont(kLoadTitlePx, QFont::DemiBold));
  QPalette titlePalette = _title->palette();
  titlePalette.setColor(QPalette::WindowText, look.titleInk);
  _title->setPalette(titlePalette);

  _scroll = new QScrollArea(panel());
  _scroll->setObjectName(QStringLiteral("loadDeckList"));
  _scroll->setWidgetResizable(true);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setStyleSheet(
      QStringLiteral("QScrollArea { background: transparent; } QWidget#loadDeckColumn { background: transparent; }"
                     "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
                     "QScrollBar::handle:vertical { background: #5A5566; border-radius: 4px; min-height: 24px; }"
                     "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                     "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
  _column = new QWidget;
  _column->setObjectName(QStringLiteral("loadDeckColumn"));
  _columnLayout = new QVBoxLayout(_column);
  // The 4 pixels at the right keep the rows clear of the scroll bar.
  _columnLayout->setContentsMargins(0, 0, 4, 0);
  _columnLayout->setSpacing(kLoadRowSpacing);
  // The column is created without a parent; the scroll area takes ownership of it here.
  _scroll->setWidget(_column);

  _empty = new QLabel(QStringLiteral("No saved decks"), panel());
  _empty->setObjectName(QStringLiteral("noSavedDecks"));
  _empty->setAlignment(Qt::AlignCenter);
  _empty->setFont(viewFont(kLoadEmptyPx));
  QPalette emptyPalette = _empty->palette();
  emptyPalette.setColor(QPalette::WindowText, look.messageInk);
  _empty->setPalette(emptyPalette);

  _cancel = new DialogButtonView(QStringLiteral("Cancel"), DialogButtonStyle::text, look.accent, panel());
  connect(_cancel, &TapArea::tapped, this, [this] {
    // Ignored while a deletion is running, so the dialog cannot be cancelled from under it. The
    // closure holds a copy of the callback instead of the dialog, and so does not depend on the
    // dialog still existing when it runs.
    if (!isBusy()) answerWith([answer = _answer] { answer(std::nullopt); });
  });
  _messages = new SnackBar(this, scheduler);
  // The rows and the choice between list and empty text are settled before the dialog is
  // presented.
  rebuildRows();
  present();
}

void LoadDeckDialog::rebuildRows() {
  // Old rows are hidden at once but deleted from the event loop, so a row whose signal is still
  // being handled stays alive until that ends.
  for (LoadDeckRow* row : _rows) {
    row->hide();
    row->deleteLater();
  }
  // The layout is emptied too. Deleting its items frees the layout's entries, not the row widgets,
  // and also removes the stretch of the previous build; if that stayed, new rows would be added
  // below it.
  _rows.clear();
  while (QLayoutItem* item = _columnLayout->takeAt(0)) delete item;
  // Read once, so that all ages in the list are counted to the same instant.
  const std::int64_t now = _clock.epochMicros();
  for (std::size_t i = 0; i < _decks.size(); ++i) {
    const Json& deck = _decks[i];
    auto* row = new LoadDeckRow(toQString(rowName(deck)), rowTotal(deck), rowValid(deck),
                                _formatDate(rowUpdatedAt(deck), now), _column);
    // The handlers keep the row's position, which is right only until _decks changes. After a
    // deletion the deck at index 2 may be at 1, and only a rebuild brings the handlers back in
    // line.
    connect(row, &TapArea::tapped, this, [this, i] { choose(i); });
    connect(row, &LoadDeckRow::deleteRequested, this, [this, i] { requestDelete(i); });
    _columnLayout->addWidget(row);
    _rows.push_back(row);
  }
  _columnLayout->addStretch(1);
  // The list and the empty text share one place in relayout(), so exactly one of them is visible.
  _scroll->setVisible(!_decks.empty());
  _empty->setVisible(_decks.empty());
}

void LoadDeckDialog::relayout() {
  // At most 448 wide, which leaves 400 for the list inside the padding; a smaller window narrows
  // the panel and the list with it.
  const int panelWidth = std::min(kAreaWidth + 2 * kPadding, availableWidth());
  const int inner = std::max(0, panelWidth - 2 * kPadding);
  const int titleHeight = _title->sizeHint().height();
  const int wanted =
      kPadding + titleHeight + kLoadTitleGap + kAreaHeight + kLoadButtonsGap + DialogButtonView::kHeight + kPadding / 2;
  placePanelCentred({panelWidth, wanted});
  // A window too low for the whole list gives the list less room, never the title or the button.
  const int fixed = wanted - kAreaHeight;
  // Uses the height the panel really got, so it must come after placing it. A panel 100 lower than
  // wanted leaves the list 300 of its 400, and the title and button keep their full size.
  const int area = std::max(0, panel()->height() - fixed);
  int y = kPadding;
  _title->setGeometry(kPadding, y, inner, titleHeight);
  y += titleHeight + kLoadTitleGap;
  _scroll->setGeometry(kPadding, y, inner, area);
  _empty->setGeometry(kPadding, y, inner, area);
  y += area + kLoadButtonsGap;
  const QSize cancel = _cancel->sizeHint();
  // The button reaches 12 pixels past the content's right edge, into the padding.
  _cancel->setGeometry(panel()->width() - kPadding + kLoadButtonInset - cancel.width(), y, cancel.width(),
                       cancel.height());
  update();
}

void LoadDeckDialog::choose(std::size_t index) {
  // The index check also drops a tap that comes from a row of an earlier, longer list.
  if (isAnswered() || isBusy() || index >= _decks.size()) return;
  // The name is copied into the closure, so the answer does not rely on _decks when it runs.
  answerWith([answer = _answer, name = rowName(_decks[index])] { answer(name); });
}

void LoadDeckDialog::requestDelete(std::size_t index) {
  if (isAnswered() || isBusy() || index >= _decks.size()) return;
  // _confirmDelete() takes the name by value: the coroutine's frame then owns it across every
  // await, whatever happens to _decks meanwhile.
  _tasks.spawn(_confirmDelete(rowName(_decks[index])), "delete saved deck");
}

Task<void> LoadDeckDialog::_confirmDelete(std::string name) {
  // Asked for first and awaited by name: no temporary lives inside an awaited expression.
  const QString text =
      QStringLiteral("Are you sure you want to delete \"%1\"?\n\nThis cannot be undone.").arg(toQString(name));
  const Future<std::optional<bool>> asked = ConfirmDialog::confirm(
      this, QStringLiteral("Delete Deck?"), text, QStringLiteral("Delete"), DialogButtonStyle::destructiveText);
  const std::optional<bool> sure = co_await asked;
  // Only an explicit yes goes on; a refusal and an empty answer both end here. The dialog may have
  // been answered while the question was open, so that is checked again before anything is
  // deleted.
  if (sure != true || isAnswered()) co_return;
  setBusy(true);
  // Stays false if there is no callback, if it reports false or if it throws, so these cases share
  // the one failure path below.
  bool deleted = false;
  try {
    if (_onDelete) {
      Task<bool> deleting = _onDelete(name);
      deleted = co_await std::move(deleting);
    }
  } catch (...) {
    log::warning("[LoadDeckDialog] Deleting \"{}\" failed: {}", name, errorText(std::current_exception()));
  }
  // Reached after success and after a caught exception alike; otherwise the dialog would go on
  // ignoring taps.
  setBusy(false);
  // _decks and the rows are untouched on this path, so the same deck can be tried again.
  if (!deleted) {
    _messages->dismiss();
    _messages->showMessage(QStringLiteral("Failed to delete deck"), QColor::fromRgba(material::kRed), kMessageMs);
    co_return;
  }
  // Deletion goes by name, so every row with that name leaves the list: of two decks called
  // "Fire", both disappear.
  std::erase_if(_decks, [&name](const Json& deck) { return rowName(deck) == name; });
  rebuildRows();
  // With nothing left to choose, the dialog answers with nothing by itself, unless an answer was
  // given in the meantime.
  if (_decks.empty() && !isAnswered()) answerWith([answer = _answer] { answer(std::nullopt); });
}

}  // namespace zv
