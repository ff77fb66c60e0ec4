/*
 * Drives the online hub through its states on virtual time: guest, logged in, offline, uploading a
 * deck, rejoining a match and automated queueing. The fixture joins an in-memory HTTP client, an
 * in-memory socket network and a stage with routes on one scheduler, so nothing happens until a
 * test advances it. A test first saves decks, stores a login and scripts answers, then opens the
 * hub, taps buttons and advances time, and last checks the hub, the current route, the arguments
 * handed to the next screen and the requests sent. That order matters, because the hub loads its
 * login, profile, decks and active match as it opens.
 */
#include "screens/online/online_mode_screen.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/app_mode_config.h"
#include "config/auto_test_config.h"
#include "config/build_settings.h"
#include "core/log/log_capture.h"
#include "core/platform/memory_http_client.h"
#include "data/database_helper.h"
#include "screens/online/online_screen_parts.h"
#include "services/account_service_address.h"
#include "support/deck_panel_fixture.h"
#include "support/online_hub_stage.h"
#include "widgets/dialogs/text_prompt_dialog.h"
#include "widgets/host_panel_button.h"
#include "widgets/snack_bar.h"

namespace zv {
namespace {

// Base address that url() puts before every path. The expected offline and upload notices spell it
// out as literals, so a change here must be made there too.
constexpr std::string_view kHubTestBase = "http://accounts.test:5000";
// Time that carries a page through its opening or closing slide. The test that leaves during an
// upload picks its 200 ms and 1000 ms answers to fall on either side of it.
constexpr std::int64_t kHubTransitionMs = 400;
// Two wins in three matches make the record line "2W / 1L (67%)", since 2/3 rounds to 67. A change
// to these counts changes that expected text.
constexpr std::string_view kHubProfile =
    R"({"userId":"u-1","username":"ann","currentElo":1180,"rankTier":"Silver","totalMatchesPlayed":3,"totalWins":2,"totalLosses":1})";
// A running match with everything a rejoin needs, the gameToken included. Its game server address
// has no listener on the in-memory network, so a rejoin with this answer fails to connect.
constexpr std::string_view kHubActive =
    R"({"hasActiveGame":true,"gameId":"g","matchId":"m","gameServerUrl":"ws://127.0.0.1:1/game","roomId":"room-7","playerNumber":2,"gameToken":"gt-1"})";

// Holds one card for each part of a deck that savedDeck() fills: king, castle, relic and filler.
// The ids must match the ones used there, and the filler's limit of 200 leaves room for its 60
// copies.
std::vector<Json> hubCatalogue() {
  return {
      test::deckPanelCard("filler", "Filler", "unit", {{"deck_limit", 200}, {"stats", test::deckPanelStats()}}),
      test::deckPanelCard(
          "hero", "Hero of Dawn", "unit",
          {{"stats", test::deckPanelStats({{"isHeroUnit", true}, {"suit", "hearts"}, {"heroRank", "king"}})}}),
      test::deckPanelCard("keep", "Stone Keep", "unit", {{"stats", test::deckPanelStats({{"is_castle", true}})}}),
      test::deckPanelCard("orb", "Orb of Ages", "relic"),
  };
}

// The hub on its route over a scripted account service and a private database of saved decks.
class OnlineModeScreenTest : public test::DeckPanelFixture {
 protected:
  // Clears automated-login settings before the hub can open, so a test that does not call
  // autoTest() starts without them. The catalogue goes in before any deck that names its cards is
  // saved.
  void SetUp() override {
    AutoTestConfig::reset();
    catalogue(hubCatalogue());
  }
  // Lets the navigator go and settles pending events first, while the clients and the scheduler
  // the stage was built on still exist. The static settings are reset afterwards, so none of them
  // reaches the next test.
  void TearDown() override {
    stage.navigator.reset();
    test::settleHubEvents();
    AutoTestConfig::reset();
    AppModeConfig::reset();
    BuildSettings::setInstance(nullptr);
    AccountServiceAddress::reset();
  }
  // A debug build's automated login as `username`, queueing by itself.
  void autoTest(const std::string& username) {
    // Order matters here: the debug build settings are installed before AppModeConfig initializes,
    // and the three variables are set before AutoTestConfig does, so each initializer finds its
    // input in place. TearDown() undoes the static part.
    BuildSettings build;
    build.appMode = "debug";
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(build));
    AppModeConfig::initialize();
    sandbox.environment().setVariable("AUTO_TEST_USERNAME", username);
    sandbox.environment().setVariable("AUTO_TEST_PASSWORD", "bot-password");
    sandbox.environment().setVariable("AUTO_TEST_QUEUE", "true");
    AutoTestConfig::initialize();
  }

