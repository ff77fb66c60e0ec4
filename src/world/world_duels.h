#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "core/random/random.h"
#include "game/ai/ai_personality.h"
#include "game/story/ai_deck.h"
#include "game/story/card_collection.h"
#include "game/story/duel_progress.h"
#include "game/story/story_script.h"
#include "models/card_model.h"
#include "world/world_npcs.h"
#include "world/world_state.h"
#include "world/world_zone.h"

// The world's duels: a dialogue's "duel.<id>" plays a card match against an opponent deck with the
// active story deck, the Fool as the champion in the champion's equipment; a win grants experience
// and spoils, the result panel shows, and its Continue takes the kept dialogue on at "duel_win" or
// "duel_loss".
namespace zv::world {

// One line of a duel's spoils.
struct DuelLoot {
  std::string label;
  std::int64_t count = 1;
  // None for a card, which the panel marks with a card back.
  std::optional<std::string> icon{};

  bool operator==(const DuelLoot&) const = default;
};

// The outcome a duel's result panel shows.
struct DuelResult {
  bool won = false;
  // 0 after a loss.
  std::int64_t exp = 0;
  // The duel level reached, only when it rose.
  std::optional<std::int64_t> newLevel{};
  // Empty after a loss.
  std::vector<DuelLoot> loot{};

  bool operator==(const DuelResult&) const = default;
};

// One side's cards, looked up in the catalogue; ids the catalogue lacks are left out.
struct ResolvedDeck {
  CardRef champion{};
  CardRef castle{};
  CardRef relic{};
  // Each card repeated by its count.
  std::vector<CardRef> cards{};
};

// A duel's match as the world decides it: the person plays player 1 against the computer. The match
// host turns it into the human-against-computer mode description; the world stays below the match
// controller.
struct DuelConfig {
  // The computer's.
  AIPersonalityRef personality{};
  ResolvedDeck human{};
  ResolvedDeck opponent{};
  // Leads the person's side whatever the deck's champion.
  std::string championCardId{};
  // The champion loadout's pieces, in the loadout's order.
  std::vector<std::string> championEquipmentIds{};
};

// What the match host is pushed with: the match, and the opponent's lines during and after it.
struct DuelMatch {
  DuelConfig config{};
  std::vector<BattleBeat> battleBeats{};
  std::optional<PostBattleBeats> postBattleBeats{};
};

// What the duels need of the world map that starts them: its fields, its dialogue, its messages
// and the push of the match host. The world map implements it; the suites hand a small world.
class WorldDuelHost {
 public:
  virtual ~WorldDuelHost() = default;

  // False once the world map has been left: nothing of it may change any more.
  virtual bool isShown() const = 0;

  // --- The world's fields ---
  virtual const AiDeckCatalog& aiDecks() const = 0;
  virtual const std::vector<CardRef>& allCards() const = 0;
  virtual DuelProgress& duelProgress() = 0;
  virtual std::shared_ptr<const DuelResult>& duelResult() = 0;
  virtual std::vector<StoryBeat>& postDuelBeats() = 0;
  virtual std::shared_ptr<Npc>& postDuelNpc() = 0;
  // The running dialogue and the person it is with.
  virtual std::vector<StoryBeat>& beats() = 0;
  virtual std::shared_ptr<Npc>& talkingNpc() = 0;
  // The zone shown, whose currency the spoils' money is in; none before one stands.
  virtual const Zone* zone() const = 0;
  // Currency id → amount.
  virtual tsl::ordered_map<std::string, double>& wallet() = 0;
  // The items carried and the champion's loadout.
  virtual WorldState& world() = 0;
  virtual const ItemCatalog& itemCatalog() const = 0;
  virtual CardCollection& collection() = 0;
  // The world's own generator, never a match's.
  virtual Random& random() = 0;

  // --- What the world does ---
  // Plays the running dialogue from the first live beat of that id, or closes it when none has it.
  virtual void gotoBeat(const std::string& beatId) = 0;
  // A message at the bottom of the world.
  virtual void toast(std::string text) = 0;
  // Repaints and schedules the world save.
  virtual void rebuild() = 0;
  virtual void playSpot(std::string spot) = 0;
  // Runs a step once the frame being drawn has been drawn.
  virtual void runAfterFrame(std::function<void()> step) = 0;
  // Pushes the match host over the world and answers what it closed with: true for a win, false
  // for a loss, none when it was left before its end.
  virtual Task<std::optional<bool>> playMatch(DuelMatch match) = 0;
};

// The duel handlers of the world map, over its host. Everything runs on the UI thread; the duel
// under way goes with the runtime.
class DuelRuntime {
 public:
  static constexpr std::string_view kNoActiveDeck = "Set an active deck first (Cards & Decks → Deck Builder → Save).";
  static constexpr std::string_view kNoCards = "Your active deck has no cards.";
  // The personality wanted for an opponent deck that names none.
  static constexpr std::string_view kDefaultPersonalityId = "arcana_07_the_chariot";
  // The human's champion in every duel.
  static constexpr std::string_view kChampionCardId = "token_fool";
  static constexpr std::string_view kWinBeat = "duel_win";
  static constexpr std::string_view kLossBeat = "duel_loss";
  static constexpr std::string_view kUnknownItemIcon = "❔";

  explicit DuelRuntime(WorldDuelHost& host) : _host(host) {}
  DuelRuntime(const DuelRuntime&) = delete;  // its duel under way points at it
  DuelRuntime& operator=(const DuelRuntime&) = delete;

  // The "duel.<id>" effect, while a beat applies its effects: keeps the dialogue and its person
  // and starts the duel once the frame has been drawn, so the beat finishes first.
  void scheduleDuel(const std::string& deckId);
  // The whole duel: the refusals as toasts (the dialogue going on), the dialogue hidden while the
  // match host runs, then the experience, the saved progress, the spoils and the result panel.
  Task<void> startDuel(std::string deckId);
  // The match against `deck`, or none after a refusal, which it toasts.
  Task<std::optional<DuelConfig>> buildDuelConfig(const AiDeck& deck);
  ResolvedDeck resolveDeck(const std::optional<std::string>& castleId, const std::optional<std::string>& championId,
                           const IdCounts& counts, const std::optional<std::string>& relicId) const;
  // The personality for the computer: the first enabled one with the wanted id, else the first
  // enabled one, else the built-in default.
  static AIPersonalityRef choosePersonality(const std::vector<AIPersonalityRef>& enabled, std::string_view wanted);
  // duelLevel × 50 × bonusExpModifier, a half rounded away from zero.
  static std::int64_t duelExp(const AiDeck& deck);
  // Grants a won duel's spoils: the money (in the zone's currency), the items, the cards, each
  // listed in that order. No gain notices: the panel lists them.
  std::vector<DuelLoot> grantLoot(const AiDeck& deck);
  // The result panel's Continue: the kept dialogue at its outcome's beat.
  void afterDuelResult();
  // The kept dialogue and its person again, at "duel_win" or "duel_loss"; closed when it has no
  // such beat.
  void resumeDialogue(bool won);

  // "Unknown opponent: <id>", "Active deck "<name>" not found.".
  static std::string unknownOpponentText(std::string_view deckId);
  static std::string deckNotFoundText(std::string_view deckName);

 private:
  WorldDuelHost& _host;
  TaskScope _tasks;
};

}  // namespace zv::world
