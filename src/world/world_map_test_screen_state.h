#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

#include "core/async/change_notifier.h"
#include "core/async/completer.h"
#include "core/async/scheduler.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "core/async/value_notifier.h"
#include "core/random/random.h"
#include "game/story/ai_deck.h"
#include "game/story/alchemy_recipe.h"
#include "game/story/card_collection.h"
#include "game/story/duel_progress.h"
#include "game/story/story_script.h"
#include "models/card_model.h"
#include "world/world_acquisition.h"
#include "world/world_alchemy.h"
#include "world/world_confidants.h"
#include "world/world_dialogue.h"
#include "world/world_duels.h"
#include "world/world_geometry.h"
#include "world/world_input.h"
#include "world/world_npcs.h"
#include "world/world_overlays.h"
#include "world/world_save_service.h"
#include "world/world_shop.h"
#include "world/world_state.h"
#include "world/world_story_events.h"
#include "world/world_zone.h"

// The world map's state while the screen shows it: the zone and its people, the player, the
// dialogue, the overlays, the player's progress and every catalogue the world reads. The screen
// draws it and hands it time and input; each group of the world's handlers works on these fields.
namespace zv::world {

// What the state needs of the screen that owns it.
struct WorldMapPorts {
  // Every wait of the world: the save's debounce, the messages, the loads.
  Scheduler& scheduler;
  // Plays a named sound spot ("menu_open", "item_equip" …); the app plays it through its sound
  // manager. May be empty.
  std::function<void(std::string spot)> playSpot{};
  // Runs a step after the frame being drawn (the screen drains it after each paint). Without one,
  // steps run after the current step, on the scheduler.
  std::function<void(std::function<void()> step)> afterFrame{};
  // Starts the screen's per-frame ticker, once the first zone stands. May be empty.
  std::function<void()> startFrames{};
  // The seed of the screen's own generator (duel spoils); never the match's.
  std::uint64_t seed = 0;
  // Questions, screens opened over the world and leaving it.
  WorldScreenHost host{};
  // Pushes a duel's match host over the world and answers how it closed: true for a win, false
  // for a loss, none when it was left before its end. Without one a duel counts as left.
  std::function<Task<std::optional<bool>>(DuelMatch match)> playDuel{};
};

// The player on the map.
struct Scene {
  // Set to the zone's spawn at every zone change.
  Point position{};
  Point facing{0.0, 1.0};
  // The waypoints still to walk of a tap walk.
  std::vector<Point> path{};
  // The goal marker of a tap walk.
  std::optional<Point> goal{};

  bool operator==(const Scene&) const = default;
};

// One drifting mote of dust, in view pixels.
struct Dust {
  Point position{};
  // Pixels a second.
  Point velocity{};
  double size = 1.0;

  bool operator==(const Dust&) const = default;
};

// Something the player can open: an interactable of the current zone, by its place in the zone's
// list, or one of the zone's people.
struct Interactive {
  std::size_t interactableIndex = 0;
  std::shared_ptr<Npc> npc{};

  static Interactive ofInteractable(std::size_t index) { return Interactive{index, nullptr}; }
  static Interactive ofNpc(std::shared_ptr<Npc> person) { return Interactive{0, std::move(person)}; }

  bool isNpc() const { return npc != nullptr; }
  // Where distances to it are measured from, how near the player must come, and what opening it
  // plays; `zone` is the zone the target stands in.
  Point interactPos(const Zone& zone) const;
  double interactR(const Zone& zone) const;
  const std::vector<StoryBeat>& dialogue(const Zone& zone) const;

  bool operator==(const Interactive&) const = default;
};

class WorldMapTestScreenState : public ChangeNotifier {
 public:
  // How long a message stays at the bottom of the world.
  static constexpr std::int64_t kToastMs = 1400;
  // The world is written this long after the last of a burst of changes.
  static constexpr std::int64_t kSaveDebounceMs = 2000;
  static constexpr std::string_view kDoorWontOpen = "The door won't open.";
  // The zone id of the fallback, before any zone file is known.
  static constexpr std::string_view kFallbackZoneId = "test_grove";

  explicit WorldMapTestScreenState(WorldMapPorts ports);
  WorldMapTestScreenState(const WorldMapTestScreenState&) = delete;  // its tasks and timers point at it
  WorldMapTestScreenState& operator=(const WorldMapTestScreenState&) = delete;
  ~WorldMapTestScreenState() override;

  // --- Life -------------------------------------------------------------------------------------

