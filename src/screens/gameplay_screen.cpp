/*
 * Runs a match on one screen, from loading a saved deck to handling taps on the board, the hand
 * and the action buttons. The constructor builds three pages and spawns _initializeGame(), which
 * fetches the deck and its cards, fills both sides of the GameManager and lets _showPage() choose
 * between spinner, error and match. Views pass taps to the screen, which asks the manager to act,
 * adjusts the selection and calls _refresh(). The board, hand and player bars read the manager's
 * state when they paint, while the title and action bars are given their contents. The selected
 * unit, the selected hand card and the two mode flags are shared by the tap handlers and
 * shownCells().
 */
#include "screens/gameplay_screen.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <stdexcept>
#include <utility>

#include "core/async/scheduler.h"
#include "core/log/log.h"
#include "data/database_helper.h"
#include "game/orchestration/game_manager.h"
#include "models/card_cost.h"
#include "navigation/nav_ext.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "services/card_loader_service.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/text_painting.h"
#include "widgets/snack_bar.h"

namespace zv {

namespace {

constexpr QRgb kGameplayBackground = 0xFF121212;
constexpr QRgb kGameplayBar = 0xFF1F1F1F;
constexpr QRgb kGameplayPlayer2Bar = 0xFF4A1010;  // dark red
constexpr QRgb kGameplayPlayer1Bar = 0xFF0D2A55;  // dark blue
constexpr QRgb kGameplayYellow = 0xFFFFEB3B;
constexpr QRgb kGameplayGreen = 0xFF4CAF50;
constexpr QRgb kGameplayRed = 0xFFF44336;
constexpr QRgb kGameplayBlue = 0xFF2196F3;
constexpr QRgb kGameplayOrange = 0xFFFF9800;
constexpr QRgb kGameplayPurple = 0xFF9C27B0;
constexpr QRgb kGameplayRowRed = 0xFF5D1A1A;
constexpr QRgb kGameplayRowGrey = 0xFF3A3A3A;
constexpr QRgb kGameplayRowBlue = 0xFF1A2F5D;
constexpr QRgb kGameplayCellBorder = 0xFF616161;
constexpr QRgb kGameplayTileGrey = 0xFF424242;
constexpr QRgb kGameplayNoticeRed = 0xFFD32F2F;
constexpr int kGameplayTitleHeight = 56;
constexpr int kGameplayInfoHeight = 44;
constexpr int kGameplayHandHeight = 120;
constexpr int kGameplayEmptyHandHeight = 100;
constexpr int kGameplayHandTileWidth = 80;
constexpr int kGameplayActionHeight = 60;
constexpr int kGameplayCellGap = 2;

QString gameplayText(const std::string& text) { return QString::fromStdString(text); }

// A failure of the start that the screen itself names; it reads as "Exception: <message>".
class GameplayStartError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A rounded, painted button of the prototype's bars.
class GameplayButton final : public QWidget {
 public:
  GameplayButton(QString label, QColor fill, std::function<void()> onTap, QWidget* parent = nullptr)
      : QWidget(parent), _label(std::move(label)), _fill(fill), _onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("gameplayButton"));
    setCursor(Qt::PointingHandCursor);
  }

  const QString& label() const { return _label; }
  // This flag is separate from QWidget's own enabled state, so the mouse handler and the painter
  // each test it themselves.
  void setButtonEnabled(bool enabled) {
    _enabled = enabled;
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
  }
  bool isButtonEnabled() const { return _enabled; }

  QSize sizeHint() const override {
    // The text width is rounded up so that the label is not cut by a fraction of a pixel. The
    // extra 36 leaves 18 on each side of the centred label.
    return {static_cast<int>(std::ceil(QFontMetricsF(weightedFont(14, QFont::Bold)).horizontalAdvance(_label))) + 36,
            38};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The tap counts on release, and only inside the button, so dragging off before letting go
    // cancels it. An empty callback is skipped, since calling an empty std::function would throw.
    if (_enabled && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
      _onTap();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_enabled ? _fill : QColor(0xFF3C3C3C));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.setFont(weightedFont(14, QFont::Bold));
    painter.setPen(_enabled ? Qt::white : QColor(0xFF8A8A8A));
    drawBoxedText(painter, rect(), Qt::AlignCenter, _label);
  }

 private:
  QString _label;
  QColor _fill;
  std::function<void()> _onTap;
  bool _enabled = true;
};

// A circle turning slowly while the match is being built.
class GameplaySpinner final : public QWidget {
 public:
  explicit GameplaySpinner(QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("loadingSpinner"));
    setFixedSize(48, 48);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 4 pixel pen reaches 2 pixels beyond its path, so the inset keeps the stroke inside the 48
    // pixel widget. The circle itself is 40 across.
    const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
    painter.setPen(QPen(withAlpha(QColor::fromRgba(kGameplayBlue), 0.25), 4));
    painter.drawEllipse(box);
    painter.setPen(QPen(QColor::fromRgba(kGameplayBlue), 4, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree. The arc starts at twelve o'clock, and the
    // negative span runs 100 degrees clockwise, to just past three o'clock.
    painter.drawArc(box, 90 * 16, -100 * 16);
  }
};

}  // namespace

namespace gameplay_views {

// The title bar: the page's title and, on the match page, the Flow badge at the right.
class TitleBar final : public QWidget {
 public:
  explicit TitleBar(QWidget* parent = nullptr) : QWidget(parent) { setObjectName(QStringLiteral("titleBar")); }

