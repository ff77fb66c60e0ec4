/*
 * Builds pictures of the login screen and the online hub by placing the real screens on a sheet
 * page over an in-memory world of storage, network and account service. A setup record describes
 * each picture: which screen it shows, what to put into the world beforehand, what to do on the
 * screen and whether the service answers. The preparation runs before the screen is constructed,
 * because the screen may read the stored login and decks as it starts. Once laid out, the scene
 * lets the start-up finish, performs the action and lets that finish too.
 */
#include "online_hub_sheets.h"

#include "sheets_storage.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/async/wait.h"
#include "core/platform/environment.h"
#include "core/platform/memory_http_client.h"
#include "core/platform/memory_udp.h"
#include "core/platform/memory_web_socket.h"
#include "core/platform/network_interfaces.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_storage.h"
#include "data/database_helper.h"
#include "navigation/screen_context.h"
#include "online/network_sources.h"
#include "online/online_hub_rules.h"
#include "screens/online/login_screen.h"
#include "screens/online/online_mode_screen.h"
#include "services/auth_service.h"
#include "services/card_loader_service.h"
#include "services/qt/qt_text.h"
#include "widgets/dialogs/modal_dialog.h"
#include "widgets/snack_bar.h"

namespace zv::screenshots {

namespace {

// The scripted addresses and the account service are both built from this base, so a scripted
// answer is found only while the two agree.
constexpr std::string_view kHubSheetsBase = "http://accounts.review:5000";
constexpr std::string_view kHubSheetsProfile =
    R"({"userId":"u-1","username":"Aurelia","currentElo":1264,"rankTier":"Silver","totalMatchesPlayed":3,"totalWins":2,"totalLosses":1})";
constexpr std::string_view kHubSheetsActive =
    R"({"hasActiveGame":true,"gameId":"g","matchId":"m","gameServerUrl":"ws://127.0.0.1:5001/game","roomId":"room-7","playerNumber":1,"gameToken":"gt"})";

// Scene time given to the start-up and again to the action, 600 ms in all.
constexpr std::int64_t kHubSheetsStartMs = 300;

// Delivers posted events without running an event loop. Deferred deletions are asked for by type,
// since a plain call can leave objects passed to deleteLater waiting. Handling one event may post
// another, such as a new layout request, hence several rounds.
void settleHubSheets() {
  for (int round = 0; round < 4; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// What a picture of the online screens stands on: a database of its own with the shipped
// catalogue and a few saved decks, and an account service over scripted answers.
class HubSheetsWorld : SheetsStorage {
 public:
  // The storage base is constructed before the members, so its preferences are ready when the
  // account service takes them. The network record holds the members declared above it, which is
  // why it is declared last; moving it or the account service up would hand out members not yet
  // constructed.
  explicit HubSheetsWorld(Scheduler& scheduler)
      : http(scheduler),
        udp(scheduler),
        sockets(scheduler),
        accounts(http, secrets, std::string(kHubSheetsBase), _preferences.get()),
        network{.http = http,
                .secureStorage = secrets,
                .webSockets = sockets,
                .webSocketServers = sockets,
                .udp = udp,
                .interfaces = interfaces,
                .accounts = accounts} {
    run(CardLoaderService(DatabaseHelper::instance()).loadAllCards(true));
  }

  // Runs a database task on the world's own scheduler and not on the scene's, so filling the
  // database does not move the clock that the picture depends on.
  template <typename T>
  T run(Task<T> task) {
    return runToCompletion(_storage, std::move(task));
  }

  // Fills a deck with three copies of each ordinary unit, leaving out heroes and castles, until 60
  // cards are placed: 20 units give 20 x 3 = 60. A smaller catalogue gives a smaller deck. An
  // absent relic or castle is saved as absent, which the hub can then show as missing.
  void saveDeck(const std::string& name, std::optional<std::string> relic, std::optional<std::string> castle) {
    DeckSaveRequest request;
    request.deckName = name;
    request.kingCardId = "hero_king_hearts";
    request.castleCardId = std::move(castle);
    request.relicCardIds = std::move(relic);
    int placed = 0;
    for (const CardRef& card : run(CardLoaderService(DatabaseHelper::instance()).getAllCards())) {
      if (placed >= 60) break;
      if (!card->isUnit() || (card->stats && (card->stats->isHeroUnit || card->stats->isCastle))) continue;
      request.cardCounts[card->id] = 3;
      placed += 3;
    }
    run(DatabaseHelper::instance().saveDeck(std::move(request)));
  }
  // Stores a login as if from an earlier session and scripts the profile that goes with it. It has
  // to be called from the preparation, before the screen exists. The running match is answered
  // once only, and without activeGame nothing is scripted for that request.
  void signedIn(bool activeGame) {
    (void)secrets.write(std::string(AuthService::kTokenKey), "tok");
    (void)secrets.write(std::string(AuthService::kUserIdKey), "u-1");
    _preferences->setString(AuthService::kUsernameKey, "Aurelia");
    http.replyAlways(HttpMethod::get, std::string(kHubSheetsBase) + "/api/auth/profile",
                     {200, std::string(kHubSheetsProfile)});
    if (activeGame)
      http.reply(HttpMethod::get, std::string(kHubSheetsBase) + "/api/matches/active",
                 {200, std::string(kHubSheetsActive)});
  }

  MemoryHttpClient http;
  MemorySecureStorage secrets;
  MemoryUdpNetwork udp;
  MemoryNetworkInterfaces interfaces;
  MemoryWebSocketNetwork sockets;

 private:
  // Drives the database tasks passed to run, apart from the scheduler that the network members
  // use.
  VirtualScheduler _storage;

 public:
  AuthService accounts;
  NetworkSources network;
};

// Describes one picture. Fields left out keep their defaults, so {true} alone means the login
// screen with no preparation, no action and a service that answers.
struct HubSheetsSetup {
  bool login = false;
  std::function<void(HubSheetsWorld&)> prepare{};
  std::function<void(QWidget&)> act{};
  // Off: nothing answers at the account service's address.
  bool serviceUp = true;
};

// Owns the world and the context that its screen works on. The context holds a pointer to the
// world's network record, so the world is declared first.
class HubSheetsScene final : public SheetPage, public SceneActor {
 public:
  HubSheetsScene(SceneContext& scene, const QString& title, const QString& subtitle, HubSheetsSetup setup)
      : SheetPage(title, subtitle, scene.size),
        _world(scene.scheduler),
        _context{scene.scheduler, scene.frames, scene.settings, shippedTexts(), fixedRandom(29), &_world.network},
        _setup(std::move(setup)) {
    // Even a 404 is an answer, and that is what sets a running service apart here; with serviceUp
    // off this address gets no reply at all.
    if (_setup.serviceUp)
      _world.http.replyAlways(HttpMethod::get, std::string(kHubSheetsBase) + "/api/health", {404, ""});
    if (_setup.prepare) _setup.prepare(_world);
    if (_setup.login)
      _screen = new LoginScreen(_context, _world.accounts);
    else
      _screen = new OnlineModeScreen(_context, _world.network);
    body()->addWidget(_screen, 1);
  }

  // The start-up's answers come in first, then the scene acts; the layouts of both are done before
  // the picture is taken.
  void onLaidOut(SceneContext& scene) override {
    scene.scheduler.advanceBy(kHubSheetsStartMs);
    settleHubSheets();
    // The action comes only after the first stretch of time, so it works on a screen whose
    // start-up answers have arrived.
    if (_setup.act) _setup.act(*_screen);
    scene.scheduler.advanceBy(kHubSheetsStartMs);
    settleHubSheets();
    // Dialogs and snack bars are looked up from the window, since they may be parented outside
    // this page. They cover other widgets on purpose, so they are marked as overlays.
    for (auto* dialog : window()->findChildren<ModalDialog*>()) markAsOverlay(dialog);
    for (auto* bar : window()->findChildren<SnackBar*>()) markAsOverlay(bar);
  }

 private:
  HubSheetsWorld _world;
  ScreenContext _context;
  HubSheetsSetup _setup;
  QWidget* _screen = nullptr;
};

// The lambda keeps its own texts and setup and copies the setup for each build, so the same scene
// can be built more than once.
Scene hubScene(std::string name, QString title, QString subtitle, HubSheetsSetup setup) {
  return Scene{std::move(name),
               [title = std::move(title), subtitle = std::move(subtitle),
                setup = std::move(setup)](SceneContext& scene) -> std::unique_ptr<QWidget> {
                 return std::make_unique<HubSheetsScene>(scene, title, subtitle, setup);
               },
               0};
}

// The order of saving matters to a list that shows the newest first, where the deck saved last
// belongs at the top. The first deck has neither relic nor castle, so the list has something
// missing to show.
void hubSheetsDecks(HubSheetsWorld& world) {
  world.saveDeck("Relicless Experiment", std::nullopt, std::nullopt);
  world.saveDeck("Ember Vanguard of the Long Road", "relic_merchants_ledger", "castle_queen_clubs");
  world.saveDeck("Tidecaller Control", "relic_zephyn_wellspring", "castle_queen_clubs");
}

// The cast is unchecked and valid only in scenes whose setup has login set, because only then does
// the page build a LoginScreen. The casts to OnlineModeScreen below need it unset.
LoginScreen& asLogin(QWidget& widget) { return static_cast<LoginScreen&>(widget); }

}  // namespace

std::vector<Scene> onlineHubScenes() {
  std::vector<Scene> scenes;
  scenes.push_back(hubScene("online_login", QStringLiteral("Login"),
                            QStringLiteral("Login mode: the user name and password, the eye, the main button and "
                                           "the way to register."),
                            {true}));
  scenes.push_back(hubScene("online_login_register", QStringLiteral("Create Account"),
                            QStringLiteral("Register mode after a press with bad fields: each field's first failing "
                                           "rule under it, outlined in red."),
                            {true, {}, [](QWidget& screen) {
                               // The form is switched to register mode before it is filled and
                               // submitted. The values are bad in different ways: two letters
                               // between blanks, an address without an @ sign, seven characters as
                               // the password and a confirmation that differs from it.
                               LoginScreen& login = asLogin(screen);
                               login.toggleMode();
                               login.usernameField()->setText("  ab  ");
                               login.emailField()->setText("aurelia.example.org");
                               login.passwordField()->setText("1234567");
                               login.confirmField()->setText("7654321");
                               login.submit();
                             }}));
  scenes.push_back(hubScene("online_login_error", QStringLiteral("Login: the service is not reachable"),
                            QStringLiteral("The red box with the failure's text, the fields kept."),
                            {true, {}, [](QWidget& screen) {
                               // This scene has no preparation, so no answer is scripted for the
                               // login request and submit runs into the failure that the picture
                               // shows.
                               LoginScreen& login = asLogin(screen);
                               login.usernameField()->setText("Aurelia");
                               login.passwordField()->setText("correct horse");
                               login.submit();
                             }}));
  scenes.push_back(hubScene("online_hub_signed_out", QStringLiteral("Online Play: signed out"),
                            QStringLiteral("The invitation to log in or register."), {false, hubSheetsDecks}));
  scenes.push_back(hubScene("online_hub_signed_in", QStringLiteral("Online Play: signed in"),
                            QStringLiteral("The rejoin banner, the profile with rating, rank and 2 of 3 won, the "
                                           "saved decks newest first with what is missing in red, one chosen."),
                            {false,
                             [](HubSheetsWorld& world) {
                               hubSheetsDecks(world);
                               world.signedIn(true);
                             },
                             [](QWidget& screen) { static_cast<OnlineModeScreen&>(screen).selectDeck(0); }}));
  scenes.push_back(hubScene("online_hub_offline", QStringLiteral("Online Play: the server is down"),
                            QStringLiteral("Nothing answers at the service's address: the hub says it is offline, "
                                           "where it looked, and offers Retry; the stored login is kept."),
                            {false,
                             [](HubSheetsWorld& world) {
                               // Only a token is stored, without a user id or name, and the
                               // service is switched off in the last field.
                               hubSheetsDecks(world);
                               (void)world.secrets.write(std::string(AuthService::kTokenKey), "tok");
                             },
                             {},
                             false}));
  scenes.push_back(hubScene("online_hub_login_not_remembered", QStringLiteral("Online Play: login not remembered"),
                            QStringLiteral("After a login this machine's keyring could not keep: signed in for the "
                                           "session, and the notice saying so."),
                            {false,
                             [](HubSheetsWorld& world) {
                               hubSheetsDecks(world);
                               world.signedIn(false);
                             },
                             [](QWidget& screen) {
                               // The notice is raised by the scene itself and not by a storage
                               // that fails, so the picture shows its look and not the path that
                               // leads to it.
                               auto& hub = static_cast<OnlineModeScreen&>(screen);
                               hub.notices()->showMessage(toQString(online_hub_texts::kLoginNotRemembered));
                             }}));
  scenes.push_back(hubScene("online_hub_lobby_name", QStringLiteral("Online Play: Host Game"),
                            QStringLiteral("The lobby name prompt over the hub, the player's name with \"'s Game\" "
                                           "and the counter."),
                            {false,
                             [](HubSheetsWorld& world) {
                               hubSheetsDecks(world);
                               world.signedIn(false);
                             },
                             [](QWidget& screen) {
                               // The prompt opens during the action, so it has the second stretch
                               // of scene time to appear and is then marked as an overlay.
                               auto& hub = static_cast<OnlineModeScreen&>(screen);
                               hub.selectDeck(0);
                               hub.hostGame();
                             }}));
  return scenes;
}

}  // namespace zv::screenshots
