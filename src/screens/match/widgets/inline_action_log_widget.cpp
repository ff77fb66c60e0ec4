#include "screens/match/widgets/inline_action_log_widget.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "game/match_view/match_gameplay_state.h"
#include "services/qt/qt_text.h"
#include "widgets/flow_layout.h"
#include "widgets/frame_ticker.h"
#include "widgets/painting/blur.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/card_art_images.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/curves.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/plain_label.h"

namespace zv {

namespace {

constexpr QRgb kLogGrey600 = 0xFF757575;
constexpr QRgb kLogGrey700 = 0xFF616161;
constexpr QRgb kLogGrey900 = 0xFF212121;
constexpr QRgb kPlayer1Bar = 0xFF42A5F5;  // blue 400
constexpr QRgb kPlayer2Bar = 0xFFEF5350;  // red 400
constexpr int kHeaderHeight = 24;
constexpr int kLogPadding = 6;
constexpr int kEntryIcon = 16;
constexpr int kListIndent = 20;

// The category's mark in a 16 px rounded square of its colour at 20 %.
class CategoryMark final : public QWidget {
 public:
  explicit CategoryMark(ActionLogCategoryLook look) : _look(look) { setFixedSize(kEntryIcon, kEntryIcon); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(_look.color, 0.2));
    painter.drawRoundedRect(QRectF(rect()), 3, 3);
    IconFont::instance().paint(painter, _look.icon, QRectF(rect()).center(), 11, _look.color);
  }

 private:
  ActionLogCategoryLook _look;
};

}  // namespace

ActionLogCategoryLook actionLogCategoryLook(const GameAction& action) {
  const QColor color = QColor::fromRgba(action.color());
  switch (action.category) {
    case ActionCategory::summon:
      return {"person_add", color};
    case ActionCategory::movement:
      return {"open_with", color};
    case ActionCategory::attack:
      return {"gps_fixed", color};
    case ActionCategory::effect:
      return {"flash_on", color};
    case ActionCategory::death:
      return {"close", color};
    case ActionCategory::spell:
      return {"auto_fix_high", color};
    case ActionCategory::card:
      return {"style", color};
    case ActionCategory::flow:
      return {"water_drop", color};
    case ActionCategory::socket:
      return {"electric_bolt", color};
    case ActionCategory::trap:
      return {"warning", color};
    case ActionCategory::item:
      return {"backpack", color};
    case ActionCategory::victory:
      return {"emoji_events", color};
    case ActionCategory::other:
      return {"info", color};
  }
  return {"info", color};
}

// --- A card picture -------------------------------------------------------------------------------

CardThumbnail::CardThumbnail(CardRef card, MatchGameplayState& gameplayState, Scheduler& scheduler, QWidget* parent)
    : TapArea(parent), _card(std::move(card)), _scheduler(scheduler) {
  setObjectName(QStringLiteral("cardThumbnail"));
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
  setMouseTracking(true);
  if (_card != nullptr && _card->art && !_card->art->imagePath.empty())
    _art = CardArtImages::instance().assetImage(_card->art->imagePath);
  connect(this, &TapArea::tapped, this, [this, &gameplayState] {
    dropName();
    if (_card != nullptr) gameplayState.setViewingCard(_card, _card->name);
  });
}

bool CardThumbnail::event(QEvent* event) {
  // The name follows the scheduler's delay, never the toolkit's own hint timer.
  if (event->type() == QEvent::ToolTip) return true;
  if (event->type() == QEvent::MouseMove) _pointer = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
  return TapArea::event(event);
}

void CardThumbnail::enterEvent(QEnterEvent* event) {
  TapArea::enterEvent(event);
  _pointer = event->globalPosition().toPoint();
  if (_card == nullptr || _card->name.empty()) return;
  _nameTimer = Timer::oneShot(_scheduler, kNameDelayMs, [this] { showName(); });
}

void CardThumbnail::leaveEvent(QEvent* event) {
  TapArea::leaveEvent(event);
  dropName();
}