  // An empty badge means that none is drawn, and the title then gets its room.
  void showTitle(QString title, QString badge) {
    _title = std::move(title);
    _badge = std::move(badge);
    update();
  }
  const QString& title() const { return _title; }
  const QString& badge() const { return _badge; }

  QSize sizeHint() const override { return {480, kGameplayTitleHeight}; }
  QSize minimumSizeHint() const override { return {0, kGameplayTitleHeight}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor::fromRgba(kGameplayBar));
    painter.setPen(QColor(0xFF333333));
    painter.drawLine(0, height() - 1, width(), height() - 1);
    // This is the right limit for whatever is drawn next. At width 480 it starts at 464, and a 100
    // wide badge covers 364 to 464 and moves it to 348, which leaves the title 328 pixels from its
    // start at 20.
    double right = width() - 16;
    if (!_badge.isEmpty()) {
      const QFont badgeFont = weightedFont(14, QFont::Bold);
      const double w = QFontMetricsF(badgeFont).horizontalAdvance(_badge) + 28;
      const QRectF badge(right - w, (height() - 32) / 2.0, w, 32);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor::fromRgba(kGameplayBlue));
      painter.drawRoundedRect(badge, 16, 16);
      painter.setFont(badgeFont);
      painter.setPen(Qt::white);
      drawBoxedText(painter, badge, Qt::AlignCenter, _badge);
      right = badge.left() - 16;
    }
    const QFont titleFont = weightedFont(20, QFont::DemiBold);
    painter.setFont(titleFont);
    painter.setPen(Qt::white);
    // On a very narrow bar the badge can push the limit past the title's start, so the width is
    // held at zero or more.
    const double w = std::max(0.0, right - 20);
    drawBoxedText(painter, QRectF(20, 0, w, height()), Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetricsF(titleFont).elidedText(_title, Qt::ElideRight, w));
  }

 private:
  QString _title;
  QString _badge;
};

