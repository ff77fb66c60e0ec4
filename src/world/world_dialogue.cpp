/*
 * Runs a dialogue as a list of beats with an index into it. Opening, advancing, choosing and
 * jumping move the index and then settle it, which skips beats whose condition fails and closes
 * the dialogue when none is left. Effects are applied before the index moves: the flag first, then
 * the effect text, which is parsed and sent by its name to the inventory, the collection, the
 * wallet, a duel, a door or a plain variable. Closing schedules a look at the story events, which
 * may open the next dialogue.
 */
#include "world/world_dialogue.h"

#include <limits>
#include <utility>

#include "core/log/log.h"
#include "core/text/text_utils.h"
#include "world/world_map_test_screen_state.h"
#include "world/world_overlays.h"

namespace zv::world {
namespace {

constexpr std::string_view kItemPrefix = "item.";
constexpr std::string_view kCardPrefix = "card.";
constexpr std::string_view kDuelPrefix = "duel.";
constexpr std::string_view kWarpPrefix = "warp.";
constexpr std::string_view kMoneyName = "money";
constexpr std::string_view kCycleName = "cycle";
constexpr std::string_view kEndBeat = "end";
constexpr std::string_view kUnknownItemIcon = "❔";
constexpr std::size_t kMostGainNotices = 4;

bool isEffectBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view withoutLeadingBlanks(std::string_view text) {
  while (!text.empty() && isEffectBlank(text.front())) text.remove_prefix(1);
  return text;
}

// −n, held within the 64-bit range: the least number has no opposite and takes the most.
std::int64_t opposite(std::int64_t n) {
  return n == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max() : -n;
}

// The change an operator makes to a count kept elsewhere (an inventory, a collection).
std::int64_t deltaOf(EffectOp op, std::int64_t n) { return op == EffectOp::subtract ? opposite(n) : n; }

}  // namespace

// Works from left to right, cutting off what it has read: "money -= 50" gives the name "money",
// then the operator from "-= 50", then the number from "50".
std::optional<WorldEffect> parseWorldEffect(std::string_view text) {
  text = trimWhitespace(text);
  const std::size_t nameLength = worldNameLength(text);
  if (nameLength == 0) return std::nullopt;
  WorldEffect effect{.name = std::string(text.substr(0, nameLength))};
  std::string_view rest = withoutLeadingBlanks(text.substr(nameLength));
  if (rest.starts_with("+=")) {
    effect.op = EffectOp::add;
    rest.remove_prefix(2);
  } else if (rest.starts_with("-=")) {
    effect.op = EffectOp::subtract;
    rest.remove_prefix(2);
  } else if (rest.starts_with('=')) {
    effect.op = EffectOp::assign;
    rest.remove_prefix(1);
  } else {
    return std::nullopt;
  }
  const std::optional<std::int64_t> n = parseWorldInteger(withoutLeadingBlanks(rest));
  if (!n) return std::nullopt;
  effect.n = *n;
  return effect;
}

// Saturates instead of wrapping. On overflow the sign of n tells which end was passed: adding a
// positive or subtracting a negative n can pass the top alone, so the greatest value plus 1 stays
// the greatest value.
std::int64_t applyEffectOp(std::int64_t old, EffectOp op, std::int64_t n) {
  std::int64_t result = 0;
  switch (op) {
    case EffectOp::assign:
      return n;
    case EffectOp::add:
      if (__builtin_add_overflow(old, n, &result))
        return n > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
      return result;
    case EffectOp::subtract:
      if (__builtin_sub_overflow(old, n, &result))
        return n < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
      return result;
  }
  return old;
}

void WorldMapTestScreenState::openDialogue(std::vector<StoryBeat> dialogue, std::optional<std::string> eventId) {
  // Set before settling: if no beat's condition holds, settleBeat closes at once and hands this id
  // to the event check.
  _dialogueEventId = std::move(eventId);
  beats = std::move(dialogue);
  beatIndex = 0;
  settleBeat();
}

void WorldMapTestScreenState::settleBeat() {
  while (beatIndex < beats.size() && !condOk(beats[beatIndex].condition)) ++beatIndex;
  if (beatIndex >= beats.size()) closeDialogue();
}

void WorldMapTestScreenState::advanceBeat() {
  const StoryBeat* beat = currentBeat();
  if (beat == nullptr) return;
  // Copies, so that nothing is read through beat once the effects have run or the beats are
  // cleared. The effects go before the move, so the conditions of the following beats are tested
  // after them.
  const std::optional<std::string> setFlag = beat->setFlag;
  const std::optional<std::string> setVar = beat->setVar;
  const std::optional<std::string> nextBeat = beat->nextBeat;
  applyBeatEffects(setFlag, setVar);
  if (nextBeat) {
    gotoBeat(nextBeat);
  } else {
    ++beatIndex;
    settleBeat();
  }
  rebuild();
}

// Applies the option's own effects, not those of the beat that offers it. An index beyond the
// choices is ignored, and an option without a nextBeat goes on to the following beat.
void WorldMapTestScreenState::pickChoice(std::size_t index) {
  const StoryBeat* beat = currentBeat();
  if (beat == nullptr || !beat->choices || index >= beat->choices->size()) return;
  const StoryChoice option = (*beat->choices)[index];
  applyBeatEffects(option.setFlag, option.setVar);
  if (option.nextBeat) {
    gotoBeat(option.nextBeat);
  } else {
    ++beatIndex;
    settleBeat();
  }
  rebuild();
}

// Searches from the start, so a jump may go backwards, and takes the first beat with the id. If
// that beat's condition fails, settling moves on to the beats after it, whatever their ids. An
// unknown id ends the dialogue just as "end" does.
void WorldMapTestScreenState::gotoBeat(const std::optional<std::string>& beatId) {
  if (!beatId || *beatId == kEndBeat) {
    closeDialogue();
    return;
  }
  for (std::size_t i = 0; i < beats.size(); ++i) {
    if (beats[i].id == *beatId) {
      beatIndex = i;
      settleBeat();
      return;
    }
  }
  closeDialogue();
}

void WorldMapTestScreenState::closeDialogue() {
  beats.clear();
  beatIndex = 0;
  if (talkingNpc) talkingNpc->engaged = false;
  talkingNpc.reset();
  // A shop held back during the dialogue opens here, before the event check runs; checkStoryEvents
  // does nothing while a shop is open.
  if (shopAfterDialogue) {
    shop = std::move(*shopAfterDialogue);
    shopAfterDialogue.reset();
  }
  // Hands the closed event's id to the check and clears the field in the same step.
  runAfterFrame([this, closed = std::exchange(_dialogueEventId, std::nullopt)] { checkStoryEvents(closed); });
}

void WorldMapTestScreenState::applyBeatEffects(const std::optional<std::string>& setFlag,
                                               const std::optional<std::string>& setVar) {
  if (setFlag && !setFlag->empty()) {
    // Deliberately untrimmed: the flag is the text as written, blanks and all.
    if (setFlag->front() == '!') {
      world.flags.erase(setFlag->substr(1));
    } else {
      world.flags.insert(*setFlag);
    }
  }
  if (!setVar || setVar->empty()) return;
  if (const std::optional<WorldEffect> effect = parseWorldEffect(*setVar)) applyEffect(*effect);
}

// Prefixed names and "money" go to their own stores and return; the remaining names are variables
// in world.vars. A duel or warp name acts on its id alone, whatever operator and number follow.
void WorldMapTestScreenState::applyEffect(const WorldEffect& effect) {
  const std::string& name = effect.name;
  // True for += with a positive number; setting an amount or subtracting a negative one does not
  // count as a gain.
  const bool gain = effect.op == EffectOp::add && effect.n > 0;
  if (name.starts_with(kItemPrefix)) {
    const std::string id = name.substr(kItemPrefix.size());
    const auto def = itemCatalog.find(id);
    const ItemDef* item = def == itemCatalog.end() ? nullptr : &def->second;
    // An item that teaches a recipe is learned, not carried; taking it away works as for any item.
    if (item != nullptr && item->grantsRecipe && effect.op != EffectOp::subtract) {
      learnRecipe(*item);
      return;
    }
    // An assigned 0 or less removes the entry instead of storing an empty count.
    if (effect.op == EffectOp::assign) {
      if (effect.n > 0) {
        world.inventory.insert_or_assign(id, effect.n);
      } else {
        world.inventory.erase(id);
      }
    } else {
      world.addItem(id, deltaOf(effect.op, effect.n));
    }
    if (gain) notifyGain(effect.n, item ? item->name : id, {}, item ? item->icon : std::string(kUnknownItemIcon));
    return;
  }
  if (name.starts_with(kCardPrefix)) {
    const std::string id = name.substr(kCardPrefix.size());
    if (effect.op == EffectOp::assign) {
      collection.setCount(id, effect.n);
    } else {
      collection.add(id, deltaOf(effect.op, effect.n));
    }
    if (gain) {
      CardRef card = cardDef(id);
      // Taken before the call, because card is moved from there and the order in which arguments
      // are evaluated is not fixed. An unknown card goes by its id.
      std::string cardName = card ? card->name : id;
      notifyGain(effect.n, std::move(cardName), std::move(card));
    }
    return;
  }
  if (name.starts_with(kDuelPrefix)) {
    scheduleDuel(name.substr(kDuelPrefix.size()));
    return;
  }
  if (name == kMoneyName) {
    if (!zone) return;
    const auto held = wallet.find(zone->currencyId);
    const double balance = held == wallet.end() ? 0.0 : held->second;
    const auto n = static_cast<double>(effect.n);
    double next = effect.op == EffectOp::assign ? n : (effect.op == EffectOp::add ? balance + n : balance - n);
    // Debts are not kept: with 30 in the wallet, "money -= 50" leaves 0.
    if (next < 0.0) next = 0.0;
    wallet.insert_or_assign(zone->currencyId, next);
    // The text already carries the amount, so the separate quantity is turned off.
    if (gain) notifyGain(effect.n, moneyAmount(*zone, n), {}, zone->currencySymbol, "EARNED", false);
    return;
  }
  if (name.starts_with(kWarpPrefix)) {
    // After the frame, so a beat that ends its dialogue closes it before the door opens.
    runAfterFrame([this, zoneId = name.substr(kWarpPrefix.size())] { _tasks.spawn(warpTo(zoneId), "door warp"); });
    return;
  }
  const std::int64_t old = worldVarAsInt(world.vars, name);
  world.vars.insert_or_assign(name, Json(applyEffectOp(old, effect.op, effect.n)));
  if (name == kCycleName) applyNpcSchedules();
}

void WorldMapTestScreenState::checkStoryEvents(const std::optional<std::string>& closedEventId) {
  if (!_shown || !beats.empty() || shop || storyEvents.empty()) return;
  for (const StoryEvent& event : storyEvents) {
    if (event.once && world.flags.contains(event.firedFlag())) continue;
    // Deliberate: an event that may fire again waits out the check its own close asked for.
    if (!event.once && closedEventId == event.id) continue;
    if (!evalWorldCondition(event.when, world.flags, world.vars, currentDay())) continue;
    // Set before opening: a dialogue without a live beat closes at once and asks for another
    // check, which would pick this event again if its flag were missing.
    if (event.once) world.flags.insert(event.firedFlag());
    openDialogue(event.beats, event.id);
    rebuild();
    return;
  }
}

void WorldMapTestScreenState::notifyGain(std::int64_t amount, std::string text, CardRef card,
                                         std::optional<std::string> icon, std::optional<std::string> label,
                                         bool showQty) {
  const bool isCard = card != nullptr;
  acquisitions.push_back(Acquisition{
      .id = acquisitionSeq++,
      .text = std::move(text),
      .amount = amount,
      .icon = std::move(icon),
      .card = std::move(card),
      .label = std::move(label),
      .showQty = showQty,
  });
  // The oldest notice goes when a fifth arrives.
  if (acquisitions.size() > kMostGainNotices) acquisitions.erase(acquisitions.begin());
  playSpot(isCard ? "card_draw" : "item_equip");
  rebuild();
}

void WorldMapTestScreenState::scheduleDuel(const std::string& deckId) {
  // A handler set here replaces the runtime, which then hears nothing of the duel.
  if (onScheduleDuel) {
    onScheduleDuel(deckId);
  } else {
    _duels->scheduleDuel(deckId);
  }
}

void WorldMapTestScreenState::resumeAfterDuel(bool won) {
  // With the id gone, closing the resumed dialogue holds no repeatable event back.
  _dialogueEventId.reset();
  _duels->resumeDialogue(won);
}

}  // namespace zv::world