  // Saves a deck that differs from the others only in its name and relic. Passing nullopt gives a
  // deck that can be listed but not played.
  void savedDeck(const std::string& name, std::optional<std::string> relic) {
    DeckSaveRequest request;
    request.deckName = name;
    request.kingCardId = "hero";
    request.castleCardId = "keep";
    request.relicCardIds = std::move(relic);
    request.cardCounts["filler"] = 60;
    sandbox.run(door().saveDeck(std::move(request)));
    // Moves the clock 1.5 ms on, so two decks saved in a row get different times even when counted
    // in whole milliseconds. Without it the newest-first order that several tests rely on would be
    // a tie.
    sandbox.clock().advanceMicros(1500);
  }
  // Leaves the traces of an earlier login: token and user id in the secret store, the name in the
  // preferences, and a profile answer that serves any number of refreshes. It must run before
  // openHub() to have an effect on the start.
  void storedLogin() {
    (void)stage.secrets.write(std::string(AuthService::kTokenKey), "tok-1");
    (void)stage.secrets.write(std::string(AuthService::kUserIdKey), "u-1");
    stage.preferences.setString(AuthService::kUsernameKey, "ann");
    http.replyAlways(HttpMethod::get, url("/api/auth/profile"), {200, std::string(kHubProfile)});
  }
  // Opens the hub and waits until its slide and its first requests are over, so callers see a
  // settled screen. Each call opens it again, which some tests use to check what a later visit
  // shows.
  OnlineModeScreen& openHub() {
    // Any answer tells the hub that the service is up.
    if (serverUp) http.replyAlways(HttpMethod::get, url("/api/health"), {404, ""});
    OnlineModeScreen& hub = stage.open();
    scheduler.advanceBy(kHubTransitionMs);
    test::settleHubEvents();
    return hub;
  }
  // Clicks the centre of the button and runs the microtasks, which covers work that needs no time
  // to pass. Answers scripted with a delay, and page slides, still need advanceBy() afterwards.
  void tapButton(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    scheduler.runMicrotasks();
  }
  // Finds the prompt still waiting for an answer, or returns null. Answered dialogs are skipped
  // because they can still hang under the window after closing, and a test that opens a second
  // prompt would otherwise get the first.
  TextPromptDialog* prompt() const {
    for (TextPromptDialog* dialog : stage.navigator->window()->findChildren<TextPromptDialog*>())
      if (!dialog->isAnswered()) return dialog;
    return nullptr;
  }
  static std::string url(std::string_view path) { return std::string(kHubTestBase) + std::string(path); }
  // Takes a bare path and adds the base itself, unlike http.requestsTo(), which needs the full
  // address.
  std::vector<HttpRequest> sent(HttpMethod method, std::string_view path) const {
    return http.requestsTo(method, url(path));
  }

