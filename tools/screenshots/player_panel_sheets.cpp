/*
 * Shows the player panel in two ways: inside a complete match screen, and as review pages that
 * hold its parts at fixed sizes. Both start a match, advance it to the main phase and then dress
 * both sides with the same values, which many captions quote. The widgets on a review page read
 * one shared match state, so changing it affects every sample there. Effects that need widgets
 * already in place, a gold pulse and a card leaving its socket, wait for onLaidOut.
 */
#include "player_panel_sheets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/async/broadcast.h"
#include "core/async/wait.h"
#include "game/core/models/socketed_card.h"
#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "screens/match/widgets/flow_display.h"
#include "screens/match/widgets/game_board_widget.h"
#include "screens/match/widgets/hand_area_widget.h"
#include "screens/match/widgets/info_panel/info_panel_widget.h"
#include "screens/match/widgets/player_info_card.h"
#include "screens/match/widgets/player_panel_column.h"
#include "screens/match/widgets/socket_zones.h"
#include "screens/match/widgets/unified_game_screen_body.h"
#include "screens/story/widgets/pulsing_glow_box.h"
#include "services/tile_art_manager.h"
#include "support/match_screen_stand_in.h"
#include "vfx/player_portrait_vfx_controller.h"

namespace zv::screenshots {

namespace {

// Both kinds of page start from this seed, so they begin with the same match.
constexpr std::uint64_t kPanelSheetsSeed = 31;

// Both sides dressed for the panel: Flow, gold, a relic, cards in the sockets, a full hand.
void panelSheetsArrange(test::ScreenMatch& match) {
  GameState& state = match.state();
  PlayerState& alice = state.player1;
  PlayerState& mordecai = state.player2;
  // The captions in buildFlowDisplays quote these values as 4/7, 6/6 and gold 12, so they have to
  // change together.
  alice.maxFlow = 7;
  alice.flow = 4;
  alice.addGold(12);
  mordecai.maxFlow = 6;
  mordecai.flow = 6;
  mordecai.addGold(5);
  alice.relicCard = shippedCard("relic_zephyn_wellspring");
  // Seven cards on purpose, one over the limit of 6 that the info card's caption names.
  alice.hand = {shippedCard("unit_white_001"),  shippedCard("spell_black_049"), shippedCard("unit_black_033"),
                shippedCard("spell_white_041"), shippedCard("unit_white_010"),  shippedCard("unit_white_002"),
                shippedCard("unit_black_021")};
  // The card joins the hand before it is socketed. The caption "hand 7/6" counts on it leaving the
  // hand again.
  const auto socketInto = [](PlayerState& player, const CardRef& card, int slot, bool faceUp) {
    player.hand.push_back(card);
    player.socketCard(card, slot, 1, faceUp);
  };
  // Alice's slots 0, 1, 3 and 4 are filled and slot 2 stays empty, so that her zone also shows the
  // empty form.
  socketInto(alice, shippedCard("socket_white_aegis_rune"), 0, false);
  socketInto(alice, shippedCard("socket_neutral_watchtower"), 1, true);
  socketInto(alice, shippedCard("unit_white_010"), 3, false);
  socketInto(alice, shippedCard("socket_black_retribution"), 4, false);
  // Takes the card out of cooldown so that one slot can show as ready. The checks here and below
  // allow for a slot that holds no card.
  if (alice.socketSlots[0]) alice.socketSlots[0]->isInCooldown = false;
  if (alice.socketSlots[4]) alice.socketSlots[4]->toggleEnabled();
  // Mordecai's filled slots are 0, hidden, and 2, face up. buildSocketZones relies on both: they
  // are its valid targets, and the card in slot 2 is the one that leaves.
  socketInto(mordecai, shippedCard("socket_black_shadow_ambush"), 0, false);
  socketInto(mordecai, shippedCard("socket_black_war_drums"), 2, true);
  mordecai.scrapPile = {shippedCard("unit_black_038"), shippedCard("spell_black_048")};
  // Quoted by the info cards as "castle 9 of 10" and, for the champion below, "champion at 5".
  if (mordecai.castleUnit) mordecai.castleUnit->hp = 9;
  if (alice.championUnit) alice.championUnit->hp = 5;
}

// The match screen with the column in its region, over a dressed match.
class PanelMatchScene final : public QWidget, public SceneActor {
 public:
  // Builds the screen from the inside out: the match is advanced and dressed, then the body is
  // created, and the board, info panel, hand and player column are put into its regions.
  PanelMatchScene(SceneContext& scene, bool flowHighlight)
      : _match(scene.scheduler, kPanelSheetsSeed,
               test::ScreenMatch::sides("Alice", "Mordecai", shippedCard("hero_king_hearts"),
                                        shippedCard("hero_king_spades"),
                                        {shippedCard("unit_white_001"), shippedCard("unit_black_033")})),
        _gameplay(
            _match.gameManager(), [this] { _match.notify(); }, false),
        _pulses(scene.scheduler) {
    setObjectName(QStringLiteral("panelMatchScene"));
    resize(scene.size);
    // Waits for the tile art before the board exists, so the first build can already use it.
    runToCompletion(scene.scheduler, TileArtManager::instance().initialize());
    // Advancing comes before dressing, so whatever the phases do to Flow, gold or hands on the way
    // cannot overwrite the sample values.
    _match.toPhase(GamePhase::mainPhase, 2);
    panelSheetsArrange(_match);
    // Vision is worked out again once the state has been changed by hand, for the side the picture
    // is seen from.
    _match.state().calculateVision(Player::player1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    MatchScreenBodyOptions options;
    options.highlightPlayerFlow = flowHighlight;
    _body = new UnifiedGameScreenBody(_match, scene.frames, scene.settings, {}, options, this);
    layout->addWidget(_body);
    _board = new GameBoardWidget(scene.frames);
    _body->setRegionContent(MatchRegion::gameBoard, _board);
    connect(_body, &UnifiedGameScreenBody::controllerChanged, _board, [this] { buildBoard(); });
    // The connection above only covers later controller changes, so the first build is made by
    // hand.
    buildBoard();
    InfoPanelWidget::install(*_body, _gameplay);
    HandAreaWidget::install(*_body, _gameplay, scene.frames, {});
    PlayerPanelSources sources;
    // Only the address is passed on, so the broadcast must outlive the column.
    sources.pulseEvents = &_pulses;
    PlayerPanelColumn::install(*_body, _gameplay, scene.frames, std::move(sources));
  }
  // Left to QWidget's destructor, the body would go only after the members below were destroyed,
  // while its widgets still refer to the match, the gameplay state and the broadcast. Deleting it
  // here puts the widgets first.
  ~PanelMatchScene() override { delete _body; }

  // Notifies the match first, then marks. Marks go only to widgets that exist at that moment, so
  // any the notification creates have to be there already.
  void onLaidOut(SceneContext&) override {
    _match.notify();
    for (const QString& name : {QStringLiteral("handRow"), QStringLiteral("hand_scroll_arrow_left"),
                                QStringLiteral("hand_scroll_arrow_right")})
      for (QWidget* part : findChildren<QWidget*>(name)) markAsOverlay(part);
    for (QWidget* part : findChildren<QWidget*>(QStringLiteral("boxShadowLayer"))) markAsOverlay(part);
    for (QWidget* part : findChildren<QWidget*>(QStringLiteral("playerInfoCardPulse"))) markAsOverlay(part);
  }

 private:
  // Runs once from the constructor and again whenever the body reports a new controller. The
  // inputs are moved away, so each run fills in a fresh set.
  void buildBoard() {
    GameBoardInputs inputs;
    inputs.gameplayState = &_gameplay;
    _board->build(std::move(inputs));
  }

  // Declared before the gameplay state, which is built from this match's game manager. Destruction
  // runs the other way round.
  test::ScreenMatch _match;
  MatchGameplayState _gameplay;
  Broadcast<PlayerPulseEvent> _pulses;
  UnifiedGameScreenBody* _body = nullptr;
  GameBoardWidget* _board = nullptr;
};

// A review page standing on a dressed match of its own.
class PanelSheetPage final : public SheetPage, public SceneActor {
 public:
  // Each page has a match of its own, so a page may alter its state without touching another's.
  // The gameplay state's callback does nothing here, where the full match scene notifies its
  // match.
  PanelSheetPage(SceneContext& scene, const QString& title, const QString& subtitle)
      : SheetPage(title, subtitle, scene.size),
        _match(scene.scheduler, kPanelSheetsSeed,
               test::ScreenMatch::sides("Alice", "Mordecai", shippedCard("hero_king_hearts"),
                                        shippedCard("hero_king_spades"),
                                        {shippedCard("unit_white_001"), shippedCard("unit_black_033")})),
        _gameplay(
            _match.gameManager(), [] {}, false),
        pulses(scene.scheduler) {
    _match.toPhase(GamePhase::mainPhase, 2);
    panelSheetsArrange(_match);
  }