// One player's bar: the name and the champion, deck and hand chips, on the side's colour.
class InfoBar final : public QWidget {
 public:
  InfoBar(GameplayScreen& screen, Player player, QColor background, QWidget* parent = nullptr)
      : QWidget(parent), _screen(screen), _player(player), _background(background) {
    // The bar keeps a reference to the screen, not a copy of any state, and so must not outlive
    // it. It sits in the screen's widget tree, which deletes it along with the screen.
    setObjectName(player == Player::player1 ? QStringLiteral("player1Bar") : QStringLiteral("player2Bar"));
    setFixedHeight(kGameplayInfoHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), _background);
    const GameState* state = _screen.gameManager().gameState.get();
    // Until the match has been set up there is no state, and only the background is painted.
    if (state == nullptr) return;
    const PlayerState& side = state->getPlayerState(_player);
    const QFont nameFont = weightedFont(15, QFont::Bold);
    painter.setFont(nameFont);
    painter.setPen(Qt::white);
    const QString name = gameplayText(side.name);
    const double nameWidth = QFontMetricsF(nameFont).horizontalAdvance(name);
    drawBoxedText(painter, QRectF(16, 0, nameWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, name);

    const std::vector<QString> texts = _screen.infoChips(_player);
    // infoChips() returns three texts with a champion and two without. The count therefore tells
    // whether the first text is the champion's, and the icons below have to follow the same order.
    const bool withChampion = texts.size() == 3;
    std::vector<std::pair<std::string_view, QColor>> looks;
    if (withChampion) looks.emplace_back("favorite", QColor::fromRgba(kGameplayGreen));
    looks.emplace_back("book", QColor::fromRgba(kGameplayOrange));
    looks.emplace_back("style", QColor::fromRgba(kGameplayPurple));
    const QFont chipFont = weightedFont(13, QFont::Bold);
    // The chips follow the name. With a name 60 wide the first chip starts at 92; if its text is
    // 30 wide the chip takes 72, and the next one starts at 172.
    double x = 16 + nameWidth + 16;
    for (std::size_t i = 0; i < texts.size() && i < looks.size(); ++i) {
      // Of the 42 extra pixels, 28 hold the icon on the left and 10 pad the right. The remaining 4
      // are slack, so that rounding does not cut the text.
      const double w = QFontMetricsF(chipFont).horizontalAdvance(texts[i]) + 42;
      const QRectF chip(x, (height() - 28) / 2.0, w, 28);
      painter.setPen(Qt::NoPen);
      painter.setBrush(withAlpha(looks[i].second, 0.85));
      painter.drawRoundedRect(chip, 14, 14);
      IconFont::instance().paint(painter, looks[i].first, {chip.left() + 16, chip.center().y()}, 16, Qt::white);
      painter.setFont(chipFont);
      painter.setPen(Qt::white);
      drawBoxedText(painter, chip.adjusted(28, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, texts[i]);
      x += w + 8;
    }
  }

 private:
  GameplayScreen& _screen;
  Player _player;
  QColor _background;
};

// The 9 × 9 cells of the board's top-left corner, square, with 2-pixel gaps.
class BoardView final : public QWidget {
 public:
  explicit BoardView(GameplayScreen& screen, QWidget* parent = nullptr) : QWidget(parent), _screen(screen) {
    setObjectName(QStringLiteral("boardView"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

  QSize sizeHint() const override { return {400, 400}; }
  QSize minimumSizeHint() const override { return {180, 180}; }

  // The side of one cell and the grid's top-left corner at the current size.
  double cellSize() const {
    // The 16 leaves a margin of 8 on each side along the shorter edge. At 400 by 400 the side is
    // 384; taking off eight gaps of 2 leaves 368, or about 40.9 for each of the nine cells. The
    // floor of 4 keeps the size positive in a tiny widget.
    const double side = std::min(width(), height()) - 16.0;
    return std::max(4.0, (side - (GameplayScreen::kBoardCells - 1) * kGameplayCellGap) / GameplayScreen::kBoardCells);
  }
  QPointF origin() const {
    // The grid is centred, so the longer edge of the widget gets the spare room on both sides.
    const double grid = cellSize() * GameplayScreen::kBoardCells + (GameplayScreen::kBoardCells - 1) * kGameplayCellGap;
    return {(width() - grid) / 2, (height() - grid) / 2};
  }
  QRectF cellRect(int row, int col) const {
    // Painting and hit testing both use this rectangle, so a tap lands on the cell that is drawn
    // there. Changing the geometry in only one of them would break that.
    const double cell = cellSize();
    const QPointF top = origin();
    return {top.x() + col * (cell + kGameplayCellGap), top.y() + row * (cell + kGameplayCellGap), cell, cell};
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    // A tap in a gap or in the margin matches no cell and does nothing.
    for (int row = 0; row < GameplayScreen::kBoardCells; ++row)
      for (int col = 0; col < GameplayScreen::kBoardCells; ++col)
        if (cellRect(row, col).contains(event->position())) {
          // The handler returns straight after the tap, so one release acts on one cell at most.
          _screen.tapCell(Position{row, col});
          return;
        }
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double cell = cellSize();
    // The cells are worked out anew at each paint, colours and highlights included, so a change of
    // selection needs no more than an update().
    for (const GameplayScreen::CellView& view : _screen.shownCells()) {
      const QRectF box = cellRect(view.position.row, view.position.col);
      painter.setPen(QPen(QColor::fromRgba(kGameplayCellBorder), 1));
      painter.setBrush(view.color);
      // The border pen is 1 pixel wide and centred on its path. The half pixel inset keeps it
      // within the cell.
      painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
      if (view.unit != nullptr) paintUnit(painter, *view.unit, box, cell);
    }
  }

 private:
  static void paintUnit(QPainter& painter, const UnitOnBoard& unit, const QRectF& box, double cell) {
    const bool mine = unit.owner == Player::player1;
    // Text and symbol scale with the cell within limits. A cell of 50 gives text size 10 and
    // symbol 15; a cell of 60 gives 12 and 16, where the symbol is capped, since 0.3 * 60 would be
    // 18.
    const double small = std::clamp(cell * 0.2, 8.0, 12.0);
    const double symbol = std::min(16.0, cell * 0.3);
    const QFont statFont = weightedFont(small, QFont::Bold);
    const QFontMetricsF metrics(statFont);
    // Two text lines, a gap of 2 and the symbol form one block, whose height is needed first so
    // that it can be centred in the cell.
    const double lines = metrics.height() * 2 + symbol + 2;
    double y = box.center().y() - lines / 2;
    painter.setFont(statFont);
    // A dark shadow keeps the figures readable on every cell colour, the selection's yellow included.
    const auto shadowed = [&painter](const QRectF& line, const QString& text, const QColor& color) {
      painter.setPen(withAlpha(Qt::black, 0.7));
      painter.drawText(line.translated(1, 1), Qt::AlignCenter, text);
      painter.setPen(color);
      drawBoxedText(painter, line, Qt::AlignCenter, text);
    };
    shadowed(QRectF(box.left(), y, box.width(), metrics.height()), QStringLiteral("%1/%2").arg(unit.atk).arg(unit.def),
             mine ? QColor(0xFF90CAF9) : QColor(0xFFEF9A9A));
    y += metrics.height();
    shadowed(QRectF(box.left(), y, box.width(), metrics.height()), QStringLiteral("❤%1").arg(unit.hp), Qt::white);
    y += metrics.height() + 2;
    // A unit may have no card, and the card's flag may be unset. Both count as not starting and
    // get the person icon.
    const bool starting = unit.card != nullptr && unit.card->isStartingUnit.value_or(false);
    IconFont::instance().paint(painter, starting ? "star" : "person", {box.center().x(), y + symbol / 2}, symbol,
                               mine ? QColor::fromRgba(kGameplayBlue) : QColor::fromRgba(kGameplayRed));
  }

  GameplayScreen& _screen;
};

// The current player's hand: one tile per card, or a note when it is empty.
class HandView final : public QWidget {
 public:
  explicit HandView(GameplayScreen& screen, QWidget* parent = nullptr) : QWidget(parent), _screen(screen) {
    setObjectName(QStringLiteral("handView"));
  }

  // tileRect() derives the tile height from the widget's height, so this has to run whenever the
  // hand may have become empty or stopped being so. With cards the height is 120 and each tile is
  // 100 tall.
  void refreshHeight() {
    const GameState* state = _screen.gameManager().gameState.get();
    const bool empty = state == nullptr || state->getCurrentPlayerState().hand.empty();
    setFixedHeight(empty ? kGameplayEmptyHandHeight : kGameplayHandHeight);
    update();
  }
  QRectF tileRect(std::size_t index) const {
    // Tiles are 80 wide with 8 between them, so index 2 starts at 12 + 2 * 88 = 188. The painter
    // and the mouse handler share this rectangle.
    return {12.0 + static_cast<double>(index) * (kGameplayHandTileWidth + 8), 10, kGameplayHandTileWidth,
            static_cast<double>(height() - 20)};
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    const GameState* state = _screen.gameManager().gameState.get();
    // Without a state there is no hand to test against, so the release is dropped before the loop
    // reads it.
    if (state == nullptr || event->button() != Qt::LeftButton) return;
    for (std::size_t i = 0; i < state->getCurrentPlayerState().hand.size(); ++i)
      if (tileRect(i).contains(event->position())) {
        _screen.tapHandCard(i);
        // tapHandCard() can change the selection and the layout, so the loop stops here instead of
        // testing further tiles.
        return;
      }
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0xFF181818));
    const GameState* state = _screen.gameManager().gameState.get();
    if (state == nullptr) return;
    const auto& hand = state->getCurrentPlayerState().hand;
    if (hand.empty()) {
      painter.setFont(weightedFont(14));
      painter.setPen(QColor(0xFF9E9E9E));
      drawBoxedText(painter, rect(), Qt::AlignCenter, QStringLiteral("No cards in hand"));
      return;
    }
    for (std::size_t i = 0; i < hand.size(); ++i)
      paintTile(painter, *hand[i], tileRect(i), hand[i] == _screen.selectedHandCard());
  }

 private:
  static void paintTile(QPainter& painter, const CardModel& card, const QRectF& box, bool selected) {
    // The same colour is used for the tile's border and for the disc behind the cost. Selection
    // changes the fill and the ink but leaves this colour alone.
    const QColor karma = GameplayScreen::karmaColor(card.karma);
    painter.setPen(QPen(karma, 2));
    painter.setBrush(selected ? QColor::fromRgba(kGameplayYellow) : QColor::fromRgba(kGameplayTileGrey));
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 6, 6);
    const QColor ink = selected ? Qt::black : Qt::white;
    const QRectF cost(box.left() + 6, box.top() + 6, 22, 22);
    painter.setPen(Qt::NoPen);
    painter.setBrush(karma);
    painter.drawEllipse(cost);
    painter.setFont(weightedFont(11, QFont::Bold));
    painter.setPen(Qt::white);
    drawBoxedText(painter, cost, Qt::AlignCenter, QString::number(printedCost(card)));

    // The name, on at most two lines, cut with an ellipsis.
    const QFont nameFont = weightedFont(10.5, QFont::DemiBold);
    const QFontMetricsF metrics(nameFont);
    const double width = box.width() - 10;
    QString first = gameplayText(card.name);
    QString second;
    // A name that fits stays on one line, and second remains empty. Otherwise words are added to
    // the first line while they fit, and the rest go to the second.
    if (metrics.horizontalAdvance(first) > width) {
      const QStringList words = first.split(QLatin1Char(' '));
      QString line;
      int used = 0;
      for (const QString& word : words) {
        const QString next = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // The test for an empty line accepts the first word even when it is too wide by itself. It
        // is shortened below; without the test such a word would leave the first line blank.
        if (metrics.horizontalAdvance(next) > width && !line.isEmpty()) break;
        line = next;
        ++used;
      }
      // used counts the words on the first line. If "Knight of the" fits and "Knight of the Ashen"
      // does not, used is 3 and "Ashen Gate" goes to the second line.
      second = words.mid(used).join(QLatin1Char(' '));
      first = metrics.elidedText(line, Qt::ElideRight, width);
      second = metrics.elidedText(second, Qt::ElideRight, width);
    }
    painter.setFont(nameFont);
    painter.setPen(ink);
    const double nameTop = cost.bottom() + 6;
    drawBoxedText(painter, QRectF(box.left() + 5, nameTop, width, metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                  first);
    if (!second.isEmpty())
      drawBoxedText(painter, QRectF(box.left() + 5, nameTop + metrics.height(), width, metrics.height()),
                    Qt::AlignHCenter | Qt::AlignTop, second);
    // Cards without stats get no figures. Where there are stats, a missing attack or defence shows
    // as 0, so a card with only 5 hit points reads "0/0/5".
    if (card.stats) {
      painter.setFont(weightedFont(10.5, QFont::Bold));
      painter.setPen(selected ? QColor(0xFF212121) : QColor(0xFFBDBDBD));
      drawBoxedText(painter, QRectF(box.left(), box.bottom() - 22, box.width(), 16), Qt::AlignCenter,
                    QStringLiteral("%1/%2/%3")
                        .arg(card.stats->atk.value_or(0))
                        .arg(card.stats->def.value_or(0))
                        .arg(card.stats->hp));
    }
  }

  GameplayScreen& _screen;
};

// The phase label, the selected unit's Move and Attack, and End Turn.
class ActionBar final : public QWidget {
 public:
  explicit ActionBar(GameplayScreen& screen, QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("actionBar"));
    setFixedHeight(kGameplayActionHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);
    _phase = new QLabel(this);
    _phase->setObjectName(QStringLiteral("phaseLabel"));
    _phase->setFont(weightedFont(16, QFont::Bold));
    QPalette palette = _phase->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    _phase->setPalette(palette);
    row->addWidget(_phase);
    // The stretch takes the free width, which keeps the label at the left and the buttons at the
    // right, even when Move and Attack are hidden.
    row->addStretch(1);
    // The callbacks capture the screen object through the reference, not the constructor's
    // parameter. They stay valid after the constructor returns, for as long as the screen lives.
    _move = new GameplayButton(
        QStringLiteral("Move"), QColor::fromRgba(kGameplayBlue), [&screen] { screen.toggleMoveMode(); }, this);
    _attack = new GameplayButton(
        QStringLiteral("Attack"), QColor::fromRgba(kGameplayRed), [&screen] { screen.toggleAttackMode(); }, this);
    _end = new GameplayButton(
        QStringLiteral("End Turn"), QColor::fromRgba(kGameplayGreen), [&screen] { screen.endTurn(); }, this);
    row->addWidget(_move);
    row->addWidget(_attack);
    row->addWidget(_end);
  }