  // Read only by openHub(). Setting it later does not bring the service up, so a test that
  // recovers midway must script the health answer itself.
  bool serverUp = true;
  MemoryHttpClient http{scheduler};
  MemoryWebSocketNetwork sockets{scheduler};
  // Declared after the clients because members are built in order and the stage takes them in its
  // constructor. Destruction runs in reverse, so the stage also goes before them.
  test::OnlineHubStage stage{scheduler, frames, settings, http, sockets, std::string(kHubTestBase)};
  log::ScopedCapture logs;
};

// Nothing is written to the secret store, so the hub starts as a guest. The missing request
// matters as much as the texts: an active match is only asked for on behalf of an account.
TEST_F(OnlineModeScreenTest, WithoutAStoredLoginItInvitesToLogInAndAsksForNoActiveGame) {
  OnlineModeScreen& hub = openHub();
  EXPECT_FALSE(hub.isLoading());
  EXPECT_FALSE(hub.isAuthenticatedView());
  EXPECT_EQ(hub.titleText(), "Online Play");
  EXPECT_TRUE(hub.logoutButton()->isHidden());
  const QStringList texts = hub.visibleTexts();
  EXPECT_TRUE(texts.contains("Online Multiplayer"));
  EXPECT_TRUE(texts.contains("Login or create an account to play\nranked matches against other players."));
  EXPECT_EQ(hub.loginButton()->label(), "Login / Register");
  EXPECT_TRUE(sent(HttpMethod::get, "/api/matches/active").empty());
}

// The service does not answer: the hub says so in words and offers a retry, never a raw error.
TEST_F(OnlineModeScreenTest, WithTheServerDownItShowsItIsOfflineAndRetriesOnRequest) {
  // With this flag off openHub() scripts no health answer, which leaves the hub's check without a
  // service.
  serverUp = false;
  OnlineModeScreen& hub = openHub();
  EXPECT_TRUE(hub.isOffline());
  EXPECT_FALSE(hub.isAuthenticatedView() && !hub.isOffline());
  const QStringList texts = hub.visibleTexts();
  EXPECT_TRUE(texts.contains("Offline"));
  EXPECT_TRUE(
      texts.contains("Cannot reach the game server at http://accounts.test:5000.\n"
                     "Check that the server is running, or set its address in Settings (Online)."))
      << texts.join(" | ").toStdString();
  EXPECT_FALSE(texts.join(" ").contains("Exception"));
  EXPECT_FALSE(texts.contains("Online Multiplayer"));
  EXPECT_EQ(hub.retryButton()->label(), "Retry");

  serverUp = true;
  // The same hub must recover in place: the health check now gets an answer, and a 404 is enough.
  // The retry then leads to the guest view, as no login is stored.
  http.replyAlways(HttpMethod::get, url("/api/health"), {404, ""});
  tapButton(hub.retryButton());
  scheduler.advanceBy(10);
  test::settleHubEvents();
  EXPECT_FALSE(hub.isOffline());
  EXPECT_FALSE(hub.isLoading());
  EXPECT_TRUE(hub.visibleTexts().contains("Online Multiplayer"));
}

TEST_F(OnlineModeScreenTest, AStoredLoginIsKeptWhileTheServerIsDownAndAFailedUploadReadsInWords) {
  savedDeck("Storm", "orb");
  (void)stage.secrets.write(std::string(AuthService::kTokenKey), "tok-1");
  stage.preferences.setString(AuthService::kUsernameKey, "ann");
  serverUp = false;
  OnlineModeScreen& hub = openHub();
  EXPECT_TRUE(hub.isOffline());
  EXPECT_EQ(stage.accounts.token(), "tok-1") << "an unreachable service logs no one out";
  EXPECT_FALSE(hub.logoutButton()->isHidden());

  // Up again for the retry, down again for the upload.
  http.replyAlways(HttpMethod::get, url("/api/health"), {404, ""});
  // reply() queues a single answer, while replyAlways() keeps answering. One is enough here, for
  // the profile refresh that follows the retry.
  http.reply(HttpMethod::get, url("/api/auth/profile"), {200, std::string(kHubProfile)});
  tapButton(hub.retryButton());
  scheduler.advanceBy(10);
  test::settleHubEvents();
  ASSERT_FALSE(hub.isOffline());
  ASSERT_TRUE(hub.isAuthenticatedView());
  // An upload begins by fetching the decks the service holds, so failing this GET breaks it at its
  // first step. The hub must then show the notice, fall back to offline and end its syncing state.
  http.replyWithFailure(HttpMethod::get, url("/api/decks"), "Connection refused");
  hub.selectDeck(0);
  tapButton(hub.findMatchButton());
  scheduler.advanceBy(10);
  EXPECT_EQ(hub.notices()->text(), "Failed to sync deck: Cannot reach the game server at http://accounts.test:5000");
  EXPECT_TRUE(hub.isOffline());
  EXPECT_FALSE(hub.isSyncing());
}

TEST_F(OnlineModeScreenTest, AnAddressStartUpRefusedIsShownOnceAsANotice) {
  AccountServiceAddress::setCommandLine("ws://127.0.0.1:5001");
  (void)AccountServiceAddress::chooseAtStartUp();
  OnlineModeScreen& hub = openHub();
  EXPECT_TRUE(hub.notices()->isShowing());
  EXPECT_TRUE(hub.notices()->text().startsWith(
      "Refused the account service address \"ws://127.0.0.1:5001\" from --account-service: The address must start "
      "with http:// or https://."))
      << hub.notices()->text().toStdString();
  hub.notices()->dismiss();
  // A second visit must stay quiet, which shows that the first one used the refusal up.
  OnlineModeScreen& again = openHub();
  EXPECT_FALSE(again.notices()->isShowing());
}

TEST_F(OnlineModeScreenTest, AStoredLoginShowsTheProfileTheDecksWithTheirCardsAndTheRejoinBanner) {
  savedDeck("Older", std::nullopt);
  savedDeck("Storm", "orb");
  storedLogin();
  http.reply(HttpMethod::get, url("/api/matches/active"), {200, std::string(kHubActive)});
  OnlineModeScreen& hub = openHub();
  ASSERT_TRUE(hub.isAuthenticatedView());
  EXPECT_FALSE(hub.logoutButton()->isHidden());
  EXPECT_EQ(hub.logoutButton()->toolTip(), "Logout");
  const QStringList texts = hub.visibleTexts();
  EXPECT_TRUE(texts.contains("You have an active game in progress!"));
  EXPECT_TRUE(texts.contains("Rejoin Game"));
  for (const char* text : {"ann", "ELO: 1180", "Rank: Silver", "2W / 1L (67%)"})
    EXPECT_TRUE(texts.contains(text)) << text;
  ASSERT_EQ(hub.decks().size(), 2u);
  // The title and the card summary of a row follow each other in the visible texts, so the index
  // plus one ties the summary to "Storm" and not just to some row.
  EXPECT_EQ(texts.indexOf("Storm") + 1, texts.indexOf("Hero of Dawn • Stone Keep • Orb of Ages • 60 cards"))
      << "newest first: " << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains("Hero of Dawn • Stone Keep • No Relic • 60 cards"));
  // Opening the hub selects no deck for an ordinary login, and the three actions stay disabled
  // until a row is tapped.
  EXPECT_FALSE(hub.selectedDeckIndex().has_value());
  for (HostPanelButton* button : {hub.findMatchButton(), hub.hostGameButton(), hub.browseLobbiesButton()})
    EXPECT_FALSE(button->isButtonEnabled()) << "no deck chosen yet";
  tapButton(hub.findChild<QWidget*>("hubDeckRow0"));
  EXPECT_EQ(hub.selectedDeckIndex(), 0u);
  EXPECT_TRUE(hub.findMatchButton()->isButtonEnabled());
}

