#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "animation/animation_driver.h"
#include "core/async/completer.h"
#include "core/async/scheduler.h"
#include "core/async/subscription.h"
#include "game/core/models/game_enums.h"
#include "game/utils/poker_evaluator.h"
#include "widgets/painting/blur.h"
#include "widgets/window_cover.h"

namespace zv {

class FrameTicker;

// A Joker's Gambit as the dialog shows it: the viewer's hand first, as "Your Hand".
struct PokerGambitView {
  std::vector<PokerCard> playerCards;
  std::vector<PokerCard> enemyCards;
  PokerHandResult playerResult;
  PokerHandResult enemyResult;
  // Positive: the player's hand wins; negative: the enemy's; 0: a tie.
  int comparison = 0;
  // Set when nobody here chooses the spoils: the dialog never asks for a choice.
  bool watchOnly = false;
};

// The engine's gambit (player 1's hand first, compared from player 1's side) seen by `viewer`: a
// player 2 viewer gets the hands and results swapped and the comparison negated, so its own hand is
// always "Your Hand" and its win always reads as one. Only a viewer whose answer the match takes
// (`takesChoice`) is asked for the spoils; any other watches.
PokerGambitView pokerGambitViewFor(const PokerGambitState& gambit, Player viewer, bool takesChoice);

// The dialog's answer.
struct PokerGambitResult {
  // Positions (0 to 4) in the player's hand of the cards to keep, in the order they were chosen;
  // unset when nothing was chosen.
  std::optional<std::vector<int>> selectedIndices;
  // Set for a tie, and for a dialog closed before it gave an answer.
  bool cancelled = false;

  bool operator==(const PokerGambitResult&) const = default;
};

enum class PokerGambitHand { player, enemy };

// How a hand's column looks: neutral until the result shows, then the winner's or the loser's.
struct PokerGambitColumnLook {
  QColor border;
  double borderWidth = 1;
  double opacity = 1;
  bool trophy = false;

  bool operator==(const PokerGambitColumnLook&) const = default;
};

// The Joker's Gambit as a small show over the match: both hands turn face up row by row, the names
// of the two poker hands appear, then the result; a player who won picks the three cards to keep.
// It lies modal over the window and a tap beside it does nothing. Its times run on the scheduler's
// own clock, never on the match speed. Everything it draws is painted; the rows are hit-tested.
class PokerGambitDialog final : public WindowCover {
  Q_OBJECT

 public:
  static constexpr std::array<std::int64_t, 5> kRowRevealMs{0, 400, 800, 1200, 1600};
  static constexpr std::int64_t kHandNamesMs = 2600;
  static constexpr std::int64_t kResultMs = 3400;
  static constexpr std::int64_t kAutoCloseDelayMs = 2500;
  static constexpr std::int64_t kRowTurnMs = 300;
  static constexpr std::int64_t kFadeInMs = 400;
  static constexpr int kRows = 5;
  static constexpr int kKeep = 3;

  // Opens the dialog over the window of `context` and starts the reveal; `result()` answers once.
  // `onViewCard` is called with every revealed card tapped.
  static PokerGambitDialog* show(QWidget* context, FrameTicker& frames, PokerGambitView view,
                                 std::function<void(const CardRef&)> onViewCard);

  PokerGambitDialog(QWidget* window, FrameTicker& frames, PokerGambitView view,
                    std::function<void(const CardRef&)> onViewCard);
  PokerGambitDialog(const PokerGambitDialog&) = delete;  // its timers and frame callback point at it
  PokerGambitDialog& operator=(const PokerGambitDialog&) = delete;
  // A dialog removed before it answered answers with nothing chosen, cancelled.
  ~PokerGambitDialog() override;

  Future<PokerGambitResult> result() const { return _result.future(); }
  const PokerGambitView& view() const { return _view; }