  void showState(const QString& phase, const UnitRef& selected) {
    _phase->setText(phase);
    // Move and Attack make sense only for a selected unit. End Turn is not touched here and stays
    // available in every phase.
    _move->setVisible(selected != nullptr);
    _attack->setVisible(selected != nullptr);
    if (selected != nullptr) {
      // The enabled state is read from the unit each time, so the bar must be shown the state
      // again after the unit has moved or attacked.
      _move->setButtonEnabled(selected->canMove());
      _attack->setButtonEnabled(!selected->hasAttacked && !selected->isTapped);
    }
  }
  QString phaseText() const { return _phase->text(); }
  std::vector<std::pair<QString, bool>> buttons() const {
    std::vector<std::pair<QString, bool>> out;
    // isHidden() reports the button's own state. isVisible() would also be false while a parent is
    // hidden, for example when another page is current, and would leave the button out.
    for (const GameplayButton* button : {_move, _attack, _end})
      if (!button->isHidden()) out.emplace_back(button->label(), button->isButtonEnabled());
    return out;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kGameplayBar));
  }

 private:
  QLabel* _phase;
  GameplayButton* _move;
  GameplayButton* _attack;
  GameplayButton* _end;
};

}  // namespace gameplay_views

// --- Sources -----------------------------------------------------------------------------------