TEST_F(OnlineModeScreenTest, OpenedAgainItShowsTheProfileTheServiceHoldsNowOrKeepsTheOneItHadOnAFailure) {
  (void)stage.secrets.write(std::string(AuthService::kTokenKey), "tok-1");
  (void)stage.secrets.write(std::string(AuthService::kUserIdKey), "u-1");
  stage.preferences.setString(AuthService::kUsernameKey, "ann");
  // Three answers are queued and each opening takes one: 1180, then 1164 with two wins in four
  // matches (50%), then a 500.
  http.reply(HttpMethod::get, url("/api/auth/profile"), {200, std::string(kHubProfile)});
  // A match left before its end: the game server decided it afterwards, as a loss.
  http.reply(
      HttpMethod::get, url("/api/auth/profile"),
      {200,
       R"({"userId":"u-1","username":"ann","currentElo":1164,"rankTier":"Silver","totalMatchesPlayed":4,"totalWins":2,"totalLosses":2})"});
  http.reply(HttpMethod::get, url("/api/auth/profile"), {500, "{}"});
  EXPECT_TRUE(openHub().visibleTexts().contains("ELO: 1180"));
  const QStringList again = openHub().visibleTexts();
  for (const char* text : {"ELO: 1164", "2W / 2L (50%)"}) EXPECT_TRUE(again.contains(text)) << text;
  // The third opening gets the 500 and must still show 1164 from the second, not 1180 from the
  // first and not an empty profile.
  EXPECT_TRUE(openHub().visibleTexts().contains("ELO: 1164")) << "a failed refresh keeps the profile it had";
  EXPECT_EQ(sent(HttpMethod::get, "/api/auth/profile").size(), 3u);
  EXPECT_TRUE(logs.contains("[OnlineMode] Error refreshing profile:"));
}

TEST_F(OnlineModeScreenTest, ADeckWithoutRelicBlocksAllThreeActions) {
  savedDeck("Bare", std::nullopt);
  storedLogin();
  OnlineModeScreen& hub = openHub();
  hub.selectDeck(0);
  for (HostPanelButton* button : {hub.findMatchButton(), hub.hostGameButton(), hub.browseLobbiesButton()}) {
    // Dismissing the notice before each tap makes sure the text checked comes from this button and
    // is not left over from the one before.
    hub.notices()->dismiss();
    tapButton(button);
    EXPECT_EQ(hub.notices()->text(), "Selected deck has no Relic — add one in the Deck Builder")
        << button->label().toStdString();
    EXPECT_TRUE(hub.notices()->isShowing());
  }
  EXPECT_EQ(prompt(), nullptr);
  EXPECT_FALSE(hub.isSyncing());
  EXPECT_TRUE(sent(HttpMethod::post, "/api/decks").empty());
  EXPECT_EQ(stage.currentRoute(), "/online-mode");
  // Taps run microtasks without moving the clock, so the notice's full time is still ahead after
  // the last tap. One millisecond short of it the notice shows, and the next millisecond takes it
  // away.
  scheduler.advanceBy(OnlineModeScreen::kFixedNoticeMs - 1);
  EXPECT_TRUE(hub.notices()->isShowing());
  scheduler.advanceBy(1);
  EXPECT_FALSE(hub.notices()->isShowing());
}

