/*
 * Builds the avatar builder's pictures, each over a private set of preferences and its own avatar
 * service. A scene is described by an optional saved loadout and an optional action; the page
 * stores the loadout, loads the service, builds the screen, and runs the action once the layout is
 * done. The actions work through the screen's controller or click its real buttons, so dialogs and
 * messages arise from the screen itself. Time isn't advanced here: only microtasks and posted
 * events are run.
 */
#include "avatar_builder_sheets.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "builders/avatar_builder_controller.h"
#include "core/async/wait.h"
#include "core/platform/preferences.h"
#include "navigation/screen_context.h"
#include "screens/avatar_builder/avatar_builder_screen.h"
#include "services/avatar_service.h"
#include "widgets/dialogs/modal_dialog.h"
#include "widgets/snack_bar.h"

namespace zv::screenshots {

namespace {

// The shipped catalogue in an avatar service of the picture's own, over preferences of its own
// holding `saved` when given; what it replaced comes back when it goes.
class AvatarSheetsStorage {
 public:
  // The members, the service included, are constructed before this body runs, so the preferences
  // are swapped in after the service exists but before initialize(). The loadout is written in
  // between, to be in place when loading starts; without one the key stays unset.
  explicit AvatarSheetsStorage(const std::optional<AvatarLoadout>& saved) {
    Preferences::setInstance(_preferences);
    if (saved) _preferences->setString(AvatarService::kLoadoutKey, saved->toJsonString());
    runToCompletion(_loading, _service.initialize());
  }
  AvatarSheetsStorage(const AvatarSheetsStorage&) = delete;  // installs and restores process-wide services
  AvatarSheetsStorage& operator=(const AvatarSheetsStorage&) = delete;
  ~AvatarSheetsStorage() { Preferences::setInstance(nullptr); }

  AvatarService& service() { return _service; }

 private:
  std::shared_ptr<MemoryPreferences> _preferences = std::make_shared<MemoryPreferences>();
  // A clock of its own for loading, so that running initialize() to completion leaves the scene's
  // scheduler untouched.
  VirtualScheduler _loading;
  AvatarService _service;
};

// Both parts may be left out: no loadout means nothing is written to the preferences, and an empty
// action leaves the screen as it was built.
struct AvatarSheetsSetup {
  std::optional<AvatarLoadout> saved{};
  std::function<void(AvatarBuilderScreen&)> act{};
};

class AvatarSheetsScene final : public SheetPage, public SceneActor {
 public:
  // Members are initialised in the order of their declaration, so _storage reads setup.saved
  // before _setup moves the whole setup away. Declaring _setup ahead of _storage would hand the
  // storage a moved-from loadout.
  AvatarSheetsScene(SceneContext& scene, const QString& title, const QString& subtitle, AvatarSheetsSetup setup)
      : SheetPage(title, subtitle, scene.size),
        _storage(setup.saved),
        _context{scene.scheduler, scene.frames, scene.settings, shippedTexts(), fixedRandom(41)},
        _setup(std::move(setup)) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    _screen = new AvatarBuilderScreen(_context, &_storage.service(), [](std::string) {});
    row->addWidget(_screen, 1);
    body()->addLayout(row, 1);
  }

  // The first round of microtasks and posted events lets the screen finish its pending work before
  // the action touches it; the second delivers what the action queued. Dialogs and snack bars are
  // looked up from window() rather than from this page, so ones attached higher in the widget tree
  // are marked too, and only after the second round, when they can exist.
  void onLaidOut(SceneContext& scene) override {
    scene.scheduler.runMicrotasks();
    QCoreApplication::sendPostedEvents();
    if (_setup.act) _setup.act(*_screen);
    scene.scheduler.runMicrotasks();
    QCoreApplication::sendPostedEvents();
    for (auto* dialog : window()->findChildren<ModalDialog*>()) markAsOverlay(dialog);
    for (auto* bar : window()->findChildren<SnackBar*>()) markAsOverlay(bar);
  }

 private:
  AvatarSheetsStorage _storage;
  ScreenContext _context;
  AvatarSheetsSetup _setup;
  AvatarBuilderScreen* _screen = nullptr;
};

// The factory holds its texts and setup by value and copies the setup into each page, so it can be
// called again and doesn't depend on the caller's variables.
Scene avatarScene(std::string name, QString title, QString subtitle, AvatarSheetsSetup setup = {}) {
  return Scene{std::move(name),
               [title = std::move(title), subtitle = std::move(subtitle),
                setup = std::move(setup)](SceneContext& scene) -> std::unique_ptr<QWidget> {
                 return std::make_unique<AvatarSheetsScene>(scene, title, subtitle, setup);
               },
               300};
}

// A traveller in braid, tunic, trousers and boots before the meadow, saved as a portrait.
AvatarLoadout avatarSheetsTraveller() {
  AvatarLoadout loadout;
  // Set before the chain starts, since the returned loadout is built up from this one. The chain
  // fills seven slots and leaves gloves, face and foreground free for the adorned variant below.
  loadout.bodyType = AvatarBodyType::female;
  return loadout.withEquipped(AvatarSlot::background, "background_twilight_meadow")
      .withEquipped(AvatarSlot::hair, "hair_long_braid")
      .withEquipped(AvatarSlot::top, "top_travellers_tunic")
      .withEquipped(AvatarSlot::bottom, "bottom_trail_trousers")
      .withEquipped(AvatarSlot::shoes, "shoes_trail_boots")
      .withEquipped(AvatarSlot::eyes, "eyes_bright")
      .withEquipped(AvatarSlot::mouth, "mouth_smile");
}

void avatarSheetsSearch(AvatarBuilderScreen& screen, const QString& text) {
  // Focus is only for the picture and is skipped if the field isn't found; the query goes straight
  // to the controller, without simulated typing.
  if (auto* field = screen.findChild<QLineEdit*>(QStringLiteral("avatarSearch"))) field->setFocus();
  screen.controller().setSearchQuery(text.toStdString());
}

// An edit not yet saved: the silver bob instead of the braid.
void avatarSheetsEdit(AvatarBuilderScreen& screen) {
  // Looks only through the items the current slot and search let through. If the bob isn't among
  // them, nothing is equipped and no error is raised, so callers make this edit before they change
  // the slot or the search.
  AvatarBuilderController& controller = screen.controller();
  for (const AvatarItem& item : controller.filteredItems())
    if (item.id == "hair_silver_bob") controller.equipItem(item);
}

}  // namespace