GameplaySources GameplaySources::shipped() {
  GameplaySources sources;
  sources.decks = []() -> Task<std::vector<Json>> { co_return co_await DatabaseHelper::instance().getAllDecks(); };
  sources.deck = [](std::string deckName) -> Task<std::optional<SavedDeck>> {
    // The name is a parameter by value, so it lives in the coroutine's frame and survives
    // suspension. The lambdas capture nothing, so their coroutines do not depend on the closure
    // object either.
    co_return co_await DatabaseHelper::instance().loadDeck(std::move(deckName));
  };
  sources.card = [](std::string cardId) -> Task<CardRef> {
    // The loader is a local of this coroutine. Awaiting the call here keeps the loader alive until
    // the card has arrived; returning the inner task directly would destroy it too early.
    CardLoaderService catalogue(DatabaseHelper::instance());
    co_return co_await catalogue.getCardById(std::move(cardId));
  };
  return sources;
}

// --- The screen --------------------------------------------------------------------------------

GameplayScreen::GameplayScreen(ScreenContext& context, GameplaySources sources, std::optional<std::uint64_t> seed,
                               QWidget* parent)
    : QWidget(parent), _sources(std::move(sources)), _gameManager(std::make_unique<GameManager>(context.scheduler)) {
  setObjectName(QStringLiteral("gameplayScreen"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(kGameplayBackground));
  setPalette(palette);
  // The match is one seed: a screen given none draws it from the clock, and says which, so that a
  // match worth looking at again can be replayed.
  _seed = seed.value_or(static_cast<std::uint64_t>(context.scheduler.epochMicros()));
  // The seed is set before the start task is spawned, so initializeGame() runs with it in place.
  _gameManager->setRandomSeed(_seed);
  log::info("[Gameplay] Match seed: {}", _seed);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _titleBar = new gameplay_views::TitleBar(this);
  layout->addWidget(_titleBar);
  _pages = new QStackedWidget(this);
  _pages->setObjectName(QStringLiteral("gameplayPages"));
  _loadingPage = _buildLoadingPage();
  _errorPage = _buildErrorPage();
  _matchPage = _buildMatchPage();
  // The pages are built without a parent. Adding them to the stacked widget makes them its
  // children, which also settles who deletes them.
  _pages->addWidget(_loadingPage);
  _pages->addWidget(_errorPage);
  _pages->addWidget(_matchPage);
  layout->addWidget(_pages, 1);
  _notice = new SnackBar(this, context.scheduler);
  // This call uses the title bar, the stack and the pages, so it has to follow their creation.
  _showPage();
  // The start is spawned last because it calls _showPage() before its first await. Whether the
  // task begins at once or later, the widgets it touches exist.
  _tasks.spawn(_initializeGame(), "gameplay start");
}

GameplayScreen::~GameplayScreen() {
  // The start task uses this screen, its sources and the manager after each await. It is cancelled
  // before the manager is disposed, so that it does not resume on something already shut down.
  _tasks.cancelAll();
  _gameManager->dispose();
}

void GameplayScreen::registerRoute(RouteTable& routes, ScreenContext& context) {
  // The factory keeps a reference to the context, which must therefore outlive the route table's
  // use of it. Passing only the context leaves the sources and the seed at their defaults, so each
  // visit builds a new screen with a seed from the clock.
  routes.add(std::string(kRoute), [&context] { return std::make_unique<GameplayScreen>(context); });
}

QString GameplayScreen::phaseLabel(GamePhase phase) {
  // There is no default case, so compilers that check switches over enums can point out a phase
  // without a label. A value that matches no case gets an empty text.
  switch (phase) {
    case GamePhase::mulligan:
      return QStringLiteral("Mulligan Phase");
    case GamePhase::setup:
      return QStringLiteral("Setup Phase");
    case GamePhase::standbyPhase:
      return QStringLiteral("Standby Phase");
    case GamePhase::drawPhase:
      return QStringLiteral("Draw Phase");
    case GamePhase::mainPhase:
      return QStringLiteral("Main Phase");
    case GamePhase::preCombatPhase:
      return QStringLiteral("Pre-Combat Phase");
    case GamePhase::battlePhase:
      return QStringLiteral("Battle Phase");
    case GamePhase::postCombatPhase:
      return QStringLiteral("Post-Combat Phase");
    case GamePhase::endPhase:
      return QStringLiteral("End Phase");
    case GamePhase::gameOver:
      return QStringLiteral("Game Over");
  }
  return QString();
}

QColor GameplayScreen::karmaColor(std::string_view karma) {
  // The comparison is exact and case-sensitive. Any other value, the empty one included, falls
  // through to blue.
  if (karma == "white") return QColor(0xFFFFC107);    // amber
  if (karma == "black") return QColor(0xFF673AB7);    // deep purple
  if (karma == "neutral") return QColor(0xFF9E9E9E);  // grey
  return QColor::fromRgba(kGameplayBlue);
}

Task<void> GameplayScreen::_initializeGame() {
  // The flags are reset and shown first, so a start always begins on the loading page with no old
  // error.
  _loading = true;
  _errorText.reset();
  _showPage();
  try {
    const std::vector<Json> decks = co_await _sources.decks();
    if (decks.empty()) throw GameplayStartError("No decks available. Please create a deck first.");
    // There is no choice of deck here: the match uses the first one in the list.
    const std::string deckName = decks.front().value("deck_name", std::string());
    const std::optional<SavedDeck> deck = co_await _sources.deck(deckName);
    if (!deck) throw GameplayStartError("Failed to load deck");
    // Any std::exception thrown here ends up in the second handler below, which shows its message
    // without the "Exception: " prefix.
    deck->requirePlayableSize();

    std::vector<CardRef> cards;
    for (const auto& [cardId, quantity] : deck->cardCounts) {
      const std::string id = cardId;
      // Each distinct card is fetched once, one after another, and then added as often as the deck
      // lists it. An entry with quantity 3 gives three references to one loaded card.
      const CardRef card = co_await _sources.card(id);
      if (card == nullptr) continue;  // a card the catalogue no longer has
      for (int i = 0; i < quantity; ++i) cards.push_back(card);
    }
    const std::string kingId = deck->kingCardId;
    const CardRef king = co_await _sources.card(kingId);
    // Unlike an ordinary card, which is skipped when it cannot be found, a missing king stops the
    // start.
    if (king == nullptr) throw GameplayStartError("King card not found");

    // Both sides get the same king and the same list of cards; only the names differ.
    _gameManager->initializeGame(MatchSide{king, cards, "Player"}, MatchSide{king, cards, "Opponent"});
    _loading = false;
  } catch (const GameplayStartError& e) {
    // This handler must stand before the one for std::exception, which would also catch this type
    // and drop the prefix. A missing king reads "Failed to initialize game: Exception: King card
    // not found".
    _errorText = QStringLiteral("Failed to initialize game: Exception: ") + QString::fromStdString(e.what());
    _loading = false;
  } catch (const std::exception& e) {
    _errorText = QStringLiteral("Failed to initialize game: ") + QString::fromStdString(e.what());
    // Success and both handlers each clear the flag. A path that left it set would keep the
    // spinner showing, because _showPage() tests it first.
    _loading = false;
  }
  if (_errorText) log::warning("[Gameplay] {}", _errorText->toStdString());
  // The outcome is shown here for success and failure alike, from the flag and the error text set
  // above.
  _showPage();
}

QWidget* GameplayScreen::_buildLoadingPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("loadingPage"));
  auto* column = new QVBoxLayout(page);
  column->addStretch(1);
  column->addWidget(new GameplaySpinner(page), 0, Qt::AlignHCenter);
  column->addStretch(1);
  return page;
}