TEST_F(OnlineModeScreenTest, CancellingOrBlankingTheLobbyNameStartsNothing) {
  savedDeck("Storm", "orb");
  storedLogin();
  OnlineModeScreen& hub = openHub();
  hub.selectDeck(0);
  tapButton(hub.hostGameButton());
  TextPromptDialog* dialog = prompt();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleText(), "Lobby Name");
  EXPECT_EQ(dialog->field()->text(), "ann's Game");
  EXPECT_EQ(dialog->field()->placeholderText(), "Enter a name for your lobby");
  EXPECT_EQ(dialog->field()->maxLength(), 100);
  // The suggested "ann's Game" has 10 characters, counting the apostrophe and the space, hence
  // 10/100.
  EXPECT_EQ(dialog->counterText(), "10/100");
  EXPECT_EQ(dialog->confirmButton()->label(), "Create");
  tapButton(dialog->cancelButton());
  EXPECT_FALSE(hub.isSyncing());

  tapButton(hub.hostGameButton());
  dialog = prompt();
  ASSERT_NE(dialog, nullptr);
  // Four spaces trim to nothing. Return still closes the prompt, but a blank name counts like a
  // cancel and no upload starts.
  dialog->field()->setText("    ");
  QTest::keyClick(dialog->field(), Qt::Key_Return);
  scheduler.runMicrotasks();
  EXPECT_EQ(prompt(), nullptr);
  EXPECT_FALSE(hub.isSyncing());
  // Fetching the service's decks is the first step of an upload, so no such request means that
  // none was begun.
  EXPECT_TRUE(http.requestsTo(HttpMethod::get, url("/api/decks")).empty());
  EXPECT_EQ(stage.currentRoute(), "/online-mode");
}

TEST_F(OnlineModeScreenTest, FindMatchAndHostGameUploadTheDeckAndOpenTheirScreensWithIt) {
  savedDeck("Storm", "orb");
  storedLogin();
  // The service holds no decks, so each upload has to create one with a POST.
  http.replyAlways(HttpMethod::get, url("/api/decks"), {200, "[]"});
  // The 100 ms delay keeps the upload open long enough to see the syncing label and the disabled
  // buttons. Advancing by exactly 100 then delivers the answer.
  http.reply(HttpMethod::post, url("/api/decks"), {201, R"({"deckId":"srv-1"})"}, 100);
  OnlineModeScreen& hub = openHub();
  hub.selectDeck(0);
  tapButton(hub.findMatchButton());
  EXPECT_TRUE(hub.isSyncing());
  EXPECT_EQ(hub.findMatchButton()->label().trimmed(), "Syncing deck...");
  for (HostPanelButton* button : {hub.findMatchButton(), hub.hostGameButton(), hub.browseLobbiesButton()})
    EXPECT_FALSE(button->isButtonEnabled());
  scheduler.advanceBy(100);
  EXPECT_FALSE(hub.isSyncing());
  EXPECT_EQ(stage.currentRoute(), "/matchmaking");
  ASSERT_TRUE(stage.matchmaking.has_value());
  // Two ids travel on: serverDeckId is the one from the POST answer, and deckId is the one in the
  // local database.
  EXPECT_EQ(stage.matchmaking->serverDeckId, "srv-1");
  EXPECT_EQ(stage.matchmaking->deckId, *hub.decks()[0].deckId());
  EXPECT_EQ(stage.matchmaking->castleCardId, "keep");

  // Going back returns to the same hub with its deck still selected, so the host action can be
  // tapped without another selectDeck().
  stage.navigator->pop();
  scheduler.advanceBy(kHubTransitionMs);
  http.reply(HttpMethod::post, url("/api/decks"), {201, R"({"deckId":"srv-2"})"});
  tapButton(hub.hostGameButton());
  ASSERT_NE(prompt(), nullptr);
  // The spaces around the name are trimmed before it reaches the lobby screen.
  prompt()->field()->setText("  Ann's Den  ");
  tapButton(prompt()->confirmButton());
  scheduler.advanceBy(10);
  EXPECT_EQ(stage.currentRoute(), "/lobby-host");
  ASSERT_TRUE(stage.lobbyHost.has_value());
  EXPECT_EQ(stage.lobbyHost->lobbyName, "Ann's Den");
  EXPECT_EQ(stage.lobbyHost->serverDeckId, "srv-2");
}

TEST_F(OnlineModeScreenTest, BrowseLobbiesHandsOverTheListWithoutUploading) {
  savedDeck("One", "orb");
  savedDeck("Two", "orb");
  storedLogin();
  OnlineModeScreen& hub = openHub();
  // Decks are listed newest first, so index 1 is "One". The browser must get that same index along
  // with the whole list.
  hub.selectDeck(1);
  tapButton(hub.browseLobbiesButton());
  scheduler.advanceBy(10);
  EXPECT_EQ(stage.currentRoute(), "/lobby-browser");
  ASSERT_TRUE(stage.lobbyBrowser.has_value());
  ASSERT_EQ(stage.lobbyBrowser->decks->size(), 2u);
  EXPECT_EQ(stage.lobbyBrowser->selectedDeckIndex, 1u);
  EXPECT_TRUE(http.requestsTo(HttpMethod::get, url("/api/decks")).empty());
}