  // --- The show as it stands ---
  bool handNamesShown() const { return _handNamesShown; }
  bool resultShown() const { return _resultShown; }
  bool selectionOpen() const { return _selectionOpen; }
  bool isDismissed() const { return _dismissed; }
  bool isClosed() const { return _closed; }
  // Taps on the player's rows choose: the player won, asks for the spoils and the result shows.
  bool _playerCanSelect() const;
  const std::vector<int>& selectedIndices() const { return _selectedIndices; }
  // The row's turn, eased: 0 while it lies face down.
  double rowValue(PokerGambitHand hand, int row) const;
  bool isRowRevealed(PokerGambitHand hand, int row) const { return rowValue(hand, row) > 0; }
  // "???" until the names show, then the hand's description.
  QString handNameText(PokerGambitHand hand) const;
  PokerGambitColumnLook columnLook(PokerGambitHand hand) const;
  bool showsHint(PokerGambitHand hand) const;
  // The banner's text once the result shows; empty before.
  QString resultBannerText() const;
  QColor resultBannerColor() const;
  bool hasActionButton() const;
  bool isActionEnabled() const { return static_cast<int>(_selectedIndices.size()) == kKeep; }
  QString actionButtonText() const;

  // --- Where things are, in the dialog's own coordinates ---
  QRectF panelRect() const;
  // The glow about the panel.
  static BoxShadow panelGlow();
  // The pixels the panel and its glow cover: all that a change of the dialog's picture repaints, as
  // its dimmed backdrop stays the same from its first frame on.
  QRect panelBounds() const;
  QRectF rowRect(PokerGambitHand hand, int row) const;
  QRectF actionButtonRect() const;
  // How much the panel is shrunk to fit a low window (1: not at all).
  double fitScale() const { return _transform.m11(); }

  // --- What taps do ---
  // A tap on the row: choose or unchoose it while the player may select, else show its card;
  // a row still face down does nothing.
  void tapRow(PokerGambitHand hand, int row);
  void _toggleSelection(int row);
  // Answers the three rows chosen, in the order chosen.
  void _confirmSelection();
  // Closes without an answer (nothing chosen, cancelled), as when the screen under it goes.
  void cancel();
  // Answers without a choice: cancelled only for a tie. Does nothing once closed or dismissed.
  void _dismiss();

  // "Select <k> more card(s)" until three are chosen, then "Add to Hand (3/3)".
  static QString actionLabel(int chosen);
  static QColor _getSuitColor(std::string_view suit);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The panel in design units, before the fit scale: every rectangle the paint and the taps use.
  struct Geometry {
    double width = 0;
    double height = 0;
    QRectF header;
    std::array<QRectF, 2> columns;
    std::array<QRectF, 2> titles;
    std::array<QRectF, 2> names;
    std::array<QRectF, 2> hints;
    std::array<std::array<QRectF, kRows>, 2> rows;
    QRectF vs;
    QRectF banner;
    QRectF button;
  };

  void relayout() override;
  // Places the panel for the dialog's size and what it shows, without repainting.
  void layOutPanel();
  Geometry computeGeometry(double width) const;
  void runStep(int step);
  void scheduleStep(int step, std::int64_t atMs);
  void revealRow(int row);
  void showHandNames();
  void showResult();
  void finish(PokerGambitResult result);
  void ensureTicking();
  void onFrame();
  bool isAnimating() const;
  const std::vector<PokerCard>& cardsOf(PokerGambitHand hand) const;
  const PokerHandResult& resultOf(PokerGambitHand hand) const;
  // The hand whose column wins once the result shows; none for a tie.
  std::optional<PokerGambitHand> winner() const;
  std::optional<std::pair<PokerGambitHand, int>> rowAt(QPointF point) const;

  void paintHeader(QPainter& painter) const;
  void paintColumn(QPainter& painter, PokerGambitHand hand) const;
  void paintCardBack(QPainter& painter, const QRectF& rect, int row) const;
  void paintCardRow(QPainter& painter, const QRectF& rect, PokerGambitHand hand, int row) const;
  void paintVs(QPainter& painter) const;
  void paintResultBanner(QPainter& painter) const;
  void paintActionButton(QPainter& painter) const;

  FrameTicker& _frames;
  Scheduler& _scheduler;
  PokerGambitView _view;
  std::function<void(const CardRef&)> _onViewCard;
  Completer<PokerGambitResult> _result;

  std::array<AnimationDriver, kRows> _playerCardControllers;
  std::array<AnimationDriver, kRows> _opponentCardControllers;
  AnimationDriver _handNameController;
  AnimationDriver _resultController;
  std::vector<int> _selectedIndices;
  bool _handNamesShown = false;
  bool _resultShown = false;
  bool _selectionOpen = false;
  bool _dismissed = false;
  bool _closed = false;
  bool _destroying = false;

  Timer _stepTimer;
  Timer _autoCloseTimer;
  Subscription _frame;
  Geometry _geometry;
  QTransform _transform;
};

}  // namespace zv