QWidget* GameplayScreen::_buildErrorPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("errorPage"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(40, 40, 40, 40);
  column->setSpacing(24);
  column->addStretch(1);
  IconFont& icons = IconFont::instance();
  auto* icon = new QLabel(page);
  icon->setObjectName(QStringLiteral("errorIcon"));
  icon->setPixmap(icons.pixmap("warning", 56, QColor::fromRgba(kGameplayRed)));
  icon->setAlignment(Qt::AlignCenter);
  column->addWidget(icon);
  // The label is kept as a member because its text is known only later, when _showPage() fills it
  // in.
  _errorLabel = new QLabel(page);
  _errorLabel->setObjectName(QStringLiteral("errorText"));
  _errorLabel->setAlignment(Qt::AlignCenter);
  _errorLabel->setWordWrap(true);
  _errorLabel->setFont(weightedFont(16));
  QPalette palette = _errorLabel->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(kGameplayRed));
  _errorLabel->setPalette(palette);
  column->addWidget(_errorLabel);
  auto* back = new GameplayButton(
      QStringLiteral("Back to Menu"), QColor::fromRgba(kGameplayBlue), [this] { backOrFallback(this, kMainMenuRoute); },
      page);
  back->setObjectName(QStringLiteral("backToMenu"));
  _backButton = back;
  column->addWidget(back, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return page;
}