  void onLaidOut(SceneContext& scene) override {
    for (QWidget* part : findChildren<QWidget*>(QStringLiteral("boxShadowLayer"))) markAsOverlay(part);
    for (QWidget* part : findChildren<QWidget*>(QStringLiteral("playerInfoCardPulse"))) markAsOverlay(part);
    // The hook runs last, when the samples have their final boxes and the marks are set. It is
    // optional, and calling an empty std::function would throw.
    if (afterLayout) afterLayout(scene);
  }

  // Hands out the live state, not a copy; the samples on the page point into it.
  GameState& state() { return _match.state(); }
  MatchGameplayState& gameplay() { return _gameplay; }

  // A sample of fixed size with its caption under it.
  QWidget* captioned(QWidget* sample, QSize size, const QString& caption, const QString& detail) {
    auto* cell = new QWidget;
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(px(3));
    auto* holder = new QWidget;
    // Leaves 12 px free on all sides of the sample, room for shadows and pulses around it: a card
    // of 220 × 34 gets a holder of 244 × 58.
    holder->setFixedSize(size + QSize(24, 24));
    sample->setParent(holder);
    // The holder has no layout, so the sample keeps exactly the requested size. The samples depend
    // on this because their form follows their box.
    sample->setGeometry(QRect(QPoint(12, 12), size));
    layout->addWidget(holder, 0, Qt::AlignHCenter);
    layout->addWidget(makeCaption(caption, textPx(14), kInk, true), 0, Qt::AlignHCenter);
    if (!detail.isEmpty()) layout->addWidget(makeCaption(detail, textPx(12), kMuted), 0, Qt::AlignHCenter);
    return cell;
  }