std::vector<Scene> avatarBuilderScenes() {
  std::vector<Scene> scenes;
  scenes.push_back(avatarScene("avatar_builder_new", QStringLiteral("Avatar builder: a new player"),
                               QStringLiteral("Nothing saved: male, nothing worn, Portrait chosen, the Hair slot; "
                                              "Save and Clear All disabled, no Revert Changes.")));
  scenes.push_back(avatarScene(
      "avatar_builder_dressed_search", QStringLiteral("Avatar builder: dressed, searching"),
      QStringLiteral("The saved traveller with the silver bob tried on: the sidebar names each item, \"s\" keeps the "
                     "hairs whose name, id or tag holds it, the worn card in teal, Save and Revert Changes shown."),
      {avatarSheetsTraveller(), [](AvatarBuilderScreen& screen) {
         avatarSheetsEdit(screen);
         avatarSheetsSearch(screen, QStringLiteral("s"));
       }}));
  // The traveller wearing something in each of the slots below, that slot chosen in the sidebar.
  const AvatarLoadout adorned = avatarSheetsTraveller()
                                    .withEquipped(AvatarSlot::gloves, "gloves_falconer_gauntlets")
                                    .withEquipped(AvatarSlot::face, "face_sun_freckles")
                                    .withEquipped(AvatarSlot::foreground, "foreground_falling_petals");
  struct SlotScene {
    const char* name;
    AvatarSlot slot;
    const char* title;
    const char* subtitle;
  };
  for (const SlotScene& shown : {
           SlotScene{"avatar_builder_gloves", AvatarSlot::gloves, "Avatar builder: Gloves",
                     "Gloves chosen: Falconer's Gauntlets worn (teal) beside Moonsilk Gloves, on both hands."},
           SlotScene{"avatar_builder_face", AvatarSlot::face, "Avatar builder: Face",
                     "Face chosen: Sun Freckles worn under the eyes, Tide Warpaint and Moon Sigil offered."},
           SlotScene{"avatar_builder_foreground", AvatarSlot::foreground, "Avatar builder: Foreground",
                     "Foreground chosen: Falling Petals over the whole doll, Firefly Glow and First Snow offered."},
       }) {
    // Copied out so that the action captures a value: it runs in onLaidOut, long after this loop
    // and its temporary list are gone, when a reference to the entry would dangle.
    const AvatarSlot slot = shown.slot;
    scenes.push_back(
        avatarScene(shown.name, QString::fromUtf8(shown.title), QString::fromUtf8(shown.subtitle),
                    {adorned, [slot](AvatarBuilderScreen& screen) { screen.controller().selectSlot(slot); }}));
  }
  scenes.push_back(avatarScene("avatar_builder_no_match", QStringLiteral("Avatar builder: a search that finds nothing"),
                               QStringLiteral("\"dragon\" among the tops: \"No matching items\"."),
                               {avatarSheetsTraveller(), [](AvatarBuilderScreen& screen) {
                                  screen.controller().selectSlot(AvatarSlot::top);
                                  avatarSheetsSearch(screen, QStringLiteral("dragon"));
                                }}));
  // The edit comes first because QAbstractButton::click() does nothing on a disabled button, and
  // Save is grey when there is nothing to save.
  scenes.push_back(avatarScene("avatar_builder_saved", QStringLiteral("Avatar builder: saved"),
                               QStringLiteral("After Save: \"Avatar saved!\" at the bottom, Save grey again."),
                               {avatarSheetsTraveller(), [](AvatarBuilderScreen& screen) {
                                  avatarSheetsEdit(screen);
                                  screen.topBar()->saveButton()->click();
                                }}));
  scenes.push_back(avatarScene("avatar_builder_unsaved_question",
                               QStringLiteral("Avatar builder: leaving with unsaved changes"),
                               QStringLiteral("\"Unsaved Changes\": Discard in red, Cancel, Save & Leave in teal."),
                               {avatarSheetsTraveller(), [](AvatarBuilderScreen& screen) {
                                  avatarSheetsEdit(screen);
                                  screen.topBar()->backButton()->click();
                                }}));
  // Needs a dressed avatar: with nothing worn Clear All is disabled, and the click would open no
  // question.
  scenes.push_back(avatarScene(
      "avatar_builder_clear_question", QStringLiteral("Avatar builder: Clear All"),
      QStringLiteral("\"Clear Avatar\": Cancel and Clear All in red."),
      {avatarSheetsTraveller(), [](AvatarBuilderScreen& screen) { screen.topBar()->clearButton()->click(); }}));
  return scenes;
}

}  // namespace zv::screenshots