TEST_F(OnlineModeScreenTest, AFailedUploadShowsItsErrorAndClearsSyncing) {
  savedDeck("Storm", "orb");
  storedLogin();
  http.replyAlways(HttpMethod::get, url("/api/decks"), {200, "[]"});
  // A refusal by the service differs from an unreachable one: its error text is passed on behind
  // "Exception: ", and the player stays on the hub.
  http.reply(HttpMethod::post, url("/api/decks"), {400, R"({"error":"Deck is not legal"})"});
  OnlineModeScreen& hub = openHub();
  hub.selectDeck(0);
  tapButton(hub.findMatchButton());
  scheduler.advanceBy(10);
  EXPECT_FALSE(hub.isSyncing());
  EXPECT_EQ(hub.notices()->text(), "Failed to sync deck: Exception: Deck is not legal");
  EXPECT_EQ(stage.currentRoute(), "/online-mode");
}

TEST_F(OnlineModeScreenTest, LeavingWhileTheUploadRunsOpensNothing) {
  savedDeck("Storm", "orb");
  storedLogin();
  http.replyAlways(HttpMethod::get, url("/api/decks"), {200, "[]"});
  // The answer while the hub still slides away, and once it has gone.
  for (const std::int64_t answerMs : {200, 1000}) {
    SCOPED_TRACE(answerMs);
    // Clears the arguments so that each round is judged on its own.
    stage.matchmaking.reset();
    http.reply(HttpMethod::post, url("/api/decks"), {201, R"({"deckId":"srv-1"})"}, answerMs);
    OnlineModeScreen& hub = openHub();
    hub.selectDeck(0);
    tapButton(hub.findMatchButton());
    // The hub starts to close here and may be gone after the next steps, so the checks below go
    // through the stage and do not touch the hub reference.
    stage.navigator->pop();
    scheduler.advanceBy(kHubTransitionMs);
    test::settleHubEvents();
    // The clock now stands 1400 ms past the tap, beyond both answers: the one at 200 ms, during
    // the 400 ms slide, and the one at 1000 ms, after it.
    scheduler.advanceBy(1000);
    test::settleHubEvents();
    EXPECT_EQ(stage.navigator->routeNames(), std::vector<std::string>{"/main-menu"});
    EXPECT_FALSE(stage.matchmaking.has_value());
  }
}

