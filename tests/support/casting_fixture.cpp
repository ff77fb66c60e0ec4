/*
 * Builds a match in a known position and gives tests direct ways to rearrange it. The start method
 * makes a controller with a recording audio port and a fixed seed, runs its set-up to the end,
 * then overwrites the phase, hands, Flow and vision in the game state. The methods put, hand,
 * select, socket and sees act on that same state, so start has to run before them.
 */
#include "support/casting_fixture.h"

namespace zv::test {
namespace {

// Keeps the sound spots the controller played.
class CastingAudio final : public MatchAudioPort {
 public:
  explicit CastingAudio(std::vector<std::string>& spots) : _spots(spots) {}
  Task<void> playSpot(std::string spot) override {
    _spots.push_back(std::move(spot));
    co_return;
  }
  Task<void> setMusicContext(std::string) override { co_return; }
  Task<void> stopMusic() override { co_return; }

 private:
  // Refers to the fixture's own list, so a test can read or clear it without reaching the audio
  // port.
  std::vector<std::string>& _spots;
};

// Twenty units, unit_0 to unit_19, two heroes and two castles: 24 cards to set the match up with.
std::vector<CardRef> castingCatalogue() {
  std::vector<CardRef> cards;
  for (int i = 0; i < 20; ++i) cards.push_back(unitCard("Unit " + std::to_string(i)).id("unit_" + std::to_string(i)));
  for (const char* name : {"Alder", "Birch"}) cards.push_back(unitCard(name).id(std::string("hero_") + name).hero());
  cards.push_back(castleCard("Keep").id("castle_keep"));
  cards.push_back(castleCard("Tower").id("castle_tower"));
  return cards;
}

}  // namespace

CardRef castingSpell(const std::string& name, const std::string& target, const std::string& keyword, int cost) {
  CardModel card;
  card.id = "spell_" + name;
  card.name = name;
  card.type = "spell";
  card.cost = cost;
  CardEffect effect;
  effect.trigger = "on_play";
  effect.effect = keyword;
  // An empty target leaves the field unset rather than holding an empty string.
  if (!target.empty()) effect.target = target;
  card.effects.push_back(std::move(effect));
  return makeCardRef(std::move(card));
}

CardRef castingSocketCard(const std::string& name, bool continuous, int cost) {
  CardModel card;
  card.id = "socket_" + name;
  card.name = name;
  card.type = "zephyn_socket";
  card.cost = cost;
  // A trigger card is one-shot and has no effects; a continuous one is not one-shot and gets a
  // passive of 1 atk.
  card.socketConfig = ZephynSocketConfig{.oneShot = !continuous};
  if (continuous) {
    CardEffect effect;
    effect.trigger = "passive";
    effect.effect = "modify_stat";
    effect.target = "all_allies";
    effect.stat = "atk";
    effect.value = 1;
    card.effects.push_back(std::move(effect));
  }
  return makeCardRef(std::move(card));
}

void CastingFixture::TearDown() {
  // The screen was built on the controller, so it goes first. The controller is disposed but not
  // yet freed while the scheduler drains, so queued work still meets a live object. It is null if
  // the test never called start.
  screen.reset();
  if (controller) controller->dispose();
  scheduler.runUntilIdle();
}

UnifiedGameController& CastingFixture::start(std::optional<GameModeConfig> config, double speed) {
  if (!config) {
    config = game_modes::debugGameplay(DebugGameplayChoices{.humanPlayer = Player::player1});
    config->customMap = true;
  }
  config->customMap = true;
  controller = std::make_unique<UnifiedGameController>(
      std::move(*config), scheduler,
      UnifiedGameControllerOptions{.gameManager = GameManagerOptions{.logSink = logSink,
                                                                     .sound = makeSilentVfxSound(),
                                                                     .animationSpeed = fixedAnimationSpeed(speed),
                                                                     .orchestratorSlot = &orchestrators},
                                   .audio = std::make_shared<CastingAudio>(spots)});
  controller->randomSeed = 7;
  runToCompletion(scheduler, controller->initialize(castingCatalogue()));
  EXPECT_FALSE(controller->errorMessage) << *controller->errorMessage;
  screen = std::make_unique<FakePresenter>(*controller);
  // Written straight into the state after initialize, replacing the hands, Flow and turn it left.
  GameState& state = match();
  state.phase = GamePhase::mainPhase;
  state.currentPlayer = Player::player1;
  for (const Player player : {Player::player1, Player::player2}) {
    PlayerState& side = state.getPlayerState(player);
    side.hand.clear();
    side.maxFlow = 10;
    side.flow = 10;
    PositionSet everything;
    for (int row = 0; row < state.boardSize(); ++row)
      for (int col = 0; col < state.boardSize(); ++col) everything.insert(Position{row, col});
    state.visiblePositions[player] = std::move(everything);
  }
  scheduler.runUntilIdle();
  // Set-up work has run out by now, so clearing here leaves only the sounds the test itself
  // causes.
  spots.clear();
  return *controller;
}

UnitRef CastingFixture::put(std::optional<Player> owner, Position cell, CardRef card) {
  auto unit = std::make_shared<UnitOnBoard>(std::move(card), match().generateInstanceId("unit"), owner, cell);
  EXPECT_TRUE(match().placeUnit(unit, cell));
  return unit;
}

void CastingFixture::hand(std::vector<CardRef> cards, Player player) { side(player).hand = std::move(cards); }

void CastingFixture::select(const CardRef& card) {
  const std::vector<CardRef>& cards = side(controller->state->humanPlayer).hand;
  const auto it = std::find(cards.begin(), cards.end(), card);
  // A failed ASSERT leaves only this helper, not the calling test. Among equal cards the first is
  // taken; in a hand of two different cards the second gives index 1.
  ASSERT_NE(it, cards.end());
  controller->state->selectCard(static_cast<int>(it - cards.begin()));
}

SocketedCard& CastingFixture::socket(Player owner, int slot, const CardRef& card, bool faceUp) {
  // The id comes from the slot alone: slot 2 gives test_socket_2 for either side.
  auto socketed = std::make_shared<SocketedCard>(card, "test_socket_" + std::to_string(slot),
                                                 SocketedCardOptions{.isFaceUp = faceUp}, owner, slot, 1);
  side(owner).socketSlots[static_cast<std::size_t>(slot)] = socketed;
  return *socketed;
}

void CastingFixture::sees(Player viewer, std::vector<Position> cells) {
  // Replaces the whole set, so cells seen before are lost unless listed again.
  match().visiblePositions[viewer] = PositionSet(cells.begin(), cells.end());
}

bool CastingFixture::logged(const std::string& part) const {
  return std::any_of(logSink->lines.begin(), logSink->lines.end(),
                     [&part](const auto& line) { return line.text.find(part) != std::string::npos; });
}

bool CastingFixture::anyModeOpen() const {
  // Each mode has its own field, so a new one must be added to this test to be noticed.
  const MatchGameplayState& s = *controller->state;
  return s.spellTargetingCard || s.spellTileTargetingCard || s.swapTargetingCard || s.socketTargetingCard ||
         s.dualSocketTargetingCard || s.tributeCard || s.discardCostCard;
}

}  // namespace zv::test