  // Starts the world-state load and the zone load, neither waiting for the other.
  void start();
  // The catalogues, the cards, the world save (or the fresh world) and the duel level; with
  // persistence off the story decks go first.
  Task<void> loadWorldState();
  // The zone list, then — once the world state stands — the first zone, its people and the frame
  // ticker.
  Task<void> load();
  // Leaving: nothing more is shown or changed, the debounce is dropped and the world saved at once.
  void dispose();
  bool isShown() const { return _shown; }

  // --- Zones ------------------------------------------------------------------------------------

  // Steps through the zone cycle, round either end; nothing with fewer than two zones.
  Task<void> cycleZone(std::int64_t delta);
  // Enters the zone file "assets/world_maps/<zoneId>.json" through a door. An interior keeps the
  // cycle's index. A zone that cannot be read, or an id that is no plain file name, shows "The
  // door won't open." and changes nothing.
  Task<void> warpTo(std::string zoneId);
  // The player at the zone's spawn, with no walk, target or dialogue.
  void resetPlayer(const Zone& zone);
  // The dust laid out afresh: 60 motes on a 1280 × 720 lattice.
  void seedDust();
  // The id people are chosen by: the file name of the zone last loaded, by the cycle or a door.
  std::string currentZoneId() const;

  // --- Resets -----------------------------------------------------------------------------------

  // The story decks, the save and the duel level go; the world starts fresh and is saved.
  Task<void> resetDemo();
  // Deletes every story deck the story deck store lists, one failure not stopping the rest, and
  // empties the list.
  Task<void> wipeStoryDecks();

  // --- The screen's changes ---------------------------------------------------------------------

  // Repaints while shown, then schedules the save. Every handler calls it after changing progress.
  void rebuild();
  // The current dialogue beat, or none.
  const StoryBeat* currentBeat() const;
  // Modal while a dialogue, an overlay, a card preview, a duel result or a shop is open.
  bool isModal() const;
  // Whether a world condition holds for the world as it stands today.
  bool condOk(const std::optional<std::string>& condition) const;
  // Queues a message at the bottom of the world, each shown for 1400 ms after the one before.
  void toast(std::string text);
  // The message showing now.
  const std::optional<std::string>& shownToast() const { return _shownToast; }
  void playSpot(std::string spot);
  void runAfterFrame(std::function<void()> step);

  // --- The save ---------------------------------------------------------------------------------

  // With persistence on, (re)starts the 2 s debounce of the save.
  void scheduleSave();
  // With persistence on, writes the world now, without waiting.
  void saveNow();
  WorldSaveData collectSave() const;
  // Takes the save's progress over.
  void hydrate(WorldSaveData save);
  // Turns persistence on (the world is written at once) or off (the stored save goes).
  Task<void> setPersist(bool value);

  // --- Items ------------------------------------------------------------------------------------

  std::vector<InvItem> inventoryItems() const;
  // What a button of the inventory does, with its message.
  void onItemAction(const InvItem& item, const ItemAction& action);

  // --- Dialogue (world_dialogue.cpp) -------------------------------------------------------------

  // Skips the beats whose condition fails, from the current one on; closes the dialogue when none
  // is left. Applies no effect.
  void settleBeat();
  // Moves past the current beat: its flag and effect, then its next beat (or the one after it).
  void advanceBeat();
  // Takes option `index` of the current choice beat, counting the options its panel hides; the
  // option's condition is not tested.
  void pickChoice(std::size_t index);
  // Jumps to the first beat of that id, or on to the next live one after it; none, "end" and an id
  // no beat has close the dialogue.
  void gotoBeat(const std::optional<std::string>& beatId);
  // Ends the dialogue: the person talked to walks on, a shop waiting for the dialogue opens, and
  // the story events are checked after the frame. Does not repaint by itself.
  void closeDialogue();
  // A flag text ("!" + name clears it, any other text is set as it stands) and an effect text.
  void applyBeatEffects(const std::optional<std::string>& setFlag, const std::optional<std::string>& setVar);
  // Starts the first story event that is due, in id order, unless a dialogue or a shop is open.
  // An event that may fire again does not fire at the check that follows its own dialogue's close,
  // named by `closedEventId`, so it cannot hold the player in a loop.
  void checkStoryEvents(const std::optional<std::string>& closedEventId = std::nullopt);
  // Announces a gain over the world; at most four stay, the oldest going first.
  void notifyGain(std::int64_t amount, std::string text, CardRef card = {}, std::optional<std::string> icon = {},
                  std::optional<std::string> label = {}, bool showQty = true);
  // The "duel.<id>" effect: hands the opponent deck's id to `onScheduleDuel` when one is set, else
  // to the duels.
  void scheduleDuel(const std::string& deckId);
  // The return from a duel: the dialogue kept when it began, with its person, at "duel_win" or
  // "duel_loss", or closed when it has no such beat.
  void resumeAfterDuel(bool won);