void CardThumbnail::hideEvent(QHideEvent* event) {
  TapArea::hideEvent(event);
  dropName();
}

void CardThumbnail::showName() {
  _nameShown = true;
  QToolTip::showText(_pointer + QPoint(0, 16), toQString(_card->name), this);
}

void CardThumbnail::dropName() {
  _nameTimer.cancel();
  if (_nameShown) QToolTip::hideText();
  _nameShown = false;
}

QString CardThumbnail::fallbackText() const {
  const QString name = _card != nullptr ? toQString(_card->name) : QString();
  return name.isEmpty() ? QStringLiteral("?") : name.left(1);
}

void CardThumbnail::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF card(1, 0.5, kWidth, kHeight);
  paintBoxShadow(painter, card, 2, {withAlpha(Qt::black, 0.4), 1, 2});
  QPainterPath clip;
  clip.addRoundedRect(card, 2, 2);
  painter.save();
  painter.setClipPath(clip);
  if (!_art.isNull()) {
    drawImageCover(painter, card, _art);
  } else {
    painter.fillRect(card, QColor::fromRgba(material::kGrey800));
    painter.setFont(viewFont(12, true));
    painter.setPen(withAlpha(Qt::white, 0.54));
    drawBoxedText(painter, card, Qt::AlignCenter, fallbackText());
  }
  painter.restore();
  painter.setPen(QPen(withAlpha(Qt::white, 0.24), 0.5));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(card, 2, 2);
}

// --- One line -------------------------------------------------------------------------------------

InlineActionLogEntry::InlineActionLogEntry(const GameAction& action, MatchGameplayState& gameplayState,
                                           Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), _action(action) {
  setObjectName(QStringLiteral("actionLogEntry"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 4, 4, 4);
  column->setSpacing(2);
  auto* row = new QHBoxLayout;
  row->setSpacing(5);
  row->addWidget(new CategoryMark(actionLogCategoryLook(_action)), 0, Qt::AlignTop);

  auto* text = new QVBoxLayout;
  text->setSpacing(1);
  QLabel* message = plainLabel(toQString(_action.message), 11, Qt::white);
  message->setObjectName(QStringLiteral("message"));
  message->setWordWrap(true);
  text->addWidget(message);
  if (_action.details) {
    QLabel* details = plainLabel(toQString(*_action.details), 10, QColor::fromRgba(material::kGrey400));
    details->setObjectName(QStringLiteral("details"));
    details->setWordWrap(true);
    text->addWidget(details);
  }
  row->addLayout(text, 1);

  const std::size_t listed = _action.cards ? _action.cards->size() : 0;
  if (listed < 2) {
    // At most two pictures end the row: the line's own card, then a list's only card.
    if (_action.card != nullptr) _rowThumbnails.push_back(new CardThumbnail(_action.card, gameplayState, scheduler));
    if (listed == 1 && _action.cards->front() != nullptr)
      _rowThumbnails.push_back(new CardThumbnail(_action.cards->front(), gameplayState, scheduler));
    for (CardThumbnail* thumbnail : _rowThumbnails) row->addWidget(thumbnail, 0, Qt::AlignTop);
  }
  column->addLayout(row);

  if (listed >= 2) {
    auto* pictures = new QWidget;
    pictures->setObjectName(QStringLiteral("listedCards"));
    auto* flow = new FlowLayout(pictures, 2, 2);
    flow->setContentsMargins(kListIndent, 0, 0, 0);
    for (const CardRef& card : *_action.cards) {
      if (card == nullptr) continue;
      auto* thumbnail = new CardThumbnail(card, gameplayState, scheduler);
      flow->addWidget(thumbnail);
      _listThumbnails.push_back(thumbnail);
    }
    column->addWidget(pictures);
  }
}

void InlineActionLogEntry::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect());
  QPainterPath shape;
  shape.addRoundedRect(box, 3, 3);
  painter.fillPath(shape, withAlpha(QColor::fromRgba(kLogGrey900), 0.5));
  painter.save();
  painter.setClipPath(shape);
  painter.fillRect(QRectF(box.left(), box.top(), 2, box.height()),
                   QColor::fromRgba(_action.isPlayer1 ? kPlayer1Bar : kPlayer2Bar));
  painter.restore();
}

