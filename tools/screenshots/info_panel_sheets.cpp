/*
 * Makes pictures of the info panel in two ways: inside the whole match screen, and as a page with
 * five panels side by side. Both deal player 1 the same four cards in the same order and then let
 * an arrange function choose what is selected or viewed, by index or by card. The match scenes
 * arrange before building their widgets; the page gives each panel a gameplay state of its own
 * over one shared match, so that five selections can exist at once.
 */
#include "info_panel_sheets.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/match_view/match_gameplay_state.h"
#include "game/orchestration/game_manager.h"
#include "screens/match/widgets/info_panel/card_panels.h"
#include "screens/match/widgets/info_panel/info_panel_widget.h"
#include "screens/match/widgets/unified_game_screen_body.h"
#include "support/match_screen_stand_in.h"

namespace zv::screenshots {

namespace {

// Shared by the match scenes and the page of views, so both start from the same match.
constexpr std::uint64_t kInfoPanelSheetsSeed = 23;

// A shipped card changed for a picture, to show a section no shipped card has yet.
CardRef infoPanelSheetsVariant(std::string_view id, const std::function<void(CardModel&)>& change) {
  // Copies the shipped card before changing it, so other pictures still see it as shipped.
  CardModel card = *shippedCard(id);
  change(card);
  return makeCardRef(std::move(card));
}

// The hero as the hand shows it with every row it can have.
CardRef infoPanelSheetsHero() {
  return infoPanelSheetsVariant("hero_king_hearts", [](CardModel& card) {
    card.unitSubtypes = std::vector<std::string>{"king", "healer"};
    card.flavorText = "The springs remember every wound they closed.";
    // The card must have stats, as a hero does; reading through an empty optional would be
    // undefined.
    CardStats& stats = *card.stats;
    stats.zodiacSign = "leo";
    stats.retaliateManifest = "magic";
    stats.nightVision = true;
  });
}

// The cards the pictures select, each in one side's hand.
struct InfoPanelSheetsHand {
  CardRef hero = infoPanelSheetsHero();
  CardRef spell = infoPanelSheetsVariant("spell_black_049", [](CardModel& card) {
    // Fills in a text only if the shipped card has none, so a real one is kept.
    if (!card.flavorText) card.flavorText = "Every gift of the dark asks for something back.";
  });
  CardRef item = shippedCard("item_spirit_blade");
  CardRef socket = shippedCard("socket_black_war_drums");
};

std::pair<MatchSide, MatchSide> infoPanelSheetsSides() {
  return test::ScreenMatch::sides("Alice", "Mordecai", shippedCard("hero_king_hearts"), shippedCard("hero_king_spades"),
                                  {shippedCard("unit_white_001"), shippedCard("unit_black_033")});
}

// How one picture sets the selection.
using InfoPanelSheetsArrange = std::function<void(test::ScreenMatch&, MatchGameplayState&, const InfoPanelSheetsHand&)>;

// The whole match screen with the info panel in its region, at one moment.
class InfoPanelMatchScene final : public QWidget, public SceneActor {
 public:
  InfoPanelMatchScene(SceneContext& scene, GamePhase phase, const InfoPanelSheetsArrange& arrange)
      : _match(scene.scheduler, kInfoPanelSheetsSeed, infoPanelSheetsSides()),
        _gameplay(
            _match.gameManager(), [this] { _match.notify(); }, false) {
    setObjectName(QStringLiteral("infoPanelMatchScene"));
    resize(scene.size);
    // Set-up is reached by way of the main phase and then written back into the state below, so
    // the match has already been through its opening.
    _match.toPhase(phase == GamePhase::setup ? GamePhase::mainPhase : phase, 2);
    PlayerState& alice = _match.state().player1;
    alice.hand = {_cards.hero, _cards.spell, _cards.item, _cards.socket};
    if (phase == GamePhase::setup) {
      _match.state().phase = GamePhase::setup;
      // The phase alone does not say which set-up step is under way; the sub-phase lives in the
      // executor and is set to match the picture.
      _match.gameManager().setupExecutor->setupSubPhase = SetupSubPhase::placeChampion;
    }
    // Comes after the hand and the phase are set, because selecting by index needs the cards in
    // place, and before the panel is built, so its first build already sees the selection.
    arrange(_match, _gameplay, _cards);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _body = new UnifiedGameScreenBody(_match, scene.frames, scene.settings, {}, {}, this);
    layout->addWidget(_body);
    InfoPanelWidget::install(*_body, _gameplay);
  }
  // Deletes the widgets while the match and the gameplay state they use still exist; QWidget would
  // delete them only after the members were gone.
  ~InfoPanelMatchScene() override { delete _body; }

  void onLaidOut(SceneContext&) override { _match.notify(); }