  // Where a dialogue's duel goes in place of the duels, for the suites that play the dialogues alone.
  std::function<void(const std::string& deckId)> onScheduleDuel{};
  // The duel handlers over this state; the result panel's Continue is `duels().afterDuelResult()`.
  DuelRuntime& duels() { return *_duels; }

  // --- Movement and input (world_movement.cpp) --------------------------------------------------

  // One display frame, `elapsedUs` microseconds after the ticker started: walking by the held keys
  // or along a tap's path, the people, the faced target, the dust, the frame count. A frame's time
  // is capped at 250 ms and walked in equal steps of at most 1/60 s.
  void onTick(std::int64_t elapsedUs);
  // A key for the world: answers whether it was handled. With an overlay open only Escape acts; in
  // a dialogue nothing does; both forget the held keys.
  bool handleKey(const WorldKeyEvent& event);
  bool held(WorldKey key) const { return heldKeys.contains(key); }
  // A tap on the world view, in view pixels: a walk to the ground tapped, or to a target and then
  // opening it.
  void onTapWorld(Point viewPoint);
  // The live targets: the zone's interactables still standing at this time of day and shown, then
  // the people shown.
  std::vector<Interactive> targets() const;
  // The nearest live target within reach that the player faces, interactables first on a tie.
  std::optional<Interactive> facingInteractable() const;
  // The live target nearest to a ground point, within its reach + 36.
  std::optional<Interactive> interactableAt(Point worldPoint) const;
  // The live person whose drawn figure covers the view point; where figures overlap, the one drawn
  // over the others, nearest the viewer.
  std::optional<Interactive> personAt(Point viewPoint) const;
  void updateNearby();
  // Space: opens the faced target.
  void tryInteract();
  // Opens a target: its dialogue, its shop, or its dialogue and then its shop.
  void interact(const Interactive& target);
  // Drops the tapped target; a person waiting for the player walks on.
  void clearPending();
  // Walks the tap's path for `dt` seconds, landing exactly on each waypoint, and opens the tapped
  // target on arrival.
  void followPath(double dt);
  // One of the six overlays, a card preview, a duel result or a shop is open.
  bool isOverlayOpen() const;

  // --- The views over the world (world_overlays.cpp) ---------------------------------------------

  // A HUD button: its overlay opens.
  void onHudButton(WorldHudAction action);
  // A menu entry: each but "Quit to Main Menu" closes the menu first; "Equipment" opens the
  // equipment screen over the world, the others open their overlay in the menu's place.
  void onMenuEntry(WorldMenuEntry entry);
  // The overlay of that key closes, and only it: one opened from the menu closes back to the world.
  void closeOverlay(std::string_view key);
  // The equipment screen over the world, with the world saved once it closes.
  Task<void> openEquipment();
  // The champion the equipment screen dresses: the first "token_fool" card, or none.
  CardRef champion() const;
  // Asks before the world is wiped; answers whether it was (only a "Reset" does it).
  Task<bool> confirmResetWorld();
  // The owned cards the catalogue knows, cheapest first and by name on equal cost; an owned id the
  // catalogue lacks stays owned but is neither shown nor counted.
  std::vector<CollectedCard> collectedCards() const;
  // The story deck builder over the world, given every card and the owned ids, with the collection
  // and the menu closed; once it closes the status bar shows the active deck it left.
  Task<void> openDeckBuilder();
  // A gain notice has run its course: every gain of that id goes.
  void acquisitionDone(std::int64_t id);

  // --- Shops, alchemy and cards ------------------------------------------------------------------

  // Opens the shop's panel with "menu_open".
  void openShop(std::vector<ShopEntry> entries);
  // The open shop's entries as its panel shows them, in order; none without a shop (world_shop.cpp).
  std::vector<ShopOffer> shopOffers() const;
  // The wallet's amount of the zone's currency; 0 without a zone or any of it.
  double shopBalance() const;
  // One purchase in the zone's currency: refused with "Not enough <currency>." when the balance is
  // short, else paid, "item_equip" played, the card or item granted with its gain notice (a recipe
  // item is learned at once, and not sold again once known). The shop stays open.
  void buyShopEntry(const ShopEntry& entry);
  // Learns the recipe an item teaches, or says it is known already (world_alchemy.cpp).
  void learnRecipe(const ItemDef& item);
  // The learned recipes the catalogue has, in learning order, with their outputs' names and glyphs.
  std::vector<RecipeView> knownRecipes() const;
  // Pays the recipe's costs, checked in order first ("Not enough <material>." stops it), grants
  // the output and plays "spell_buff".
  void craft(const AlchemyRecipe& recipe);
  // Asks, then breaks one copy into its materials with "card_discard"; a relic is refused, and
  // "Cancel" or a dismissed question changes nothing.
  Task<void> disenchant(CardRef card);
  // The first card of the catalogue with that id (world_overlays.cpp).
  CardRef cardDef(std::string_view cardId) const;