// --- The lines -----------------------------------------------------------------------------------

// The log's lines one under another, standing as a column with the log's spacing and room for the
// scroll bar on its right would stand them, placed by the lines' host itself. It keeps every line's
// height at the last widths it was asked about, so the scroll area asking for its height again at
// every layout (at its view's width, and a pixel narrower at a time down to its bar's width while
// the lines overflow) sums kept heights, a new line is measured and placed alone, and only a
// change of width lays the lines out again. A line's look never changes once it is in the log.
class ActionLogLines final : public QWidget {
 public:
  explicit ActionLogLines(QWidget* parent = nullptr) : QWidget(parent) {
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  int count() const { return static_cast<int>(_lines.size()); }
  InlineActionLogEntry* line(int index) const { return _lines.at(static_cast<std::size_t>(index)); }

  // Takes `line`, a child of these lines, as the last one.
  void append(InlineActionLogEntry* line) {
    line->ensurePolished();
    const bool first = _lines.empty();
    _lines.push_back(line);
    const QSize minimum = line->minimumSizeHint();
    const QSize hint = line->sizeHint().expandedTo(minimum);
    const int spacing = first ? 0 : kSpacing;
    _minimum = QSize(std::max(_minimum.width(), minimum.width()), _minimum.height() + spacing + minimum.height());
    _hint = QSize(std::max(_hint.width(), hint.width()), _hint.height() + spacing + hint.height());
    if (isVisible()) place();
    askForLayout();
  }

  void clear() {
    for (InlineActionLogEntry* line : std::exchange(_lines, {})) delete line;
    _known.clear();
    _minimum = _hint = QSize(0, 0);
    _placedWidth = -1;
    askForLayout();
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return heightsAt(width).total; }
  QSize sizeHint() const override { return _hint + QSize(kRightMargin, 0); }
  QSize minimumSizeHint() const override { return _minimum + QSize(kRightMargin, 0); }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  void showEvent(QShowEvent*) override {
    place();
    askForLayout();
  }

 private:
  static constexpr int kSpacing = 3;
  static constexpr int kRightMargin = 4;
  // More than the widths the scroll area asks about at one layout.
  static constexpr std::size_t kWidths = 16;

  // The lines' heights at one width of the host, the first `heights.size()` lines measured.
  struct Heights {
    int width = 0;
    std::vector<int> heights;
    int total = 0;  // with the spacing between the lines
  };

  // The heights at the host's `width`, every line measured.
  const Heights& heightsAt(int width) const {
    auto known = std::find_if(_known.begin(), _known.end(), [width](const Heights& h) { return h.width == width; });
    if (known == _known.end()) {
      if (_known.size() == kWidths) _known.pop_back();
      known = _known.insert(_known.begin(), Heights{.width = width});
    } else {
      std::rotate(_known.begin(), known, known + 1);
      known = _known.begin();
    }
    const int lineWidth = width - kRightMargin;
    for (std::size_t i = known->heights.size(); i < _lines.size(); ++i) {
      const InlineActionLogEntry* line = _lines[i];
      const int height = line->hasHeightForWidth() ? line->heightForWidth(lineWidth)
                                                   : line->sizeHint().expandedTo(line->minimumSizeHint()).height();
      known->total += (i > 0 ? kSpacing : 0) + height;
      known->heights.push_back(height);
    }
    return *known;
  }

  // The scroll area holding the lines sizes them again, and its bar, once the events posted now are
  // delivered: it hears of a change of the lines' heights only so, not from the view they are in.
  void askForLayout() {
    updateGeometry();
    if (QWidget* view = parentWidget(); view != nullptr && view->parentWidget() != nullptr)
      QCoreApplication::postEvent(view->parentWidget(), new QEvent(QEvent::LayoutRequest));
  }

  // Places the lines not yet placed at the host's width, every line when the width changed.
  void place() {
    if (width() != _placedWidth) {
      _placedWidth = width();
      _placed = 0;
      _placedBottom = 0;
    }
    // Placing a line can make the toolkit ask about other widths: the heights are copied first.
    const std::vector<int>& known = heightsAt(width()).heights;
    const std::vector<int> heights(known.begin() + static_cast<std::ptrdiff_t>(_placed), known.end());
    const int lineWidth = std::max(0, width() - kRightMargin);
    for (const int height : heights) {
      if (_placed > 0) _placedBottom += kSpacing;
      _lines[_placed]->setGeometry(0, _placedBottom, lineWidth, height);
      _lines[_placed]->show();
      _placedBottom += height;
      ++_placed;
    }
  }

  std::vector<InlineActionLogEntry*> _lines;
  // The most recently asked width first.
  mutable std::vector<Heights> _known;
  // The lines' smallest and preferred sizes, one under another (the right margin left out).
  QSize _minimum{0, 0};
  QSize _hint{0, 0};
  int _placedWidth = -1;
  std::size_t _placed = 0;
  int _placedBottom = 0;
};

// --- The log --------------------------------------------------------------------------------------

InlineActionLogWidget::InlineActionLogWidget(GameActionLog& actionLog, MatchGameplayState& gameplayState,
                                             FrameTicker& frames, QWidget* parent)
    : QWidget(parent),
      _actionLog(&actionLog),
      _gameplayState(gameplayState),
      _frames(frames),
      _scrollDriver(frames.scheduler(), kScrollMs) {
  setObjectName(QStringLiteral("inlineActionLog"));
  _list = new QScrollArea(this);
  _list->setObjectName(QStringLiteral("actionLogList"));
  _list->setFrameShape(QFrame::NoFrame);
  _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _list->setWidgetResizable(true);
  QPalette clear = _list->palette();
  clear.setColor(QPalette::Window, Qt::transparent);
  clear.setColor(QPalette::Base, Qt::transparent);
  _list->setPalette(clear);
  _list->viewport()->setAutoFillBackground(false);
  _list->verticalScrollBar()->setStyleSheet(
      QStringLiteral("QScrollBar:vertical { background: transparent; width: 6px; }"
                     "QScrollBar::handle:vertical { background: rgba(255,255,255,0.2); border-radius: 3px; "
                     "min-height: 20px; }"
                     "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                     "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"));
  _lines = new ActionLogLines;
  _lines->setObjectName(QStringLiteral("actionLogEntries"));
  _lines->setAutoFillBackground(false);
  _list->setWidget(_lines);
  // Once at its end the list stays there while it is laid out again (a narrower or shorter panel
  // wraps the lines anew), until the player scrolls away.
  QScrollBar* bar = _list->verticalScrollBar();
  connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
    if (!_scrolling && !_keepingEnd) _atEnd = value >= bar->maximum();
  });
  connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
    // New lines move the list themselves, after their delay.
    if (!_atEnd || isScrollPending()) return;
    _keepingEnd = true;
    bar->setValue(maximum);
    _keepingEnd = false;
  });

  _logListener = _actionLog->addListener([this] { _onActionLogChanged(); });
  const std::vector<GameAction> actions = _actionLog->actions();
  rebuildEntries(actions);
  // Built in the middle of a match: start at the end.
  if (_lastActionCount == 0 && !actions.empty()) {
    _lastActionCount = static_cast<int>(actions.size());
    _scrollToBottom();
  }
  layOut();
}