  // The row belongs to the page once it is added to the body. Callers put a stretch at both ends
  // to keep the samples centred.
  QHBoxLayout* addRow() {
    auto* line = new QHBoxLayout;
    line->setSpacing(px(18));
    line->setContentsMargins(0, 0, 0, 0);
    body()->addLayout(line);
    return line;
  }

 private:
  test::ScreenMatch _match;
  MatchGameplayState _gameplay;

 public:
  // Set by a builder after construction. It may refer to the page's own members, as it is stored
  // in the page and goes with it.
  std::function<void(SceneContext&)> afterLayout;
  Broadcast<PlayerPulseEvent> pulses;
};

std::unique_ptr<QWidget> buildPanelHeights(SceneContext& scene) {
  auto page = std::make_unique<PanelSheetPage>(
      scene, QStringLiteral("Player panel column by height"),
      QStringLiteral("Player 2 on top, player 1 below. Under 200 px only the two cards; from 200 the socket zones "
                     "and a 1 px spacer; from 250 the Flow displays; from 400 a 4 px spacer. Alice's Flow glows "
                     "as the tutorial's highlight."));
  auto* line = page->addRow();
  line->addStretch(1);
  const int width = 220;
  // One height from each range in the subtitle: 180 is below 200, 230 below 250, 330 below 400,
  // and 460 lies above them all.
  for (const int height : {180, 230, 330, 460}) {
    // Filled anew for each column because the sources are moved into it.
    PlayerPanelSources sources;
    sources.pulseEvents = &page->pulses;
    sources.highlightPlayerFlow = [] { return true; };
    auto* column = new PlayerPanelColumn(page->gameplay(), scene.frames, std::move(sources));
    // These limits only choose the caption. The column decides its form from its own height, so a
    // change to its limits has to be repeated here and in the subtitle.
    line->addWidget(page->captioned(column, QSize(width, height), QStringLiteral("%1 px high").arg(height),
                                    height < 200   ? QStringLiteral("cards only")
                                    : height < 250 ? QStringLiteral("with socket zones")
                                    : height < 400 ? QStringLiteral("with Flow displays")
                                                   : QStringLiteral("4 px spacer")),
                    0, Qt::AlignTop);
  }
  line->addStretch(1);
  page->body()->addStretch(1);
  return page;
}

std::unique_ptr<QWidget> buildInfoCards(SceneContext& scene) {
  auto page = std::make_unique<PanelSheetPage>(
      scene, QStringLiteral("Player info cards"),
      QStringLiteral("The three forms by height (name; name and bar; portrait, bar and relic), the bar's narrow and "
                     "tiny forms, low hit points in red and orange, a hand over the limit, the relic flashing and "
                     "a gold pulse."));
  PlayerState& alice = page->state().player1;
  PlayerState& mordecai = page->state().player2;
  // Makes a card as seen from player 1's side: player 2 is always the opponent, and the turn is
  // always player 1's. The relic flag is the only thing that varies for the same player. All cards
  // share the page's broadcast.
  auto card = [&](PlayerState& player, bool relic) {
    return new PlayerInfoCard(PlayerInfoCardInputs{.player = &player,
                                                   .isOpponent = player.player == Player::player2,
                                                   .isPlayer2 = player.player == Player::player2,
                                                   .onScrapTap = [] {},
                                                   .isCurrentTurn = player.player == Player::player1,
                                                   .label = player.player == Player::player2 ? "P2" : "P1",
                                                   .relicActive = relic},
                              nullptr, scene.frames, &page->pulses);
  };
  auto* forms = page->addRow();
  forms->addStretch(1);
  // The height passed to captioned is what selects the form in this row, from 34 px for the name
  // alone up to the full portrait.
  forms->addWidget(page->captioned(card(alice, false), {220, 34}, QStringLiteral("34 px"), QStringLiteral("name only")),
                   0, Qt::AlignTop);
  forms->addWidget(
      page->captioned(card(mordecai, false), {220, 60}, QStringLiteral("60 px"), QStringLiteral("name and bar")), 0,
      Qt::AlignTop);
  forms->addWidget(
      page->captioned(card(mordecai, false), {240, 150}, QStringLiteral("240 × 150"), QStringLiteral("castle 9 of 10")),
      0, Qt::AlignTop);
  // Alice is used here because she has a relic to flash, and her champion's 5 hit points and seven
  // cards show the warning states too.
  forms->addWidget(page->captioned(card(alice, true), {240, 170}, QStringLiteral("relic activating"),
                                   QStringLiteral("champion at 5, hand 7/6")),
                   0, Qt::AlignTop);
  forms->addStretch(1);
  auto* narrow = page->addRow();
  narrow->addStretch(1);
  // In this row it is the width that changes the card: 150 px drops the castle badge and 56 px
  // leaves the tiny bar.
  narrow->addWidget(
      page->captioned(card(alice, false), {150, 120}, QStringLiteral("150 wide"), QStringLiteral("no castle badge")), 0,
      Qt::AlignTop);
  narrow->addWidget(
      page->captioned(card(alice, false), {56, 120}, QStringLiteral("56 wide"), QStringLiteral("tiny bar")), 0,
      Qt::AlignTop);
  PlayerInfoCard* pulsing = card(mordecai, false);
  narrow->addWidget(
      page->captioned(pulsing, {240, 150}, QStringLiteral("gold pulse"), QStringLiteral("+3 Stolen, 900 ms")), 0,
      Qt::AlignTop);
  narrow->addStretch(1);
  page->body()->addStretch(1);
  // Sent only after layout, when the cards have their final boxes. The reference stays valid
  // because the broadcast and this hook live in the same page.
  page->afterLayout = [&pulses = page->pulses](SceneContext&) {
    // The event names player 2, not a single card, so it also goes out to Mordecai's two cards in
    // the first row. At 900 ms it is still running when the picture is taken at 200.
    pulses.emit(
        PlayerPulseEvent{.player = Player::player2, .color = 0xFFFFD700, .durationMs = 900, .label = "+3 Stolen"});
  };
  return page;
}

std::unique_ptr<QWidget> buildFlowDisplays(SceneContext& scene) {
  auto page = std::make_unique<PanelSheetPage>(
      scene, QStringLiteral("Flow displays"),
      QStringLiteral("A chip per point of maximum Flow, lit for each point available; gold on the own side only and "
                     "only above 0. Under 150 px the words go; a low box keeps the header or a single line."));
  PlayerState& alice = page->state().player1;
  PlayerState& mordecai = page->state().player2;
  auto* line = page->addRow();
  line->addStretch(1);
  // The first two flags are true for the opponent's display only, and the last one asks for the
  // tutorial glow.
  line->addWidget(page->captioned(new FlowDisplay(alice, false, false, false), {220, 64}, QStringLiteral("own, 4/7"),
                                  QStringLiteral("gold 12")),
                  0, Qt::AlignTop);
  // Mordecai does have gold, 5 of it, so the missing amount comes from the opponent's view and not
  // from an empty purse.
  line->addWidget(page->captioned(new FlowDisplay(mordecai, true, true, false), {220, 64},
                                  QStringLiteral("opponent, 6/6"), QStringLiteral("gold hidden")),
                  0, Qt::AlignTop);
  // The same display as the first, 10 px under the width of 150 at which the words go.
  line->addWidget(page->captioned(new FlowDisplay(alice, false, false, false), {140, 64}, QStringLiteral("140 wide"),
                                  QStringLiteral("compact header")),
                  0, Qt::AlignTop);
  line->addStretch(1);
  auto* low = page->addRow();
  low->addStretch(1);
  low->addWidget(page->captioned(new FlowDisplay(alice, false, false, false), {220, 36}, QStringLiteral("36 high"),
                                 QStringLiteral("header only")),
                 0, Qt::AlignTop);
  low->addWidget(page->captioned(new FlowDisplay(alice, false, false, false), {220, 24}, QStringLiteral("24 high"),
                                 QStringLiteral("one line")),
                 0, Qt::AlignTop);
  auto* glowHost = new QWidget;
  auto* glow = FlowDisplay::wrapped(alice, false, false, true, scene.frames, glowHost);
  glowHost->setObjectName(QStringLiteral("flowGlowHost"));
  auto* glowCell =
      page->captioned(glowHost, {244, 88}, QStringLiteral("tutorial glow"), QStringLiteral("pulsing gold"));
  // The glow host is 24 px larger than the display both ways, 244 × 88 around 220 × 64. Placed at
  // 12, 12 the display has an even border for the glow. The host has no layout, so this must be
  // set by hand.
  glow->setGeometry(12, 12, 220, 64);
  low->addWidget(glowCell, 0, Qt::AlignTop);
  low->addStretch(1);
  page->body()->addStretch(1);
  return page;
}

std::unique_ptr<QWidget> buildSocketZones(SceneContext& scene) {
  auto page = std::make_unique<PanelSheetPage>(
      scene, QStringLiteral("Socket zones"),
      QStringLiteral("Own zone: ready, continuous, empty (cyan), castable (green) and the toggles; the opponent's "
                     "hidden card; targets in red, a chosen one in green; a slot in the middle of its severance."));
  GameState& state = page->state();
  // Reads phase and current player at the moment of the call, so a later call picks up the state
  // as it is then. The player is passed as a pointer into the page's state, not as a copy.
  auto zone = [&](Player side, bool opponent) {
    SocketZonesInputs inputs;
    inputs.player = &state.getPlayerState(side);
    inputs.state = &state;
    inputs.isOpponent = opponent;
    inputs.isPlayer2 = side == Player::player2;
    inputs.phase = state.phase;
    inputs.isCurrentTurn = state.currentPlayer == side;
    inputs.onCardTap = [](const CardRef&, const std::string&) {};
    // Only the own side gets handlers for tapping, toggling and casting. The opponent's zone keeps
    // them empty and can only report a tap on a card.
    if (!opponent) {
      inputs.onSlotTap = [](int) {};
      inputs.onToggleEnabled = [](int) {};
      inputs.onCastTap = [](int, const QRect&) {};
    }
    return inputs;
  };
  auto* line = page->addRow();
  line->addStretch(1);
  line->addWidget(page->captioned(new SocketZones(zone(Player::player1, false), scene.frames), {260, 110},
                                  QStringLiteral("Alice, her turn"), QStringLiteral("260 × 110")),
                  0, Qt::AlignTop);
  line->addWidget(page->captioned(new SocketZones(zone(Player::player2, true), scene.frames), {260, 110},
                                  QStringLiteral("Mordecai, the opponent"), QStringLiteral("hidden and face up")),
                  0, Qt::AlignTop);
  line->addStretch(1);
  auto* second = page->addRow();
  second->addStretch(1);
  SocketZonesInputs targeting = zone(Player::player2, true);
  targeting.isSocketTargeting = true;
  // Exactly the two slots that panelSheetsArrange fills for Mordecai.
  targeting.socketTargetSlots = {0, 2};
  targeting.onSocketTargetTap = [](int) {};
  second->addWidget(page->captioned(new SocketZones(targeting, scene.frames), {260, 110},
                                    QStringLiteral("socket targeting"), QStringLiteral("valid targets in red")),
                    0, Qt::AlignTop);
  // Slot 1 is listed both as a target and as chosen, so the sample shows one plain target, slot 0,
  // beside a selected one.
  SocketZonesInputs dual = zone(Player::player1, false);
  dual.isDualSocketTargeting = true;
  dual.dualTargetSlots = {0, 1};
  dual.dualSelectedSlots = {1};
  dual.onDualSocketTap = [](int) {};
  second->addWidget(page->captioned(new SocketZones(dual, scene.frames), {180, 90}, QStringLiteral("dual targeting"),
                                    QStringLiteral("one chosen, 180 wide")),
                    0, Qt::AlignTop);
  // Kept in a variable because the hook below has to give this zone new inputs.
  auto* leaving = new SocketZones(zone(Player::player2, true), scene.frames);
  second->addWidget(page->captioned(leaving, {150, 90}, QStringLiteral("severance"), QStringLiteral("a card leaves")),
                    0, Qt::AlignTop);
  second->addWidget(page->captioned(new SocketZones(zone(Player::player1, false), scene.frames), {240, 14},
                                    QStringLiteral("14 high"), QStringLiteral("count only")),
                    0, Qt::AlignTop);
  second->addStretch(1);
  page->body()->addStretch(1);
  // Waits for layout so that the zone has held the card before it goes. Slot 2 must be filled at
  // this point, or nothing would leave. The zone lambda is copied into the hook, because the
  // builder's own ends when it returns.
  page->afterLayout = [leaving, &state, zone](SceneContext&) {
    // The card leaves and, for the other samples' sake, comes back in the state once the slot saw it go.
    PlayerState::SocketSlot card = std::exchange(state.player2.socketSlots[2], nullptr);
    // Has to come between emptying the slot and refilling it: this call is where the zone finds
    // the card gone.
    leaving->setInputs(zone(Player::player2, true));
    state.player2.socketSlots[2] = std::move(card);
  };
  return page;
}

}  // namespace

// The last number of each scene is its picture time. For the pulse and the severance it has to
// fall while the effect started after layout is still running. The match scene needs a small
// lambda because it is a class built with a flag, while the others are plain builder functions.
std::vector<Scene> playerPanelScenes() {
  return {
      Scene{"player_panel_match",
            [](SceneContext& scene) -> std::unique_ptr<QWidget> {
              return std::make_unique<PanelMatchScene>(scene, false);
            },
            400},
      Scene{"player_panel_heights", buildPanelHeights, 350},
      Scene{"player_info_cards", buildInfoCards, 200},
      Scene{"flow_displays", buildFlowDisplays, 350},
      Scene{"socket_zones", buildSocketZones, 380},
  };
}

}  // namespace zv::screenshots
