/*
 * Makes pictures of the match screen with a hand strip, each described by a HandMoment.
 * HandMatchScene first brings a real match into a common state, lets the moment's arrange function
 * change it, and then builds the board, info panel and hand strip on that state. Dialogs wait
 * until onLaidOut(), when the screen has its size. The match and the gameplay state belong to the
 * scene, and the widgets refer to them, so the widgets have to go first.
 */
#include "hand_sheets.h"

#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/async/wait.h"
#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "screens/match/widgets/dialogs/discard_dialog.h"
#include "screens/match/widgets/game_board_widget.h"
#include "screens/match/widgets/hand_area_widget.h"
#include "screens/match/widgets/info_panel/info_panel_widget.h"
#include "screens/match/widgets/scrap_pile_dialog.h"
#include "screens/match/widgets/unified_game_screen_body.h"
#include "services/tile_art_manager.h"
#include "support/match_screen_stand_in.h"

namespace zv::screenshots {

namespace {

// Every scene here starts its match from this one seed, so the pictures differ by what their
// moment arranges and not by the deal.
constexpr std::uint64_t kHandSheetsSeed = 29;

std::vector<CardRef> handSheetsCards(const std::vector<std::string_view>& ids) {
  std::vector<CardRef> cards;
  for (const std::string_view id : ids) cards.push_back(shippedCard(id));
  return cards;
}

// Seven shipped cards of every kind, a possessed item among them.
std::vector<CardRef> handSheetsSeven() {
  return handSheetsCards({"unit_white_001", "spell_black_049", "item_spirit_blade", "unit_black_033",
                          "socket_black_war_drums", "spell_white_041", "unit_white_010"});
}

enum class HandSheetsDialog { none, discard, scrapPile, emptyScrapPile };

// One picture's departures from the common state. An empty arrange function leaves that state as
// it is, and the dialog is opened over the finished screen.
struct HandMoment {
  GamePhase phase = GamePhase::mainPhase;
  bool storyMode = false;
  std::function<void(test::ScreenMatch&, MatchGameplayState&)> arrange;
  HandSheetsDialog dialog = HandSheetsDialog::none;
};

// The match screen with its board, info panel and hand strip, at one moment, and a dialog over it.
class HandMatchScene final : public QWidget, public SceneActor {
 public:
  HandMatchScene(SceneContext& scene, HandMoment moment)
      : _match(scene.scheduler, kHandSheetsSeed,
               test::ScreenMatch::sides("Alice", "Mordecai", shippedCard("hero_king_hearts"),
                                        shippedCard("hero_king_spades"),
                                        {shippedCard("unit_white_001"), shippedCard("unit_black_033")})),
        _moment(std::move(moment)),
        _gameplay(
            _match.gameManager(), [this] { _match.notify(); }, _moment.storyMode) {
    setObjectName(QStringLiteral("handMatchScene"));
    resize(scene.size);
    runToCompletion(scene.scheduler, TileArtManager::instance().initialize());
    // For a set-up picture the match is first played to the main phase, and the phase field is set
    // back below. The board then already holds what the earlier phases placed.
    _match.toPhase(_moment.phase == GamePhase::setup ? GamePhase::mainPhase : _moment.phase, 2);
    _match.state().player1.flow = 4;
    _match.state().player1.hand = handSheetsSeven();
    if (_moment.phase == GamePhase::setup) _match.state().phase = GamePhase::setup;
    // Runs after the shared hand and flow are set, so a moment can replace them, and before
    // calculateVision(), so that vision takes in whatever the moment changed.
    if (_moment.arrange) _moment.arrange(_match, _gameplay);
    _match.state().calculateVision(Player::player1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _body = new UnifiedGameScreenBody(_match, scene.frames, scene.settings, {}, {}, this);
    layout->addWidget(_body);
    _board = new GameBoardWidget(scene.frames);
    _body->setRegionContent(MatchRegion::gameBoard, _board);
    // The board is rebuilt whenever the body reports a new controller. The direct call below makes
    // the first build, so the board does not depend on the signal for its first content. With
    // _board as the context object, Qt drops the connection when the board is deleted.
    connect(_body, &UnifiedGameScreenBody::controllerChanged, _board, [this] { buildBoard(); });
    buildBoard();
    InfoPanelWidget::install(*_body, _gameplay);
    HandAreaWidget::install(*_body, _gameplay, scene.frames, {});
  }
  // The body and the widgets inside it use _match and _gameplay. Left to QWidget's destructor,
  // they would be deleted after those members had already been destroyed. Deleting the body here
  // also takes it off the child list, so it is not deleted twice.
  ~HandMatchScene() override { delete _body; }

  void onLaidOut(SceneContext&) override {
    _match.notify();
    // The row scrolls inside its viewport and the arrows lie over it, as meant.
    for (const QString& name : {QStringLiteral("handRow"), QStringLiteral("hand_scroll_arrow_left"),
                                QStringLiteral("hand_scroll_arrow_right")})
      for (QWidget* part : findChildren<QWidget*>(name)) markAsOverlay(part);
    PlayerState& alice = _match.state().player1;
    switch (_moment.dialog) {
      case HandSheetsDialog::none:
        break;
      case HandSheetsDialog::discard: {
        DiscardDialog* dialog = DiscardDialog::show(this, alice, {}, {});
        // Marks the second card, so the picture shows both a chosen card and unchosen ones.
        dialog->_toggleSelection(1);
        markAsOverlay(dialog);
        break;
      }
      case HandSheetsDialog::scrapPile:
        markAsOverlay(ScrapPileDialog::show(this, _match.state().player2));
        break;
      case HandSheetsDialog::emptyScrapPile:
        // Relies on player 1's scrap pile being empty; the moment for this picture adds nothing to
        // it.
        markAsOverlay(ScrapPileDialog::show(this, alice));
        break;
    }
  }

 private:
  void buildBoard() {
    GameBoardInputs inputs;
    // The board gets a pointer to the scene's own member, not a copy, so later changes to the
    // selection reach it.
    inputs.gameplayState = &_gameplay;
    _board->build(std::move(inputs));
  }

  // Keep these three in this order: members are built as declared, and _gameplay takes the game
  // manager from _match and storyMode from _moment.
  test::ScreenMatch _match;
  HandMoment _moment;
  MatchGameplayState _gameplay;
  UnifiedGameScreenBody* _body = nullptr;
  GameBoardWidget* _board = nullptr;
};

Scene handScene(std::string name, HandMoment moment, std::int64_t atMs = 400) {
  return Scene{std::move(name),
               [moment = std::move(moment)](SceneContext& scene) -> std::unique_ptr<QWidget> {
                 // Hands each widget a copy of the moment, so building one scene does not use it
                 // up for the next.
                 return std::make_unique<HandMatchScene>(scene, moment);
               },
               atMs};
}

}  // namespace

std::vector<Scene> handScenes() {
  std::vector<Scene> scenes;
  scenes.push_back(handScene("hand_selected", HandMoment{.arrange = [](test::ScreenMatch&, MatchGameplayState& state) {
                               // Index 3 is unit_black_033.
                               state.selectCard(3);
                             }}));
  scenes.push_back(handScene("hand_story_hint", HandMoment{.storyMode = true}));
  scenes.push_back(
      handScene("hand_discard_cost", HandMoment{.arrange = [](test::ScreenMatch& match, MatchGameplayState& state) {
                  // The selection is opened for the first card in hand, and then index 4,
                  // socket_black_war_drums, is toggled as a card to give up.
                  state.startDiscardCostSelection(match.state().player1.hand[0], 0, 2);
                  state.toggleDiscardSelection(4);
                }}));
  scenes.push_back(handScene("hand_long_row", HandMoment{.arrange = [](test::ScreenMatch& match, MatchGameplayState&) {
                               // Six more cards on top of the shared seven make thirteen, enough
                               // to bring out the scroll arrows.
                               std::vector<CardRef>& hand = match.state().player1.hand;
                               for (const CardRef& card :
                                    handSheetsCards({"unit_black_038", "unit_black_021", "spell_white_044",
                                                     "unit_white_002", "hero_queen_spades", "spell_black_048"}))
                                 hand.push_back(card);
                             }}));
  scenes.push_back(
      handScene("hand_other_turn", HandMoment{.arrange = [](test::ScreenMatch& match, MatchGameplayState&) {
                  // Only the player to move changes; phase and hand stay as in the other pictures.
                  match.state().currentPlayer = Player::player2;
                }}));
  scenes.push_back(
      handScene("hand_setup_empty",
                HandMoment{.phase = GamePhase::setup, .arrange = [](test::ScreenMatch& match, MatchGameplayState&) {
                             match.state().player1.hand.clear();
                           }}));
  scenes.push_back(
      handScene("hand_discard_dialog",
                HandMoment{.arrange =
                               [](test::ScreenMatch& match, MatchGameplayState&) {
                                 // Brings the hand to nine cards, which the discard dialog then
                                 // lists.
                                 std::vector<CardRef>& hand = match.state().player1.hand;
                                 for (const CardRef& card : handSheetsCards({"unit_black_038", "spell_white_044"}))
                                   hand.push_back(card);
                               },
                           .dialog = HandSheetsDialog::discard}));
  scenes.push_back(
      handScene("scrap_pile_dialog", HandMoment{.arrange =
                                                    [](test::ScreenMatch& match, MatchGameplayState&) {
                                                      std::vector<CardRef>& pile = match.state().player2.scrapPile;
                                                      pile = handSheetsSeven();
                                                      // Works on a copy, so the shipped card keeps its own
                                                      // karma and name for the other scenes.
                                                      CardModel odd = *shippedCard("spell_black_048");
                                                      odd.karma = "purple";
                                                      odd.name = "Violet Omen";
                                                      // Puts the changed card third in a pile of eight.
                                                      // The offset of 2 needs at least two cards in the
                                                      // pile, which the seven assigned above provide.
                                                      pile.insert(pile.begin() + 2, makeCardRef(std::move(odd)));
                                                    },
                                                .dialog = HandSheetsDialog::scrapPile}));
  scenes.push_back(handScene("scrap_pile_empty", HandMoment{.dialog = HandSheetsDialog::emptyScrapPile}));
  return scenes;
}

}  // namespace zv::screenshots