InlineActionLogWidget::~InlineActionLogWidget() {
  _logListener.cancel();
  _scrollTimer.cancel();
  _frame.cancel();
}

void InlineActionLogWidget::setActionLog(GameActionLog& actionLog) {
  if (&actionLog == _actionLog) return;
  _actionLog = &actionLog;
  _logListener = _actionLog->addListener([this] { _onActionLogChanged(); });
  dropEntries();
  _onActionLogChanged();
}

void InlineActionLogWidget::_onActionLogChanged() {
  const std::vector<GameAction> actions = _actionLog->actions();
  const int previous = _lastActionCount;
  _lastActionCount = static_cast<int>(actions.size());
  rebuildEntries(actions);
  layOut();
  update();
  if (_lastActionCount > previous) _scrollToBottom();
}

void InlineActionLogWidget::rebuildEntries(const std::vector<GameAction>& actions) {
  // The log only grows: new lines are appended. A log that got shorter is shown afresh.
  if (actions.size() < static_cast<std::size_t>(_lines->count())) dropEntries();
  for (std::size_t i = static_cast<std::size_t>(_lines->count()); i < actions.size(); ++i)
    _lines->append(new InlineActionLogEntry(actions[i], _gameplayState, _frames.scheduler(), _lines));
}

void InlineActionLogWidget::dropEntries() { _lines->clear(); }