 private:
  // Has to stay ahead of _gameplay, which is built from its game manager.
  test::ScreenMatch _match;
  MatchGameplayState _gameplay;
  InfoPanelSheetsHand _cards;
  UnifiedGameScreenBody* _body = nullptr;
};

Scene infoPanelMatchScene(std::string name, GamePhase phase, InfoPanelSheetsArrange arrange) {
  return Scene{std::move(name),
               [phase, arrange = std::move(arrange)](SceneContext& scene) -> std::unique_ptr<QWidget> {
                 // The arrange function is passed by reference and used only inside the
                 // constructor, so the scene can be built again from the same one.
                 return std::make_unique<InfoPanelMatchScene>(scene, phase, arrange);
               },
               300};
}

// The panel's views side by side, each at the size the info panel region has on a screen of the
// page's size; scrolled to the end when `toEnd` is set.
class InfoPanelViewsSheet final : public SheetPage, public SceneActor {
 public:
  InfoPanelViewsSheet(SceneContext& scene, bool toEnd)
      : SheetPage(
            toEnd ? QStringLiteral("Info panel: the views, scrolled to their ends")
                  : QStringLiteral("Info panel: the views"),
            QStringLiteral("Each panel at the info panel region's size on this screen: nothing selected, a "
                           "hero in hand, a spell with a cast cost, a possessed item, an opponent's socket card."),
            scene.size),
        _match(scene.scheduler, kInfoPanelSheetsSeed, infoPanelSheetsSides()),
        _toEnd(toEnd) {
    setObjectName(QStringLiteral("infoPanelViewsSheet"));
    _match.toPhase(GamePhase::mainPhase, 2);
    _match.state().player1.hand = {_cards.hero, _cards.spell, _cards.item, _cards.socket};
    const QSize region = layoutMatchRegions(scene.size, scene.settings).infoPanel.size();
    const int inner = MatchRegionFrame::kBorderWidth;
    // Takes the region's border off both sides: a region 360 wide with a border of 2 would leave
    // 356. The height is also capped at px(820), so that the panels fit on the page beneath its
    // title and caption.
    const QSize panelSize(region.width() - 2 * inner, std::min(region.height() - 2 * inner, px(820)));
    auto* row = new QHBoxLayout;
    row->setSpacing(px(14));
    // One entry per panel from left to right, in the order the page's caption names them.
    const std::vector<InfoPanelSheetsArrange> views = {
        [](test::ScreenMatch&, MatchGameplayState&, const InfoPanelSheetsHand&) {},
        [](test::ScreenMatch&, MatchGameplayState& state, const InfoPanelSheetsHand&) { state.selectCard(0); },
        [](test::ScreenMatch&, MatchGameplayState& state, const InfoPanelSheetsHand&) { state.selectCard(1); },
        [](test::ScreenMatch&, MatchGameplayState& state, const InfoPanelSheetsHand&) { state.selectCard(2); },
        [](test::ScreenMatch&, MatchGameplayState& state, const InfoPanelSheetsHand& cards) {
          state.setViewingCard(cards.socket, "Mordecai");
        },
    };
    for (const auto& arrange : views) {
      // Each state is held by pointer because the panel keeps using it: growing the vector moves
      // the pointers but not the states themselves. The notify callback is empty, since each state
      // is arranged before its panel is built and does not change afterwards.
      _states.push_back(std::make_unique<MatchGameplayState>(
          _match.gameManager(), [] {}, false));
      arrange(_match, *_states.back(), _cards);
      auto* panel = new InfoPanelWidget(*_states.back(), this);
      panel->setFixedSize(panelSize);
      _panels.push_back(panel);
      row->addWidget(panel, 0, Qt::AlignTop);
    }
    row->addStretch(1);
    body()->addLayout(row);
    body()->addStretch(1);
  }

  void onLaidOut(SceneContext&) override {
    if (!_toEnd) return;
    for (InfoPanelWidget* panel : _panels) {
      // Views without a scrolling part are passed over and stay as they are.
      if (auto* area = panel->view()->findChild<InfoPanelScrollable*>()) {
        // The content must have its full size before the scroll bar is read, or the maximum could
        // still be that of a shorter page and the panel would stop short of its end.
        area->widget()->adjustSize();
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
      }
    }
  }

 private:
  test::ScreenMatch _match;
  InfoPanelSheetsHand _cards;
  std::vector<std::unique_ptr<MatchGameplayState>> _states;
  std::vector<InfoPanelWidget*> _panels;
  bool _toEnd;
};

}  // namespace

std::vector<Scene> infoPanelScenes() {
  std::vector<Scene> scenes;
  // Nothing is selected here; the panel's content follows from the set-up phase and its sub-phase
  // alone.
  scenes.push_back(infoPanelMatchScene("info_panel_setup_champion", GamePhase::setup,
                                       [](test::ScreenMatch&, MatchGameplayState&, const InfoPanelSheetsHand&) {}));
  scenes.push_back(infoPanelMatchScene(
      "info_panel_hand_hero", GamePhase::mainPhase,
      [](test::ScreenMatch&, MatchGameplayState& state, const InfoPanelSheetsHand&) { state.selectCard(0); }));
  scenes.push_back(
      infoPanelMatchScene("info_panel_viewing_socket", GamePhase::mainPhase,
                          [](test::ScreenMatch&, MatchGameplayState& state, const InfoPanelSheetsHand& cards) {
                            // Views a card under the other side's name without selecting it in the
                            // hand.
                            state.setViewingCard(cards.socket, "Mordecai");
                          }));
  // The champion in a loadout that adds hit points: its current and its maximum rise together.
  scenes.push_back(
      infoPanelMatchScene("info_panel_equipped_champion", GamePhase::mainPhase,
                          [](test::ScreenMatch& match, MatchGameplayState& state, const InfoPanelSheetsHand&) {
                            const UnitRef champion = match.state().player1.championUnit;
                            // Without a champion on the board the picture is still made, with
                            // nothing selected.
                            if (!champion) return;
                            champion->applyEquipmentMods({{"hp", 5}, {"move", 1}}, {});
                            // Selected after the change, so the panel is built from the raised
                            // values.
                            state.selectUnit(champion);
                          }));
  scenes.push_back(Scene{"info_panel_views",
                         [](SceneContext& scene) -> std::unique_ptr<QWidget> {
                           return std::make_unique<InfoPanelViewsSheet>(scene, false);
                         },
                         0});
  // The same page as above, with each scrolling panel moved to its end in onLaidOut().
  scenes.push_back(Scene{"info_panel_views_scrolled",
                         [](SceneContext& scene) -> std::unique_ptr<QWidget> {
                           return std::make_unique<InfoPanelViewsSheet>(scene, true);
                         },
                         0});
  return scenes;
}

}  // namespace zv::screenshots
