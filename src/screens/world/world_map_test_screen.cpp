/*
 * Hosts the world map as a screen: it owns the state, lends it the scheduler, frames, sounds,
 * dialogs and routes through ports, and shows what the state holds. Keys caught by an
 * application-wide filter go to the state; a change of the state comes back through its listener
 * to refreshParts, which sets the fixed widgets, has the overlay layer build the slots asked for
 * and lays everything out. The slots make their views from the state and call back into it. The
 * parts must stand before the state starts, and the views must go before the state does.
 */
#include "screens/world/world_map_test_screen.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_controller.h"
#include "audio/sound_manager.h"
#include "config/ui_settings.h"
#include "core/log/log.h"
#include "navigation/app_navigator.h"
#include "navigation/nav_ext.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/deck_builder/widgets/card_preview/card_preview_overlay.h"
#include "screens/story/story_deck_builder_screen.h"
#include "screens/story/widgets/choice_panel.h"
#include "screens/story/widgets/dialogue_box.h"
#include "screens/world/story_equipment_screen.h"
#include "screens/world/widgets/world_acquisition_toast.h"
#include "screens/world/widgets/world_alchemy_overlay.h"
#include "screens/world/widgets/world_card_inventory.h"
#include "screens/world/widgets/world_confidants_overlay.h"
#include "screens/world/widgets/world_duel_result_overlay.h"
#include "screens/world/widgets/world_hud.h"
#include "screens/world/widgets/world_overlay_layer.h"
#include "screens/world/widgets/world_shop_overlay.h"
#include "screens/world/widgets/world_view.h"
#include "screens/world/world_duel_match.h"
#include "widgets/after_frame_queue.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/frame_ticker.h"
#include "widgets/painting/material_colors.h"
#include "widgets/progress_ring.h"
#include "widgets/snack_bar.h"
#include "world/world_map_test_screen_state.h"