int InlineActionLogWidget::entryCount() const { return _lines->count(); }

InlineActionLogEntry* InlineActionLogWidget::entry(int index) const { return _lines->line(index); }

void InlineActionLogWidget::_scrollToBottom() {
  // The new entry is laid out first, so the end includes it.
  _scrollTimer = Timer::oneShot(_frames.scheduler(), kScrollDelayMs, [this] {
    // The entries added since are laid out now, so the end the list scrolls to includes them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    _scrollFrom = _list->verticalScrollBar()->value();
    _scrolling = true;
    _scrollDriver.reset(0);
    _scrollDriver.forward();
    if (!_frame.isActive()) _frame = _frames.addFrameCallback([this](std::int64_t) { onFrame(); });
    onFrame();
  });
}

void InlineActionLogWidget::onFrame() {
  QScrollBar* bar = _list->verticalScrollBar();
  const double t = curves::kEaseOut.transform(_scrollDriver.value());
  const int target = bar->maximum();
  bar->setValue(static_cast<int>(std::lround(_scrollFrom + (target - _scrollFrom) * t)));
  if (!_scrollDriver.isAnimating()) {
    bar->setValue(target);
    _scrolling = false;
    _atEnd = true;
    _frame.cancel();
  }
}

void InlineActionLogWidget::resizeEvent(QResizeEvent*) { layOut(); }

void InlineActionLogWidget::layOut() {
  const bool empty = _lines->count() == 0;
  _list->setVisible(!empty);
  const int top = kLogPadding + kHeaderHeight + 1 + 2;
  _list->setGeometry(kLogPadding, top, std::max(0, width() - 2 * kLogPadding),
                     std::max(0, height() - top - kLogPadding));
}

void InlineActionLogWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(QColor::fromRgba(material::kGrey800), 1));
  painter.setBrush(withAlpha(Qt::black, 0.26));
  painter.drawRoundedRect(box, 6, 6);

  if (_lines->count() == 0) {
    const QFont font = viewFont(11);
    const QString text = QStringLiteral("No actions yet");
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
    const double run = 16 + 6 + textWidth;
    const double x = box.center().x() - run / 2;
    IconFont::instance().paint(painter, "history", QPointF(x + 8, box.center().y()), 16, QColor::fromRgba(kLogGrey700));
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(kLogGrey600));
    drawBoxedText(painter, QRectF(x + 22, box.top(), textWidth + 2, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                  text);
    return;
  }
  const QRectF header(kLogPadding, kLogPadding, width() - 2 * kLogPadding, kHeaderHeight);
  const QColor grey500 = QColor::fromRgba(material::kGrey);
  IconFont::instance().paint(painter, "history", QPointF(header.left() + 7, header.center().y()), 14, grey500);
  painter.setFont(viewFont(11, true));
  painter.setPen(grey500);
  drawBoxedText(painter, header.adjusted(20, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Action Log"));
  painter.setFont(viewFont(kSmallestTextPx));
  painter.setPen(QColor::fromRgba(kLogGrey600));
  drawBoxedText(painter, header, Qt::AlignRight | Qt::AlignVCenter, QString::number(_lines->count()));
  painter.fillRect(QRectF(kLogPadding, header.bottom() + 1, header.width(), 1), QColor::fromRgba(material::kGrey800));
}

}  // namespace zv