QWidget* GameplayScreen::_buildMatchPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("matchPage"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _player2Bar = new gameplay_views::InfoBar(*this, Player::player2, QColor::fromRgba(kGameplayPlayer2Bar), page);
  _board = new gameplay_views::BoardView(*this, page);
  _player1Bar = new gameplay_views::InfoBar(*this, Player::player1, QColor::fromRgba(kGameplayPlayer1Bar), page);
  _hand = new gameplay_views::HandView(*this, page);
  _actionBar = new gameplay_views::ActionBar(*this, page);
  // The second player's bar is at the top and the first player's below the board, matching the red
  // rows at the top and the blue rows at the bottom. Only the board has a stretch factor, so it
  // takes the height the other rows leave.
  column->addWidget(_player2Bar);
  column->addWidget(_board, 1);
  column->addWidget(_player1Bar);
  column->addWidget(_hand);
  column->addWidget(_actionBar);
  return page;
}

void GameplayScreen::_showPage() {
  // Loading wins over an error, and an error wins over the match. _loading therefore has to be
  // cleared before either of the other pages can appear.
  if (_loading) {
    _titleBar->showTitle(QStringLiteral("Loading Game..."), QString());
    _pages->setCurrentWidget(_loadingPage);
  } else if (_errorText) {
    _titleBar->showTitle(QStringLiteral("Error"), QString());
    _errorLabel->setText(*_errorText);
    _pages->setCurrentWidget(_errorPage);
  } else {
    _pages->setCurrentWidget(_matchPage);
    // The match page needs its contents filled in as well, so it goes through _refresh(), which
    // also sets the title.
    _refresh();
  }
}

void GameplayScreen::_refresh() {
  // This must be called after any change to the match or the selection, since nothing in these
  // views watches the manager by itself.
  if (_gameManager->gameState == nullptr) return;
  _titleBar->showTitle(titleText(), flowBadgeText());
  // refreshHeight() also schedules the hand's repaint, which is why the hand is not among the
  // update() calls below.
  _hand->refreshHeight();
  _actionBar->showState(actionBarPhaseText(), _selectedUnit);
  _player1Bar->update();
  _player2Bar->update();
  _board->update();
}

QString GameplayScreen::titleText() const {
  if (_gameManager->gameState == nullptr) return QString();
  return QStringLiteral("Zephyn Vantor - Turn %1").arg(_gameManager->gameState->turnNumber);
}

QString GameplayScreen::flowBadgeText() const {
  if (_gameManager->gameState == nullptr) return QString();
  // The badge follows the player whose turn it is, so it switches sides after End Turn. A player
  // with 3 of 5 reads "Flow: 3/5".
  const PlayerState& current = _gameManager->gameState->getCurrentPlayerState();
  return QStringLiteral("Flow: %1/%2").arg(current.flow).arg(current.maxFlow);
}

QString GameplayScreen::actionBarPhaseText() const {
  return _gameManager->gameState == nullptr ? QString() : phaseLabel(_gameManager->gameState->phase);
}

std::vector<std::pair<QString, bool>> GameplayScreen::actionButtons() const { return _actionBar->buttons(); }

std::vector<QString> GameplayScreen::infoChips(Player player) const {
  std::vector<QString> chips;
  if (_gameManager->gameState == nullptr) return chips;
  const PlayerState& side = _gameManager->gameState->getPlayerState(player);
  if (side.championUnit != nullptr) {
    // The second figure is the card's printed value. Without a card or its stats the unit's
    // current value stands in: a champion at 15 with a printed 20 reads "15/20", and without stats
    // "15/15".
    const std::int64_t cardHp = side.championUnit->card != nullptr && side.championUnit->card->stats
                                    ? side.championUnit->card->stats->hp
                                    : side.championUnit->hp;
    chips.push_back(QStringLiteral("%1/%2").arg(side.championUnit->hp).arg(cardHp));
  }
  // InfoBar matches icons to texts by position, so the order has to stay champion, deck, hand.
  chips.push_back(QString::number(side.deck.size()));
  chips.push_back(QString::number(side.hand.size()));
  return chips;
}

std::vector<GameplayScreen::CellView> GameplayScreen::shownCells() const {
  std::vector<CellView> cells;
  const GameState* state = _gameManager->gameState.get();
  if (state == nullptr) return cells;
  std::vector<Position> moves;
  std::vector<Position> targets;
  // The manager is asked for moves or targets only while the matching mode is on. In other cases
  // the lists stay empty and nothing is highlighted.
  if (_selectedUnit != nullptr && _moveMode) moves = _gameManager->getValidMovePositions(_selectedUnit);
  if (_selectedUnit != nullptr && _attackMode)
    for (const UnitRef& target : _gameManager->getValidAttackTargets(_selectedUnit))
      targets.push_back(target->position);
  const auto holds = [](const std::vector<Position>& list, const Position& p) {
    return std::find(list.begin(), list.end(), p) != list.end();
  };
  for (int i = 0; i < kBoardCells * kBoardCells; ++i) {
    // The cells run row by row, so index 31 is row 31 / 9 = 3 and column 31 % 9 = 4.
    const Position position{i / kBoardCells, i % kBoardCells};
    CellView view{position, state->unitAt(position), {}};
    // The order of the tests decides which colour wins: the selected unit's cell, then a possible
    // move or target, then the colour of the row. Rows 0 to 2 are red, 3 to 5 grey and the rest
    // blue.
    if (_selectedUnit != nullptr && _selectedUnit->position == position) {
      view.color = QColor::fromRgba(kGameplayYellow);
    } else if (_moveMode && holds(moves, position)) {
      view.color = QColor::fromRgba(kGameplayGreen);
    } else if (_attackMode && holds(targets, position)) {
      view.color = QColor::fromRgba(kGameplayRed);
    } else if (position.row <= 2) {
      view.color = QColor::fromRgba(kGameplayRowRed);
    } else if (position.row <= 5) {
      view.color = QColor::fromRgba(kGameplayRowGrey);
    } else {
      view.color = QColor::fromRgba(kGameplayRowBlue);
    }
    cells.push_back(std::move(view));
  }
  return cells;
}