namespace zv::world {

namespace {

// The collision button while the overlay shows: the red accent at 85 %.
QColor collisionOnFill() {
  QColor fill = QColor::fromRgba(material::kRedAccent);
  fill.setAlphaF(0.85);
  return fill;
}

// The world's messages on their bar.
constexpr QRgb kWorldMessageFill = 0xF0323232;

// The world's variables as the story's texts read them.
Json worldTextVariables(const WorldMapTestScreenState& state) {
  // Begins as an object, so a world without variables still gives the texts an empty object to
  // read from.
  Json variables = Json::object();
  for (const auto& [name, value] : state.world.vars) variables[name] = value;
  return variables;
}

StoryTextSet worldTextFlags(const WorldMapTestScreenState& state) {
  return StoryTextSet(state.world.flags.begin(), state.world.flags.end());
}

// A list of choices that is present but empty counts as a plain line, so a tap can still move it
// on; taken as a choice it would wait for an option that does not exist.
bool isChoiceBeat(const StoryBeat& beat) { return beat.choices.has_value() && !beat.choices->empty(); }

WorldStatusContent statusContentOf(const WorldMapTestScreenState& state) {
  // A value snapshot, taken anew at each refresh of the status bar. Before a zone stands the
  // planet is an empty text.
  return WorldStatusContent{
      .planet = state.zone ? state.zone->planet : std::string(),
      .timeOfDay = state.timeOfDay(),
      .date = dateDisplay(state),
      .money = moneyDisplay(state),
      .level = state.duelProgress.level,
      .deckName = state.activeDeck,
  };
}

WorldShopOverlay::Content shopContentOf(const WorldMapTestScreenState& state) {
  WorldShopOverlay::Content content{.offers = state.shopOffers(), .money = state.shopBalance()};
  // Without a zone the symbol and the decimals keep the defaults that Content gives them.
  if (state.zone) {
    content.symbol = state.zone->currencySymbol;
    content.decimals = state.zone->currencyDecimals;
  }
  return content;
}

WorldAlchemyOverlay::Content alchemyContentOf(const WorldMapTestScreenState& state) {
  return WorldAlchemyOverlay::Content{
      .cards = disenchantableCards(state),
      .materials = state.materials,
      .recipes = state.knownRecipes(),
  };
}

}  // namespace

WorldMapTestScreen::WorldMapTestScreen(ScreenContext& context, QWidget* parent)
    : QWidget(parent), _context(context), _frames(context.frames) {
  setObjectName(QStringLiteral("worldMapTestScreen"));
  // Qt no longer clears the background before a paint, so paintEvent has to fill the whole area it
  // is asked for.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The ports capture the screen and look its members up only when they are called. The
  // after-frame queue is made later, in buildParts, so no step may be scheduled through its port
  // before that.
  _state = std::make_unique<WorldMapTestScreenState>(WorldMapPorts{
      .scheduler = context.scheduler,
      .playSpot = [this](std::string spot) { playSpot(std::move(spot)); },
      .afterFrame = [this](std::function<void()> step) { _afterFrame->schedule(std::move(step)); },
      .startFrames = [this] { startFrames(); },
      .seed = context.newRandom("world_map").nextU64(),
      .host =
          WorldScreenHost{
              .confirm = [this](WorldQuestion question) { return askPerson(std::move(question)); },
              .pushScreen = [this](WorldPushedScreen screen) { return pushOver(screen); },
              .goBack = [this] { backOrFallback(this, kMainMenuRoute); },
          },
      .playDuel = [this](DuelMatch match) { return pushDuelMatch(*this, _context, std::move(match)); },
  });
  // The view and the slots hold the state by reference or pointer, so they can be built only now
  // that it exists.
  buildParts();
  // The equipment screen dresses the live world, so what is chosen there is what the world saves.
  setPushedScreen(WorldPushedScreen::equipment, [this] {
    // Runs at the push and not here, so the screen gets the champion of that moment.
    return std::make_unique<StoryEquipmentScreen>(_context, _state->world, _state->champion());
  });
  // The story deck builder is given every card and the ids the player owns; what it saves and
  // makes active is read back when it closes.
  setPushedScreen(WorldPushedScreen::storyDeckBuilder, [this] {
    // Held in one local vector because the set below needs a begin and an end of the same
    // container, which two calls of ids() need not give.
    const std::vector<std::string> owned = _state->collection.ids();
    return std::make_unique<StoryDeckBuilderScreen>(
        _context, StoryDeckBuilderInputs{.allCards = _state->allCards,
                                         .ownedCardIds = std::set<std::string>(owned.begin(), owned.end())});
  });
  _changes = _state->addListener([this] { refreshParts(); });
  // The listener hears only the changes from here on, so the state as it already stands is shown
  // by hand once.
  refreshParts();
  // The world hears the keys before any view from the very start: a key held while the first zone
  // loads is walking once it stands.
  QApplication::instance()->installEventFilter(this);
  _filtering = true;
  // Comes last, so that whatever the start calls or announces finds the queue, the views, the
  // listener and the key filter in place.
  _state->start();
}

// Cuts the ways into the screen before its parts go: first the keys, then the state itself, the
// frame callback, the listener, the queued steps and the running tasks. Each of these could
// otherwise call into widgets or a state that are already gone.
WorldMapTestScreen::~WorldMapTestScreen() {
  if (_filtering) QApplication::instance()->removeEventFilter(this);
  _filtering = false;
  _state->dispose();
  _frameCallback = {};
  _changes = {};
  _afterFrame->dispose();
  // The tasks work on the screen and the state, so they are cancelled while both still exist.
  _tasks.cancelAll();
  // The view and the overlays point at the state, so they go first.
  _overlays.reset();
  // Qt would delete this child too, but only in the base class's destructor, after the members.
  // The state would be gone by then, while the view still holds a reference to it.
  delete _view;
  _view = nullptr;
}

void WorldMapTestScreen::registerRoute(RouteTable& routes, ScreenContext& context) {
  // The builder holds the context by reference, so the context must live as long as the route
  // table can make screens.
  routes.add(std::string(kRoute), [&context] { return std::make_unique<WorldMapTestScreen>(context); });
}

// With three zones and the name "Harbor" this gives "Tap to move · WASD/Arrows · [ ] swap zone ·
// Harbor"; with a single zone the part on swapping is left out.
QString WorldMapTestScreen::hintText(std::size_t zoneCount, std::string_view zoneName) {
  QString text = QStringLiteral("Tap to move \u00B7 WASD/Arrows \u00B7 ");
  if (zoneCount >= 2) text += QStringLiteral("[ ] swap zone \u00B7 ");
  // The length is handed over because a string_view need not end in a null character.
  return text + QString::fromUtf8(zoneName.data(), static_cast<qsizetype>(zoneName.size()));
}

// --- Parts ---------------------------------------------------------------------------------------

void WorldMapTestScreen::buildParts() {
  // The first child made is the lowest in the stack, so the ring, the buttons and the hint made
  // after it stand above the world.
  _view = new WorldView(*_state, this);
  _afterFrame = std::make_unique<AfterFrameQueue>(_context.scheduler, *_view);
  // This closes the loop of the after-frame steps: the state schedules one through its port, the
  // view paints, and the queue learns here that the frame is done.
  _view->setOnPainted([this] { _afterFrame->framePainted(); });
  // The view asks again at each refresh, so the region follows the panels open at that moment and
  // needs no update when one comes or goes.
  _view->setHiddenBy([this] { return worldHidden(); });

  _loading = new ProgressRing(_frames, 36, QColor::fromRgba(ProgressRing::kDefaultColor), this);
  _loading->setObjectName(QStringLiteral("worldLoading"));

  _back = new WorldHudButton("arrow_back", QString(), this);
  _back->setObjectName(QStringLiteral("worldBack"));
  connect(_back, &TapArea::tapped, this, [this] { backOrFallback(this, kMainMenuRoute); });

  _zoneButton = new WorldHudButton("swap_horiz", QString(), this);
  _zoneButton->setObjectName(QStringLiteral("worldZoneButton"));
  // Spawned into the screen's own task set, so that a zone change still under way is cancelled
  // with the screen.
  connect(_zoneButton, &TapArea::tapped, this, [this] { _tasks.spawn(_state->cycleZone(+1), "zone button"); });

  _collisionButton = new WorldHudButton("grid_on", QStringLiteral("Collision"), this);
  _collisionButton->setObjectName(QStringLiteral("worldCollisionButton"));
  connect(_collisionButton, &TapArea::tapped, this, [this] {
    _state->showCollision = !_state->showCollision;
    // The flag is a plain field that tells nobody of its change. Without this call neither the
    // button's fill nor the collision drawing in the view would follow it.
    _state->notifyListeners();
  });

  _hint = new WorldHint(this);
  _hint->setObjectName(QStringLiteral("worldHint"));

  _overlays = std::make_unique<WorldOverlayLayer>(*this);
  buildOverlaySlots();
  _messages = new SnackBar(this, _context.scheduler);
  _messages->setObjectName(QStringLiteral("worldMessages"));
}

// Describes the overlays by key. Make builds the view and may answer null when the state has
// nothing to show; refresh brings a standing view up to date and answers false when it no longer
// fits the state; retire ends it; place sets its geometry. The static casts in refresh and place
// rely on make of the same slot building exactly that type, so the two have to change together.
void WorldMapTestScreen::buildOverlaySlots() {
  // The slots keep this bare pointer. It holds because the destructor drops the overlay layer
  // before the state is destroyed.
  WorldMapTestScreenState* state = _state.get();
  _overlays->setSlot(kStatusKey, {
                                     .make = [](QWidget& parent) -> QWidget* { return new WorldStatusBar(&parent); },
                                     .refresh =
                                         [state](QWidget& view) {
                                           static_cast<WorldStatusBar&>(view).setContent(statusContentOf(*state));
                                           return true;
                                         },
                                     .place =
                                         [](QWidget& view, QRect area) {
                                           const QSize size = static_cast<WorldStatusBar&>(view).sizeFor(
                                               area.width() - 2 * kEdgeMargin);
                                           // Centres the bar: in an area 800 wide that starts at
                                           // 0, a bar 300 wide begins at (800 - 300) / 2 = 250.
                                           view.setGeometry(area.left() + (area.width() - size.width()) / 2,
                                                            area.top() + kStatusTop, size.width(), size.height());
                                         },
                                 });
  _overlays->setSlot(kPromptKey, {
                                     .make = [](QWidget& parent) -> QWidget* {
                                       return new WorldHint(&parent, QColor::fromRgba(WorldHint::kPromptInk));
                                     },
                                     .refresh =
                                         [state](QWidget& view) {
                                           // A missing prompt becomes an empty text, so the last
                                           // one does not linger in the view.
                                           static_cast<WorldHint&>(view).setText(
                                               QString::fromStdString(promptText(*state).value_or(std::string())));
                                           return true;
                                         },
                                     .place =
                                         [](QWidget& view, QRect area) {
                                           const QSize size = view.sizeHint();
                                           // QRect::bottom() is the last row inside the area, one
                                           // less than its edge: an area from 0 of height 600 has
                                           // bottom() 599. The 1 added here gives back the edge at
                                           // 600 to measure from.
                                           view.setGeometry(area.left() + (area.width() - size.width()) / 2,
                                                            area.bottom() + 1 - kPromptBottom - size.height(),
                                                            size.width(), size.height());
                                         },
                                 });
  _overlays->setSlot(kDialogueBarrierKey, {
                                              .make = [state](QWidget& parent) -> QWidget* {
                                                // A line moves on; a choice waits for its option.
                                                return new WorldDialogueBarrier(
                                                    [state] {
                                                      // The beat is read at the tap and not when the
                                                      // barrier is made, since one barrier can serve many
                                                      // beats and the dialogue may have ended meanwhile.
                                                      const StoryBeat* beat = state->currentBeat();
                                                      if (beat != nullptr && !isChoiceBeat(*beat)) state->advanceBeat();
                                                    },
                                                    &parent);
                                              },
                                          });
  _overlays->setSlot(
      kDialogueBoxKey,
      {
          .make = [this, state](QWidget& parent) -> QWidget* {
            const StoryBeat* beat = state->currentBeat();
            if (beat == nullptr) return nullptr;
            // The beat shown is remembered by where the list is stored and by its index, so no
            // texts need comparing: going from index 2 to 3, or to a list stored elsewhere, counts
            // as a new beat. The pointer is only compared, not read through, so it may outlast the
            // list.
            _boxBeats = state->beats.data();
            _boxIndex = state->beatIndex;
            if (isChoiceBeat(*beat)) {
              return new ChoicePanel(
                  *beat, *beat->choices, [state](int index) { state->pickChoice(static_cast<std::size_t>(index)); },
                  worldTextFlags(*state), worldTextVariables(*state), _frames, &parent);
            }
            return new DialogueBox(
                *beat, [state] { state->advanceBeat(); }, _frames, worldTextVariables(*state), true,
                DialogueBox::kCharacterDelayMs, &parent);
          },
          .refresh =
              [this, state](QWidget& view) {
                const StoryBeat* beat = state->currentBeat();
                if (beat == nullptr) return false;
                auto* panel = qobject_cast<ChoicePanel*>(&view);
                auto* box = qobject_cast<DialogueBox*>(&view);
                // The kind of view must match the kind of beat. A ChoicePanel facing a plain line
                // compares true with false, and a DialogueBox facing a choice false with true;
                // both answer false here, as a view of the other kind is needed.
                if ((panel != nullptr) != isChoiceBeat(*beat)) return false;
                const bool sameBeat = _boxBeats == state->beats.data() && _boxIndex == state->beatIndex;
                // A panel is filled again only for another beat; on the same beat it is left
                // alone, as neither branch then applies to it.
                if (panel != nullptr && !sameBeat) {
                  panel->setContent(*beat, *beat->choices, worldTextFlags(*state), worldTextVariables(*state));
                } else if (box != nullptr) {
                  // The variables are passed on at every refresh, even within one beat, and before
                  // setBeat, so that a new line meets the current values. The beat itself is set
                  // only when it has changed.
                  box->setVariables(worldTextVariables(*state));
                  if (!sameBeat) box->setBeat(*beat);
                }
                _boxBeats = state->beats.data();
                _boxIndex = state->beatIndex;
                return true;
              },
          .retire =
              [](QWidget& view) {
                // The slot may hold either kind of view, so the cast finds out whether there is a
                // box to dispose of.
                if (auto* box = qobject_cast<DialogueBox*>(&view)) box->dispose();
              },
          .place =
              [](QWidget& view, QRect area) {
                // The box takes the height its text needs at the full width, but no more than the
                // area has. In an area of 800 by 600, a box that needs 180 begins at 599 + 1 - 180
                // = 420.
                const int height = std::min(area.height(), view.heightForWidth(area.width()));
                view.setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
              },
      });
  _overlays->setSlot(kHudKey, {
                                  .make = [state](QWidget& parent) -> QWidget* {
                                    return new WorldHudButtons(
                                        [state](WorldHudAction action) { state->onHudButton(action); }, &parent);
                                  },
                                  .place =
                                      [](QWidget& view, QRect area) {
                                        const QSize size = view.sizeHint();
                                        // As with bottom(), right() is the last column inside the
                                        // area, hence the 1 added on both axes to measure the
                                        // margins from the true corner.
                                        view.setGeometry(area.right() + 1 - kHudRight - size.width(),
                                                         area.bottom() + 1 - kHudBottom - size.height(), size.width(),
                                                         size.height());
                                      },
                              });
  _overlays->setSlot(
      kInventoryKey,
      {
          .make = [state](QWidget& parent) -> QWidget* {
            return new WorldInventoryOverlay(
                state->inventoryItems(), [state] { state->closeOverlay(kInventoryKey); },
                [state](const InvItem& item, const ItemAction& action) { state->onItemAction(item, action); }, &parent);
          },
          .refresh =
              [state](QWidget& view) {
                auto& inventory = static_cast<WorldInventoryOverlay&>(view);
                // The state refreshes for many reasons that leave the items alone, so they are
                // compared first and the list is set only when it differs.
                if (inventory.items() != state->inventoryItems()) inventory.setItems(state->inventoryItems());
                return true;
              },
      });
  _overlays->setSlot(kMenuKey, {
                                   .make = [state](QWidget& parent) -> QWidget* {
                                     return new WorldMenuOverlay(
                                         [state] { state->closeOverlay(kMenuKey); },
                                         [state](WorldMenuEntry entry) { state->onMenuEntry(entry); }, &parent);
                                   },
                               });
  _overlays->setSlot(
      kSettingsKey,
      {
          .make = [this, state](QWidget& parent) -> QWidget* {
            // The volumes and the persistence flag are read once, as the panel is made; this slot
            // has no refresh to pass on later values.
            const AudioController& audio = AudioController::instance();
            return new WorldSettingsOverlay(
                WorldSettingsPorts{
                    .master = audio.masterVolume(),
                    .music = audio.musicVolume(),
                    .sfx = audio.sfxVolume(),
                    .persist = state->persist,
                    .onClose = [state] { state->closeOverlay(kSettingsKey); },
                    .onVolume =
                        [this](WorldVolume volume, double value) {
                          // Asked for again because the callback runs long after this function has
                          // returned, and because the reference above is const while setting a
                          // volume changes the controller.
                          AudioController& controller = AudioController::instance();
                          switch (volume) {
                            case WorldVolume::master:
                              _tasks.spawn(controller.setMasterVolume(value), "world master volume");
                              break;
                            case WorldVolume::music:
                              _tasks.spawn(controller.setMusicVolume(value), "world music volume");
                              break;
                            case WorldVolume::sfx:
                              _tasks.spawn(controller.setSfxVolume(value), "world sfx volume");
                              break;
                          }
                        },
                    .onPersistChanged =
                        [this, state](bool value) { _tasks.spawn(state->setPersist(value), "world persistence"); },
                    .onToggleFullscreen =
                        [this] { _tasks.spawn(_context.settings.toggleFullscreen(), "world full screen"); },
                    .onReset = [this] { _tasks.spawn(resetFromSettings(), "world reset"); },
                },
                &parent);
          },
      });
  buildCollectionSlots();
  // The shop of the zone's currency; it stays open after a purchase.
  _overlays->setSlot(kShopKey, {
                                   .make = [state](QWidget& parent) -> QWidget* {
                                     return new WorldShopOverlay(
                                         shopContentOf(*state),
                                         [state](const ShopEntry& entry) { state->buyShopEntry(entry); },
                                         [state] { state->closeOverlay(kShopKey); }, &parent);
                                   },
                                   .refresh =
                                       [state](QWidget& view) {
                                         // Runs at each change of the state, so after a purchase
                                         // the balance and the wares that can still be paid for
                                         // are brought up to date in the open panel.
                                         static_cast<WorldShopOverlay&>(view).setContent(shopContentOf(*state));
                                         return true;
                                       },
                               });
  // The alchemy table; its tab stays while it is open.
  _overlays->setSlot(kAlchemyKey,
                     {
                         .make = [this, state](QWidget& parent) -> QWidget* {
                           return new WorldAlchemyOverlay(
                               alchemyContentOf(*state),
                               WorldAlchemyOverlay::Actions{
                                   .onDisenchant =
                                       [this, state](const CardRef& card) {
                                         _tasks.spawn(state->disenchant(card), "world disenchant");
                                       },
                                   .onInspect =
                                       [state](const CardRef& card) {
                                         // The chosen card is only noted in the state. The rebuild
                                         // that follows lets the preview's own slot make a view of
                                         // it, so this panel needs to know nothing of the preview.
                                         state->preview = card;
                                         state->rebuild();
                                       },
                                   .onCraft = [state](const AlchemyRecipe& recipe) { state->craft(recipe); },
                                   .onClose = [state] { state->closeOverlay(kAlchemyKey); },
                               },
                               _context.scheduler, &parent);
                         },
                         .refresh =
                             [state](QWidget& view) {
                               static_cast<WorldAlchemyOverlay&>(view).setContent(alchemyContentOf(*state));
                               return true;
                             },
                     });
  // The duel's result: a panel for each result, its Continue taking the dialogue on.
  _overlays->setSlot(kDuelResultKey,
                     {
                         .make = [this, state](QWidget& parent) -> QWidget* {
                           // Without a result there is no panel, and the dereference below depends
                           // on this check.
                           if (!state->duelResult) return nullptr;
                           // Kept as a copy to compare with: the refresh answers false as soon as
                           // the state holds another result or none, so a panel does not stay up
                           // for a duel it does not describe.
                           _shownDuelResult = state->duelResult;
                           const DuelProgress& progress = state->duelProgress;
                           // The level and the experience are those of the moment the panel is
                           // made. The refresh looks at the result alone, so progress that changes
                           // on its own does not replace the panel.
                           return new WorldDuelResultOverlay(
                               *state->duelResult, progress.level, progress.exp, progress.expToNext(),
                               [state] { state->duels().afterDuelResult(); }, &parent);
                         },
                         .refresh = [this, state](QWidget&) { return state->duelResult == _shownDuelResult; },
                     });
  // The gain notices, the card collection, alchemy, the card preview, the shop and the confidants
  // have their slots where their views are built.
}

// The second part of the slots, called from buildOverlaySlots and thus under the same terms: the
// overlay layer exists, and the state outlives it.
void WorldMapTestScreen::buildCollectionSlots() {
  WorldMapTestScreenState* state = _state.get();
  // The gain notices: a column near the top that every tap passes through to the world.
  _overlays->setSlot(kAcquisitionsKey,
                     {
                         .make = [this, state](QWidget& parent) -> QWidget* {
                           // The column reports a notice that has run its course by its id, so the
                           // state can drop the right one whatever has been added meanwhile.
                           return new AcquisitionToastColumn(
                               _frames, [state](std::int64_t id) { state->acquisitionDone(id); }, &parent);
                         },
                         .refresh =
                             [state](QWidget& view) {
                               static_cast<AcquisitionToastColumn&>(view).setAcquisitions(state->acquisitions);
                               return true;
                             },
                         .place =
                             [](QWidget& view, QRect area) {
                               const QSize size = view.sizeHint();
                               // The column begins kSlideIn above kToastsTop, so what is drawn
                               // that far down inside it stands at kToastsTop. Its size comes from
                               // the size hint, which is read after the refresh has set the
                               // notices.
                               view.setGeometry(area.left() + (area.width() - size.width()) / 2,
                                                area.top() + kToastsTop - static_cast<int>(AcquisitionToast::kSlideIn),
                                                size.width(), size.height());
                             },
                     });
  _overlays->setSlot(kCardsKey,
                     {
                         .make = [this, state](QWidget& parent) -> QWidget* {
                           return new WorldCardInventoryOverlay(
                               state->collectedCards(), _context.scheduler, [state] { state->closeOverlay(kCardsKey); },
                               [this, state] { _tasks.spawn(state->openDeckBuilder(), "world deck builder"); },
                               [state](const CardRef& card) {
                                 state->preview = card;
                                 state->rebuild();
                               },
                               &parent);
                         },
                         .refresh =
                             [state](QWidget& view) {
                               // Set at each refresh, so that cards won, bought or disenchanted
                               // while the panel is open show at once.
                               static_cast<WorldCardInventoryOverlay&>(view).setCards(state->collectedCards());
                               return true;
                             },
                     });
  // The card preview shows the card alone: no deck to count it against, nothing to add it to.
  _overlays->setSlot(
      kPreviewKey,
      {
          .make = [state](QWidget& parent) -> QWidget* {
            // No card, no view. The refresh below keeps a view only while it shows the very card
            // the state holds, so choosing another card calls for a new one.
            if (!state->preview) return nullptr;
            return new CardPreviewOverlay(
                state->preview, nullptr, [state] { state->closeOverlay(kPreviewKey); }, {}, &parent);
          },
          .refresh = [state](QWidget& view) { return static_cast<CardPreviewOverlay&>(view).card() == state->preview; },
      });
  _overlays->setSlot(kConfidantsKey, {
                                         .make = [state](QWidget& parent) -> QWidget* {
                                           return new WorldConfidantsOverlay(
                                               state->confidants, state->world.vars,
                                               [state] { state->closeOverlay(kConfidantsKey); }, &parent);
                                         },
                                     });
}

void WorldMapTestScreen::setPushedScreen(WorldPushedScreen screen, PushedScreenBuilder builder) {
  // A second builder for the same screen takes the place of the first, where a plain insert would
  // keep the old one.
  _pushedScreens.insert_or_assign(screen, std::move(builder));
}

// Puts the state's question to the player and answers true for the confirm button and false for
// the cancel button. The question is taken by value because it has to live in the coroutine while
// the caller has moved on.
Task<std::optional<bool>> WorldMapTestScreen::askPerson(WorldQuestion question) {
  std::vector<DialogChoice<bool>> choices;
  choices.push_back({DialogButton{.label = QString::fromStdString(question.cancelLabel)}, false});
  DialogButton confirm{.label = QString::fromStdString(question.confirmLabel), .style = DialogButtonStyle::filled};
  // The colour has to be set before the button is moved into the list of choices just below.
  if (question.destructive) confirm.color = QColor::fromRgba(material::kRedAccent);
  choices.push_back({std::move(confirm), true});
  DialogLook look;
  // Only a question with a background of its own changes the look; otherwise the default of
  // DialogLook stands.
  if (question.background) look.background = QColor::fromRgba(*question.background);
  const Future<std::optional<bool>> answer = ConfirmDialog::ask<bool>(
      this, QString::fromStdString(question.title), QString::fromStdString(question.text), std::move(choices), look);
  co_return co_await answer;
}

// Opens a screen over the world and finishes when it closes, so the caller can read back
// afterwards what was changed there. With no builder registered, no navigator round the screen or
// a push that is declined, it finishes at once, and the caller goes on as if the screen had been
// closed.
Task<void> WorldMapTestScreen::pushOver(WorldPushedScreen screen) {
  const auto builder = _pushedScreens.find(screen);
  Navigator* navigator = findNavigator(this);
  if (builder == _pushedScreens.end() || navigator == nullptr) {
    log::info("[WorldMap] No screen to open over the world yet");
    co_return;
  }
  // Copied out of the map, since the route runs the builder on its own terms and setPushedScreen
  // may replace the entry while this coroutine waits.
  PushedScreenBuilder make = builder->second;
  std::optional<Future<RouteResult>> closed = navigator->pushRoute(
      std::make_unique<StandardPageRoute>(RouteSettings{}, [make](const RouteArgument&) { return make(); }));
  if (!closed) co_return;
  const Future<RouteResult> waited = *closed;
  // Only the closing matters; what the route closed with is dropped.
  co_await waited;
}

Task<void> WorldMapTestScreen::resetFromSettings() {
  // The coroutine rests here while the question is open. The settings may be closed in that time,
  // which is why their view is looked up after the wait and not before.
  const bool wiped = co_await _state->confirmResetWorld();
  // The message belongs to the settings: it shows only while they are still open.
  if (wiped && _overlays->view(kSettingsKey) != nullptr) {
    // Forgets the last toast because the bar now carries another message. Were it still on record,
    // the next refresh without a toast would take the reset message for that old toast and dismiss
    // it early.
    _shownMessage.reset();
    _messages->showMessage(QStringLiteral("World data reset."), QColor::fromRgba(kWorldMessageFill), kResetMessageMs);
  }
}

void WorldMapTestScreen::refreshOverlays() {
  const bool ready = _state->zone.has_value();
  // Until the first zone stands only the ring shows; the flags set meanwhile show their panels then.
  _overlays->build(ready ? overlayKeys(*_state) : std::vector<std::string_view>{});
  const std::optional<std::string>& toast = _state->shownToast();
  // The bar is touched only when the toast changes. A first "A" is shown; at the next refresh "A"
  // equals the message on record and nothing happens; "B" then replaces it; and when the state has
  // no toast left, the branch below dismisses the bar.
  if (toast && toast != _shownMessage) {
    // The bar gets twice the state's own toast time, which leaves it to the state to end the toast
    // and not to the bar's timer.
    _messages->showMessage(QString::fromStdString(*toast), QColor::fromRgba(kWorldMessageFill),
                           2 * WorldMapTestScreenState::kToastMs);
  } else if (!toast && _shownMessage) {
    _messages->dismiss();
  }
  // Recorded after both branches, since each of them needs the message of the refresh before.
  _shownMessage = toast;
  // The build above may have put new views on top of the bar.
  _messages->raise();
}

// Brings all the parts in line with the state, after each change it announces and once from the
// constructor. The visibility and the texts are set first because layoutParts depends on both: it
// skips a hidden zone button and sizes the buttons and the hint by their contents.
void WorldMapTestScreen::refreshParts() {
  const bool ready = _state->zone.has_value();
  const std::size_t zoneCount = _state->zonePaths.size();
  _loading->setVisible(!ready);
  // The view works nothing out while it is hidden; being shown is what makes it draw the first
  // zone.
  _view->setVisible(ready);
  _back->setVisible(ready);
  _collisionButton->setVisible(ready);
  // The dialogue's box stands where the hint does.
  _hint->setVisible(ready && _state->currentBeat() == nullptr);
  // With a single zone there is nothing to step to, so the button stays away.
  _zoneButton->setVisible(ready && zoneCount >= 2);
  if (ready) {
    // The index counts from 0 and the label from 1: index 0 of three zones reads "Zone 1/3".
    _zoneButton->setText(QStringLiteral("Zone %1/%2").arg(_state->zoneIndex + 1).arg(zoneCount));
    _collisionButton->setFill(_state->showCollision ? collisionOnFill() : QColor::fromRgba(WorldHudButton::kOffFill));
    _hint->setText(hintText(zoneCount, _state->zone->name));
  }
  // The overlays are built before the layout, so that views made just now are placed in the same
  // pass.
  refreshOverlays();
  layoutParts();
}

// Places the fixed parts by the current size and then restores the stacking order. It runs after
// each refresh as well as on a resize, because a changed text changes a size hint.
void WorldMapTestScreen::layoutParts() {
  const int w = width();
  const int h = height();
  // A new size reaches the view's own resize handler, which tells the state how large the view is.
  _view->setGeometry(rect());
  const QSize ring = _loading->sizeHint();
  _loading->setGeometry((w - ring.width()) / 2, (h - ring.height()) / 2, ring.width(), ring.height());
  _back->setGeometry(QRect(QPoint(kEdgeMargin, kEdgeMargin), _back->sizeHint()));
  int top = kEdgeMargin;
  // Asks whether the button would show if the screen did. While the screen itself is still hidden,
  // isVisible() would be false for all its children, and the collision button would be placed over
  // the zone button.
  if (_zoneButton->isVisibleTo(this)) {
    const QSize size = _zoneButton->sizeHint();
    _zoneButton->setGeometry(w - kEdgeMargin - size.width(), top, size.width(), size.height());
    // Moves the collision button below the zone button; without a zone button it takes the top
    // place at kEdgeMargin.
    top += size.height() + kButtonGap;
  }
  const QSize collision = _collisionButton->sizeHint();
  _collisionButton->setGeometry(w - kEdgeMargin - collision.width(), top, collision.width(), collision.height());
  const QSize hint = _hint->sizeHint();
  _hint->setGeometry((w - hint.width()) / 2, h - kHintBottomMargin - hint.height(), hint.width(), hint.height());
  _overlays->layOut(rect());
  // The order of these two calls is the stacking order: overlays above the buttons and the hint,
  // messages above the overlays.
  _overlays->raiseAll();
  _messages->raise();
}

// Gathers, in the view's coordinates, what the open panels cover wholly, so that the view can
// leave it out of its paint. A panel that does not implement HidesWorld adds nothing, and the
// world goes on being painted beneath it.
QRegion WorldMapTestScreen::worldHidden() const {
  QRegion hidden;
  // The view may ask before the overlay layer is made or after the destructor has dropped it; the
  // answer is then that nothing is hidden.
  if (!_overlays || _view == nullptr) return hidden;
  for (const std::string& key : _overlays->shownKeys()) {
    const QWidget* view = _overlays->view(key);
    // HidesWorld is a plain interface beside QWidget, so the cast goes across by dynamic_cast. A
    // key without a view gives null here too, which is why the visibility is asked only after the
    // null check.
    const auto* panel = dynamic_cast<const HidesWorld*>(view);
    if (panel == nullptr || !view->isVisible()) continue;
    // The panel gives its region in its own coordinates, so its origin is taken to the screen and
    // from there to the view. With the view at (0, 0) and a panel at (100, 50), a region that
    // begins at (10, 10) begins at (110, 60) for the view.
    hidden += panel->worldHidden().translated(_view->mapFrom(this, view->mapTo(this, QPoint(0, 0))));
  }
  return hidden;
}

// Either a DialogueBox or a ChoicePanel, as the current beat asks, or null while no dialogue is
// shown.
QWidget* WorldMapTestScreen::dialogueLine() const { return _overlays->view(kDialogueBoxKey); }

WorldDuelResultOverlay* WorldMapTestScreen::duelResultPanel() const {
  return dynamic_cast<WorldDuelResultOverlay*>(_overlays->view(kDuelResultKey));
}

void WorldMapTestScreen::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // This black is what lies behind the ring while the view is hidden and no zone stands yet.
  painter.fillRect(event->rect(), Qt::black);
}

void WorldMapTestScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutParts();
}

// --- Frames and sounds ----------------------------------------------------------------------------

void WorldMapTestScreen::startFrames() {
  // A second request while the frames already run changes nothing; a second callback would step
  // the world twice in each frame.
  if (_frameCallback.isActive()) return;
  // The ticker counts in milliseconds and the world in microseconds: 16 ms arrive as 16,000.
  _frameCallback = _frames.addFrameCallback([this](std::int64_t elapsedMs) { _state->onTick(elapsedMs * 1000); });
}

void WorldMapTestScreen::playSpot(std::string spot) {
  _tasks.spawn(SoundManager::instance().playSpot(std::move(spot)), "world sound");
}

// --- Keys ----------------------------------------------------------------------------------------

bool WorldMapTestScreen::takesKeys() const {
  if (!isVisible() || !window()->isActiveWindow()) return false;
  const auto* navigator = dynamic_cast<const AppNavigator*>(findNavigator(this));
  // Without an AppNavigator round it the screen counts as the page on top, so it takes the keys
  // when it stands alone.
  return navigator == nullptr || navigator->currentPage() == this;
}

// Translates a Qt key event into the world's terms, or answers none for an event the world leaves
// to others.
std::optional<WorldKeyEvent> WorldMapTestScreen::worldKeyOf(const QKeyEvent& event) {
  WorldKey key = WorldKey::other;
  switch (event.key()) {
    case Qt::Key_Up:
      key = WorldKey::arrowUp;
      break;
    case Qt::Key_Down:
      key = WorldKey::arrowDown;
      break;
    case Qt::Key_Left:
      key = WorldKey::arrowLeft;
      break;
    case Qt::Key_Right:
      key = WorldKey::arrowRight;
      break;
    case Qt::Key_W:
      key = WorldKey::w;
      break;
    case Qt::Key_A:
      key = WorldKey::a;
      break;
    case Qt::Key_S:
      key = WorldKey::s;
      break;
    case Qt::Key_D:
      key = WorldKey::d;
      break;
    case Qt::Key_Space:
      key = WorldKey::space;
      break;
    case Qt::Key_I:
      key = WorldKey::i;
      break;
    case Qt::Key_M:
      key = WorldKey::m;
      break;
    case Qt::Key_Escape:
      key = WorldKey::escape;
      break;
    case Qt::Key_BracketLeft:
      key = WorldKey::bracketLeft;
      break;
    case Qt::Key_BracketRight:
      key = WorldKey::bracketRight;
      break;
    default:
      // A key not listed gives none, so the filter lets it pass on to the widgets and
      // WorldKey::other does not leave this function.
      return std::nullopt;
  }
  const bool press = event.type() == QEvent::KeyPress;
  // A press with Ctrl, Alt or Meta is the app's shortcut, not a step; a release always lets go.
  if (press && (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return std::nullopt;
  // Qt may send a held key as pairs of release and press, both marked as repeats. Asking for the
  // mark first keeps such a release from counting as letting go: a held W is down, then repeats,
  // and up only at the end.
  if (event.isAutoRepeat()) return WorldKeyEvent{key, KeyPhase::repeat};
  return WorldKeyEvent{key, press ? KeyPhase::down : KeyPhase::up};
}

// Sees the events of the whole application before their receivers do. True swallows an event and
// false lets it go its way, so only a key that the state has used is kept from the other widgets.
bool WorldMapTestScreen::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      break;
    case QEvent::ApplicationDeactivate:
      // The keys let go while another application has the keyboard never reach the world.
      _state->heldKeys.clear();
      return false;
    case QEvent::WindowDeactivate:
      // The filter hears of every window of the application; only the loss of the world's own
      // window lets the keys go.
      if (watched == window()) _state->heldKeys.clear();
      return false;
    default:
      return false;
  }
  // A window hands its key on to its widgets, where the world takes it: each key is seen once.
  if (!watched->isWidgetType()) return false;
  if (!takesKeys()) {
    // The release of a key held now would go to the page above and be missed here, and the walk
    // would go on by itself on the return.
    _state->heldKeys.clear();
    return false;
  }
  // The switch above lets only key presses and releases through, which is what makes this cast
  // valid.
  const std::optional<WorldKeyEvent> key = worldKeyOf(static_cast<const QKeyEvent&>(*event));
  return key && _state->handleKey(*key);
}

}  // namespace zv::world