TEST_F(OnlineModeScreenTest, ARejoinWithoutTokenDoesNothingAndARefusedOneDropsTheBanner) {
  savedDeck("Storm", "orb");
  storedLogin();
  http.reply(
      HttpMethod::get, url("/api/matches/active"),
      {200,
       R"({"hasActiveGame":true,"gameId":"g","matchId":"m","gameServerUrl":"ws://127.0.0.1:1/game","roomId":"r","playerNumber":1})"});
  {
    OnlineModeScreen& hub = openHub();
    ASSERT_TRUE(hub.activeGame().has_value());
    // This answer carries no gameToken, so the tap starts no connection and the banner stays.
    tapButton(hub.rejoinButton());
    EXPECT_FALSE(hub.isReconnecting());
    EXPECT_TRUE(hub.activeGame().has_value());
  }
  // Nothing listens at the address: the connection fails.
  http.reply(HttpMethod::get, url("/api/matches/active"), {200, std::string(kHubActive)});
  {
    OnlineModeScreen& hub = openHub();
    // This time a token is there but the connection fails. The hub gives up the match and hides
    // the banner, and the notice names the address it tried.
    tapButton(hub.rejoinButton());
    scheduler.advanceBy(10);
    EXPECT_FALSE(hub.isReconnecting());
    EXPECT_FALSE(hub.activeGame().has_value());
    EXPECT_TRUE(hub.rejoinBanner()->isHidden());
    EXPECT_EQ(hub.notices()->text(),
              "Reconnection failed: Cannot reach the game server at ws://127.0.0.1:1/game. Check that it is running, "
              "then try again.");
  }
  // A server that takes the link and never answers the join: refused after 10 s.
  std::shared_ptr<WebSocket> peer;
  // The link, its subscription and the text are declared before the server, whose callback
  // captures them by reference. They therefore outlive it, and holding the link and the
  // subscription keeps the join frame coming in.
  Subscription peerFrames;
  std::string joinSent;
  const std::unique_ptr<WebSocketServer> server = sockets.listen(
      "127.0.0.1", 0, 1 << 20, {.onConnection = [&](std::shared_ptr<WebSocket> link) {
        peer = std::move(link);
        peerFrames = peer->listen({.onFrame = [&joinSent](const WebSocketFrame& frame) { joinSent = frame.payload; }});
      }});
  // The server was asked for port 0 and so has a port of its own choosing. The answer is built
  // from server->port() to lead the hub to it.
  http.reply(
      HttpMethod::get, url("/api/matches/active"),
      {200, R"({"hasActiveGame":true,"gameId":"g","matchId":"m","gameServerUrl":"ws://127.0.0.1:)" +
                std::to_string(server->port()) + R"(/game","roomId":"room-7","playerNumber":2,"gameToken":"gt-1"})"});
  OnlineModeScreen& hub = openHub();
  tapButton(hub.rejoinButton());
  scheduler.advanceBy(10);
  EXPECT_TRUE(hub.isReconnecting());
  EXPECT_FALSE(hub.rejoinButton()->isButtonEnabled());
  EXPECT_EQ(hub.rejoinButton()->label().trimmed(), "Reconnecting...");
  hub.selectDeck(0);
  EXPECT_TRUE(hub.findMatchButton()->isButtonEnabled()) << "a rejoin disables nothing else";
  const Json join = Json::parse(joinSent);
  EXPECT_EQ(join.at("type"), "join_request");
  EXPECT_EQ(join.at("player_name"), "ann");
  EXPECT_EQ(join.at("version"), "1.0.0");
  EXPECT_EQ(join.at("room_id"), "room-7");
  EXPECT_EQ(join.at("token"), "gt-1");
  // 10 ms have passed since the tap, so this stops 10 ms before the limit and the next step ends
  // 10 ms after it. With a limit of 10 s that is 9990 ms and then 10010 ms.
  scheduler.advanceBy(OnlineModeScreen::kRejoinAnswerMs - 20);
  EXPECT_TRUE(hub.isReconnecting());
  scheduler.advanceBy(20);
  EXPECT_FALSE(hub.isReconnecting());
  EXPECT_TRUE(hub.rejoinBanner()->isHidden());
  EXPECT_EQ(hub.notices()->text(), "Reconnection failed: Exception: Server rejected reconnection");
}

// A player who left a running match and logs in from the hub is offered it at once, as the hub's
// start offers it to a stored login.
TEST_F(OnlineModeScreenTest, LoggingInFromTheHubReloadsTheDecksOffersARunningMatchAndLogoutInvitesAgain) {
  OnlineModeScreen& hub = openHub();
  ASSERT_FALSE(hub.isAuthenticatedView());
  EXPECT_TRUE(sent(HttpMethod::get, "/api/matches/active").empty()) << "a guest has no match";
  http.reply(HttpMethod::get, url("/api/matches/active"), {200, std::string(kHubActive)});
  // Saved after the hub has loaded its list, so the one deck counted later proves that logging in
  // reads the decks again.
  savedDeck("Storm", "orb");
  tapButton(hub.loginButton());
  scheduler.advanceBy(kHubTransitionMs);
  EXPECT_EQ(stage.currentRoute(), "/login");
  auto* login = stage.navigator->currentPage();
  ASSERT_NE(login, nullptr);
  http.reply(HttpMethod::post, url("/api/auth/login"),
             {200, std::string(R"({"token":"tok-2","user":)") + std::string(kHubProfile) + "}"});
  login->findChild<QLineEdit*>("usernameField")->setText("ann");
  login->findChild<QLineEdit*>("passwordField")->setText("secret123");
  tapButton(login->findChild<HostPanelButton*>("loginMainButton"));
  // A successful login closes its page by itself, and this covers the slide back to the hub. The
  // hub reference from the start is still the page shown.
  scheduler.advanceBy(kHubTransitionMs);
  test::settleHubEvents();
  EXPECT_EQ(stage.currentRoute(), "/online-mode");
  EXPECT_TRUE(hub.isAuthenticatedView());
  EXPECT_EQ(hub.decks().size(), 1u);
  EXPECT_EQ(sent(HttpMethod::get, "/api/matches/active").size(), 1u);
  ASSERT_TRUE(hub.activeGame().has_value());
  EXPECT_FALSE(hub.rejoinBanner()->isHidden());
  EXPECT_TRUE(hub.visibleTexts().contains("You have an active game in progress!"));
  EXPECT_TRUE(hub.visibleTexts().contains("Rejoin Game"));
  EXPECT_TRUE(hub.visibleTexts().contains("ELO: 1180"));

  tapButton(hub.logoutButton());
  scheduler.advanceBy(10);
  EXPECT_FALSE(hub.isAuthenticatedView());
  EXPECT_TRUE(hub.visibleTexts().contains("Online Multiplayer"));
  EXPECT_EQ(hub.decks().size(), 1u) << "the list stays as it was";
}

TEST_F(OnlineModeScreenTest, ARegistrationThisMachineCannotRememberPlaysTheSessionLoggedInAndSaysSo) {
  OnlineModeScreen& hub = openHub();
  tapButton(hub.loginButton());
  scheduler.advanceBy(kHubTransitionMs);
  auto* login = stage.navigator->currentPage();
  ASSERT_NE(login, nullptr);
  // Set before the registration is sent, so the account is created but its token cannot be
  // written. The session must go on with what it holds in memory.
  stage.secrets.failWith("Secure storage could not write \"auth_token\": no keyring");
  http.reply(HttpMethod::post, url("/api/auth/register"),
             {200, std::string(R"({"token":"tok-3","user":)") + std::string(kHubProfile) + "}"});
  // Switches the login page to registration, which uses the email and repeated password fields
  // filled in below.
  tapButton(login->findChild<HostPanelButton*>("loginSwitchButton"));
  login->findChild<QLineEdit*>("usernameField")->setText("ann");
  login->findChild<QLineEdit*>("emailField")->setText("ann@example.org");
  login->findChild<QLineEdit*>("passwordField")->setText("secret123");
  login->findChild<QLineEdit*>("confirmPasswordField")->setText("secret123");
  tapButton(login->findChild<HostPanelButton*>("loginMainButton"));
  scheduler.advanceBy(kHubTransitionMs);
  test::settleHubEvents();

  EXPECT_EQ(stage.currentRoute(), "/online-mode") << "no connection error holds the player on the login screen";
  EXPECT_TRUE(hub.isAuthenticatedView());
  EXPECT_TRUE(hub.visibleTexts().contains("ELO: 1180"));
  EXPECT_EQ(hub.notices()->text().toStdString(), online_hub_texts::kLoginNotRemembered);
  EXPECT_TRUE(stage.secrets.values().empty());
}

TEST_F(OnlineModeScreenTest, TheAutomatedLoginSwitchesAccountsAndQueuesWithTheNewestDeck) {
  savedDeck("Older", "orb");
  savedDeck("Newest", "orb");
  storedLogin();
  // The test account differs from the stored "ann", so the hub has to log out first and then log
  // in as "bot".
  autoTest("bot");
  http.reply(HttpMethod::post, url("/api/auth/login"),
             {200, R"({"token":"tok-bot","user":{"userId":"u-9","username":"bot"}})"});
  // Automated queueing goes ahead only when no match is running, so the answer says so outright.
  http.reply(HttpMethod::get, url("/api/matches/active"), {200, R"({"hasActiveGame":false})"});
  http.replyAlways(HttpMethod::get, url("/api/decks"), {200, "[]"});
  http.reply(HttpMethod::post, url("/api/decks"), {201, R"({"deckId":"srv-bot"})"});
  OnlineModeScreen& hub = openHub();
  EXPECT_TRUE(logs.contains("[OnlineMode] Auto-test: logging out ann to switch to bot"));
  EXPECT_TRUE(logs.contains("[OnlineMode] Auto-test: logging in as bot"));
  EXPECT_EQ(stage.accounts.username(), "bot");
  EXPECT_EQ(hub.selectedDeckIndex(), 0u);
  EXPECT_EQ(deckRowTitle(hub.decks()[0], 0), "Newest");
  // The queueing starts by itself after this delay, with no tap. The deck was already chosen on
  // opening: index 0, the newest.
  scheduler.advanceBy(OnlineModeScreen::kAutoQueueDelayMs);
  EXPECT_TRUE(logs.contains("[OnlineMode] Auto-test: triggering find match"));
  scheduler.advanceBy(kHubTransitionMs);
  EXPECT_EQ(stage.currentRoute(), "/matchmaking");
  ASSERT_TRUE(stage.matchmaking.has_value());
  EXPECT_EQ(stage.matchmaking->serverDeckId, "srv-bot");
  // The password passes through the automated login, and the log must not repeat it.
  EXPECT_FALSE(logs.contains("bot-password"));
}

TEST_F(OnlineModeScreenTest, TheAutomatedQueueWaitsWhenARunningMatchIsReported) {
  savedDeck("Storm", "orb");
  storedLogin();
  // The name equals the stored login, so no switch takes place and no login request is sent.
  autoTest("ann");
  http.reply(HttpMethod::get, url("/api/matches/active"), {200, std::string(kHubActive)});
  OnlineModeScreen& hub = openHub();
  EXPECT_TRUE(sent(HttpMethod::post, "/api/auth/login").empty()) << "the stored login is the test account";
  ASSERT_TRUE(hub.activeGame().has_value());
  // Waits past the delay and a full slide, so a queue started by mistake would have had time to
  // change the route.
  scheduler.advanceBy(OnlineModeScreen::kAutoQueueDelayMs + kHubTransitionMs);
  EXPECT_FALSE(logs.contains("Auto-test: triggering find match"));
  EXPECT_EQ(stage.currentRoute(), "/online-mode");
}

}  // namespace
}  // namespace zv