// --- Taps --------------------------------------------------------------------------------------

void GameplayScreen::tapCell(const Position& position) {
  if (_gameManager->gameState == nullptr) return;
  // The occupant is looked up at the moment of the tap, so the handler works with the present
  // board and not with what was last painted.
  _onCellTap(position, _gameManager->gameState->unitAt(position));
}

void GameplayScreen::_onCellTap(const Position& position, const UnitRef& unit) {
  GameManager& manager = *_gameManager;
  const auto done = [this] { _refresh(); };
  // One tap is tried as a move, an attack, a card to play and finally a selection. A step that
  // succeeds ends the tap, while a refused one shows its reason and lets the tap go on to the next
  // test.
  if (_moveMode && _selectedUnit != nullptr) {
    // The manager returns a text when it refuses and nothing when the move was made, so a value
    // here means failure.
    if (const auto refusal = manager.moveUnit(_selectedUnit, position)) {
      _showError(gameplayText(*refusal));
    } else {
      // After a successful move the unit is deselected as well, so it has to be tapped again
      // before it can attack.
      _selectedUnit = nullptr;
      _moveMode = false;
      return done();
    }
  }
  // An attack needs a unit on the tapped cell. Tapping an empty cell in attack mode skips this
  // step, and the mode stays on.
  if (_attackMode && _selectedUnit != nullptr && unit != nullptr) {
    if (const auto refusal = manager.attackWithUnit(_selectedUnit, unit)) {
      _showError(gameplayText(*refusal));
    } else {
      _selectedUnit = nullptr;
      _attackMode = false;
      return done();
    }
  }
  // Only unit cards are played by tapping a cell. With another kind of card selected, the tap goes
  // straight on to selecting a unit.
  if (_selectedHandCard != nullptr && _selectedHandCard->isUnit()) {
    if (const auto refusal = manager.playCard(_selectedHandCard, position)) {
      _showError(gameplayText(*refusal));
    } else {
      _selectedHandCard = nullptr;
      return done();
    }
  }
  // Only units of the player whose turn it is can be selected. A tap on an opposing unit or an
  // empty cell leaves the present selection as it was.
  if (unit != nullptr && unit->owner == manager.gameState->currentPlayer) {
    _selectedUnit = unit;
    // A newly selected unit starts with both modes off, so highlights asked for with the previous
    // unit do not carry over.
    _moveMode = false;
    _attackMode = false;
  }
  done();
}

void GameplayScreen::tapHandCard(std::size_t index) {
  if (_gameManager->gameState == nullptr) return;
  const auto& hand = _gameManager->gameState->getCurrentPlayerState().hand;
  // The method is public and takes an index from its caller, so one past the end of the hand is
  // ignored.
  if (index >= hand.size()) return;
  // Tapping the selected card again clears the selection; tapping another one replaces it.
  _selectedHandCard = hand[index] == _selectedHandCard ? nullptr : hand[index];
  // Choosing a card drops the selected unit, which hides Move and Attack and lets the next tap on
  // the board go to the card.
  _selectedUnit = nullptr;
  _moveMode = false;
  _attackMode = false;
  _refresh();
}

void GameplayScreen::toggleMoveMode() {
  if (_selectedUnit == nullptr) return;
  _moveMode = !_moveMode;
  // Switching one mode on switches the other off, here and in toggleAttackMode(), so the two are
  // not on together and a tap on a cell has one meaning.
  _attackMode = false;
  _refresh();
}

void GameplayScreen::toggleAttackMode() {
  if (_selectedUnit == nullptr) return;
  // Pressing the button a second time leaves the mode but keeps the unit selected.
  _attackMode = !_attackMode;
  _moveMode = false;
  _refresh();
}

void GameplayScreen::endTurn() {
  if (_gameManager->gameState == nullptr) return;
  _gameManager->endTurn();
  // The selection belongs to the turn that has just ended. It is cleared before _refresh(), so the
  // next player's view starts without old highlights or a selected card.
  _selectedUnit = nullptr;
  _selectedHandCard = nullptr;
  _moveMode = false;
  _attackMode = false;
  _refresh();
}

void GameplayScreen::_showError(const QString& text) {
  // The manager's refusal texts are shown as they come. The notice changes neither the selection
  // nor the modes, so the player can try another cell.
  _notice->showMessage(text, QColor::fromRgba(kGameplayNoticeRed), kNoticeMs);
}

}  // namespace zv
