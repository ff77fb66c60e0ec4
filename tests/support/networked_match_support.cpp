/*
 * Builds small catalogues for networked match tests and plays the local person's part in them. The
 * `NetworkedMatchSources` made here read the world's knobs, decks and cards when they are called,
 * so what a suite changes beforehand takes effect. startLocalSeat and answerLocalWaits look at the
 * controller afresh and take at most one step per call, so a suite calls them again between moves
 * of its clock.
 */
#include "support/networked_match_support.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "game/chain/response_manager.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/turn_manager.h"
#include "support/match_builder.h"

namespace zv::test {

namespace {

// Starts from a unit card, then overwrites the type and drops the stats, so a spell, socket or
// relic carries no unit numbers. The id comes before the name; all three parameters are strings,
// so the compiler does not notice a swap.
CardRef networkedKindCard(const std::string& id, const std::string& name, const std::string& type) {
  return unitCard(name).id(id).card([&type](CardModel& card) {
    card.type = type;
    card.stats.reset();
  });
}

}  // namespace

std::vector<CardRef> networkedTestCatalogue() {
  std::vector<CardRef> cards;
  // The id prefixes matter: quickNetworkedCatalogue picks the cards it replaces by "unit_" and
  // "hero_".
  for (int i = 0; i < 25; ++i) cards.push_back(unitCard("Unit " + std::to_string(i)).id("unit_" + std::to_string(i)));
  for (int i = 0; i < 15; ++i)
    cards.push_back(networkedKindCard("spell_" + std::to_string(i), "Spell " + std::to_string(i), "spell"));
  for (int i = 0; i < 6; ++i) cards.push_back(itemCard("Item " + std::to_string(i)).id("item_" + std::to_string(i)));
  for (int i = 0; i < 6; ++i)
    cards.push_back(networkedKindCard("socket_" + std::to_string(i), "Socket " + std::to_string(i), "zephyn_socket"));
  for (const char* name : {"Alder", "Birch", "Cedar"})
    cards.push_back(unitCard(name).id(std::string("hero_") + name).hero().hp(20));
  cards.push_back(castleCard("Keep").id("castle_keep"));
  cards.push_back(castleCard("Tower").id("castle_tower"));
  cards.push_back(networkedKindCard("relic_orb", "Orb", "relic"));
  cards.push_back(networkedKindCard("relic_crown", "Crown", "relic"));
  return cards;
}

std::vector<CardRef> quickNetworkedCatalogue() {
  std::vector<CardRef> cards;
  // Replaced cards keep their ids, so a deck that lists ids of one catalogue finds them in the
  // other.
  for (const CardRef& card : networkedTestCatalogue()) {
    if (card->id.starts_with("unit_")) {
      // Dropping the five characters of "unit_" leaves the number: "unit_7" becomes "Raider 7".
      // With 4 attack, one unreduced hit fells another raider and two fell a champion of 6 hit
      // points.
      cards.push_back(unitCard("Raider " + card->id.substr(5)).id(card->id).hp(4).move(4).stats([](CardStats& stats) {
        stats.slashAtk = 4;
        stats.basicAttackManifests = {"slash"};
      }));
    } else if (card->id.starts_with("hero_")) {
      cards.push_back(unitCard(card->name).id(card->id).hero().hp(6).move(2));
    } else {
      cards.push_back(card);
    }
  }
  return cards;
}

void startLocalSeat(UnifiedGameController& c) {
  if (c.isLoading || !c.gameManager || !c.gameManager->gameState) return;
  GameManager& engine = *c.gameManager;
  const GameState& match = *engine.gameState;
  // While a phase is announced or the intro shows, the call does nothing; a later call takes the
  // step.
  if (c.announcingPhase || c.showingPreBattleIntro || !engine.turnManager) return;
  if (match.phase == GamePhase::mulligan && !match.getPlayerState(c.localPlayer()).hasUsedMulligan) {
    c.endMulliganPhase();
  } else if (match.phase == GamePhase::setup) {
    const SetupSubPhase part = engine.setupSubPhase();
    // The emptiness check guards front(), which is undefined on an empty list. With no cell on
    // offer the call leaves the setup as it is.
    if (part == SetupSubPhase::placeChampion && !engine.getValidChampionPositions().empty())
      c.startTask(c.handleSetupTap(engine.getValidChampionPositions().front()), "test.setup");
    else if (part == SetupSubPhase::placeCastle && !engine.getValidCastlePositions().empty())
      c.startTask(c.handleSetupTap(engine.getValidCastlePositions().front()), "test.setup");
  }
}

// Takes the waits in a fixed order, response window, discard, standby, and returns after the first
// it answers; true therefore means another may still be open.
bool answerLocalWaits(UnifiedGameController& controller) {
  if (controller.isLoading || !controller.gameManager || !controller.gameManager->gameState) return false;
  const std::shared_ptr<ResponseWindow>& window = controller.gameManager->responseManager->activeWindow();
  if (window && window->priorityPlayer == controller.localPlayer()) {
    controller.passResponse();
    return true;
  }
  // Past the hand limit with no screen to ask: the newest cards go, as a patient person lets them.
  if (std::optional<DiscardRequest> discard = controller.takeDiscardRequest(); discard && discard->player) {
    const std::vector<int> indices = discard->player->newestOverHandLimit();
    std::vector<std::string> ids;
    for (const CardRef& card : discard->player->discardAt(indices)) ids.push_back(card->id);
    // The callback gets the indices and ids before the answer completes, so it runs ahead of
    // whatever waits on that answer.
    if (discard->onDiscarded) discard->onDiscarded(indices, ids);
    discard->answer.complete(true);
    return true;
  }
  if (!controller.isWaitingOnLocalStandby()) return false;
  controller.endStandby();
  return true;
}

// The lambdas hold a pointer to this world, which must outlive the sources and stay where it is.
// Several are coroutines whose capture lives in the lambda, not in the coroutine's frame, so the
// sources must also stay alive until a started task is done.
NetworkedMatchSources NetworkedTestWorld::sources() {
  NetworkedMatchSources sources;
  sources.cardPool = [this]() -> Task<std::vector<CardRef>> {
    if (cardPoolDelayMs > 0) co_await scheduler.delay(cardPoolDelayMs);
    co_return catalogue;
  };
  sources.loadPersonalities = []() -> Task<void> { co_return; };
  sources.deckById = [this](std::int64_t id) -> Task<std::optional<SavedDeck>> {
    if (deckFailure) throw std::runtime_error(*deckFailure);
    const auto it = decks.find(id);
    // An unknown id gives an empty result, while `deckFailure` makes the load throw: two separate
    // outcomes for the match to handle.
    co_return it == decks.end() ? std::nullopt : std::optional<SavedDeck>(it->second);
  };
  sources.makeController = [this](GameModeConfig config) {
    auto controller = std::make_shared<UnifiedGameController>(
        std::move(config), scheduler,
        UnifiedGameControllerOptions{.personalities = personalities, .audio = std::make_shared<SilentMatchAudio>()});
    built.push_back(controller);
    return controller;
  };
  sources.initialize = [this](UnifiedGameController& controller, std::vector<CardRef> cards) -> Task<void> {
    // Noted before the delay, so a controller disposed during the wait still has its entry.
    remoteWiredAtInitialize.push_back(controller.remoteController != nullptr);
    if (initializeDelayMs > 0) co_await scheduler.delay(initializeDelayMs);
    // The controller may have been disposed during the delay; the task then ends normally without
    // initialising it.
    if (controller.isDisposed) co_return;
    auto initializing = controller.initialize(std::move(cards));
    co_await std::move(initializing);
  };
  sources.localAvatar = [this]() -> std::optional<Json> { return avatar; };
  return sources;
}

}  // namespace zv::test
