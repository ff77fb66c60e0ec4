#include "gambit_sheets.h"

#include <QPainter>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "screens/match/widgets/dialogs/poker_gambit_dialog.h"

namespace zv::screenshots {

namespace {

// Ten shipped cards dealt as two poker hands, compared as the spell compares them.
PokerGambitState gambitSheetsState() {
  const auto dealt = [](const std::vector<std::pair<const char*, const char*>>& cards) {
    std::vector<PokerCard> hand;
    for (const auto& [id, suit] : cards) {
      PokerCard card = cardToPokerCard(shippedCard(id));
      // The suit written in the table replaces the one cardToPokerCard() gave, so the hands are
      // ranked by the suits listed here.
      card.suit = suit;
      hand.push_back(std::move(card));
    }
    return hand;
  };
  PokerGambitState state;
  state.player1Hand = dealt({{"unit_white_001", "hearts"},
                             {"unit_black_033", "clubs"},
                             {"spell_white_041", "spades"},
                             {"unit_white_010", "diamonds"},
                             {"spell_black_048", "clubs"}});
  state.player2Hand = dealt({{"unit_black_038", "spades"},
                             {"unit_black_021", "hearts"},
                             {"spell_white_044", "diamonds"},
                             {"unit_white_002", "clubs"},
                             {"unit_black_027", "hearts"}});
  state.player1Result = evaluateHand(state.player1Hand);
  state.player2Result = evaluateHand(state.player2Hand);
  state.comparison = compareHands(state.player1Result, state.player2Result);
  return state;
}

// The match's dark board under the dialog's barrier, and the dialog itself.
class GambitSheetsScene : public QWidget, public SceneActor {
 public:
  // `viewerWins`: the side at the screen holds the stronger hand.
  GambitSheetsScene(SceneContext& scene, bool viewerWins, std::vector<int> chosen) : _chosen(std::move(chosen)) {
    setObjectName(QStringLiteral("gambitScene"));
    resize(scene.size);
    const PokerGambitState state = gambitSheetsState();
    // A positive comparison means player 1 holds the stronger hand. If it is negative and
    // viewerWins is true, the two sides differ and the viewer becomes player 2, the winner.
    const Player viewer = (state.comparison > 0) == viewerWins ? Player::player1 : Player::player2;
    _dialog = PokerGambitDialog::show(this, scene.frames, pokerGambitViewFor(state, viewer, true), {});
  }

  void onLaidOut(SceneContext& context) override {
    // Without picks the clock is left alone; moving it on would carry the reveal picture past the
    // moment it is meant to show.
    if (_chosen.empty()) return;
    // The player picks once the result shows.
    context.scheduler.advanceTo(PokerGambitDialog::kResultMs + 500);
    for (const int row : _chosen) _dialog->tapRow(PokerGambitHand::player, row);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xFF10141C));
    // Fifteen rows fill the height, so 900 pixels give cells of 60; under 360 pixels the cells
    // stay at 24 and fewer rows fit.
    const int cell = std::max(24, height() / 15);
    painter.setPen(QColor(0xFF1E2633));
    for (int x = 0; x < width(); x += cell) painter.drawLine(x, 0, x, height());
    for (int y = 0; y < height(); y += cell) painter.drawLine(0, y, width(), y);
  }

 private:
  std::vector<int> _chosen;
  PokerGambitDialog* _dialog = nullptr;
};

Scene gambitScene(std::string name, bool viewerWins, std::vector<int> chosen, std::int64_t atMs) {
  return Scene{std::move(name),
               [viewerWins, chosen](SceneContext& context) -> std::unique_ptr<QWidget> {
                 // The picks are copied into each widget, so the scene can be built more than
                 // once.
                 return std::make_unique<GambitSheetsScene>(context, viewerWins, chosen);
               },
               atMs};
}

}  // namespace

std::vector<Scene> gambitScenes() {
  std::vector<Scene> scenes;
  scenes.push_back(gambitScene("poker_gambit_reveal", true, {}, 1000));
  // Taps the first and fourth cards of the viewer's hand.
  scenes.push_back(gambitScene("poker_gambit_choosing", true, {0, 3}, 4200));
  scenes.push_back(gambitScene("poker_gambit_enemy_wins", false, {}, 4200));
  return scenes;
}

}  // namespace zv::screenshots