  // --- People and time --------------------------------------------------------------------------

  // The people of the current zone, placed by their schedules.
  Task<void> loadNpcs();
  void applyNpcSchedules();
  void tickNpcs(double dt);
  std::int64_t currentCycle() const;
  std::string timeOfDay() const;
  std::int64_t currentDay() const;

  // --- The state's fields, named as the world's handlers know them ------------------------------

  bool frameTickerRunning = false;
  bool persist = false;
  Timer saveTimer{};
  // The ticker's time at the previous frame, in microseconds; none before the first, so a ticker
  // that starts at 0 loses no frame.
  std::optional<std::int64_t> lastElapsedUs{};
  std::set<WorldKey> heldKeys{};
  // Counts the frames; the painter repaints on each change.
  ValueNotifier<std::int64_t> frameCount{0};
  std::vector<std::string> zonePaths{};
  std::int64_t zoneIndex = 0;
  std::optional<Zone> zone{};
  std::vector<std::shared_ptr<Npc>> npcs{};
  Scene scene{};
  std::vector<Dust> dust{};
  Size viewSize{1280.0, 720.0};
  bool showCollision = false;
  std::vector<StoryBeat> beats{};
  std::size_t beatIndex = 0;
  std::optional<Interactive> pending{};
  std::optional<Interactive> nearby{};
  std::shared_ptr<Npc> talkingNpc{};
  WorldState world{};
  ItemCatalog itemCatalog{};
  CardCollection collection = CardCollection::fresh();
  std::vector<CardRef> allCards{};
  std::optional<std::string> activeDeck{};
  bool inventoryOpen = false;
  bool cardsOpen = false;
  bool alchemyOpen = false;
  bool menuOpen = false;
  bool settingsOpen = false;
  bool confidantsOpen = false;
  std::vector<Confidant> confidants{};
  CardRef preview{};
  std::optional<std::vector<ShopEntry>> shop{};
  std::optional<std::vector<ShopEntry>> shopAfterDialogue{};
  tsl::ordered_map<std::string, std::int64_t> materials{};
  tsl::ordered_map<std::string, double> wallet{};
  RecipeCatalog recipeCatalog{};
  tsl::ordered_set<std::string> learnedRecipeIds{};
  DuelProgress duelProgress{};
  AiDeckCatalog aiDecks{};
  ObjectCatalog objectCatalog{};
  std::vector<StoryEvent> storyEvents{};
  std::shared_ptr<const DuelResult> duelResult{};
  std::vector<StoryBeat> postDuelBeats{};
  std::shared_ptr<Npc> postDuelNpc{};
  std::vector<Acquisition> acquisitions{};
  std::int64_t acquisitionSeq = 0;
  // The screen's own generator.
  Random random;

  Scheduler& scheduler() const { return _ports.scheduler; }

 private:
  // The duels' view of this state (world_map_test_screen_state.cpp).
  class DuelPort;

  // Stores a zone read from `path`, the player at its spawn, fresh dust, and its people.
  Task<void> enterZone(Zone zone, std::string path);
  void showNextToast();
  // Plays `dialogue` from its first live beat; `eventId` names the story event it belongs to.
  void openDialogue(std::vector<StoryBeat> dialogue, std::optional<std::string> eventId);
  void applyEffect(const WorldEffect& effect);
  // One sub-step of a frame: the keyboard walk or the tap's path, then the people.
  void walkStep(double dt);
  void repaint();

  WorldMapPorts _ports;
  bool _shown = true;
  // The zone file last loaded, by the cycle or a door.
  std::optional<std::string> _loadedZonePath;
  Completer<void> _worldStateLoaded;
  std::deque<std::string> _toastQueue;
  std::optional<std::string> _shownToast;
  Timer _toastTimer;
  // The story event whose dialogue is open, if it is one.
  std::optional<std::string> _dialogueEventId;
  // Steps queued for after the frame hold it weakly, so one left over after the state does nothing.
  std::shared_ptr<const bool> _alive = std::make_shared<const bool>(true);
  // Owns the loads this state starts; the frames of those still waiting go with the state.
  TaskScope _tasks;
  // Last, so a duel under way goes before the fields it reads.
  std::unique_ptr<DuelPort> _duelPort;
  std::unique_ptr<DuelRuntime> _duels;
};

}  // namespace zv::world
