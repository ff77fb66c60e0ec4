/*
 * Drives the login screen through its widgets and checks what it shows, what it sends and how it
 * closes. The fixture opens a plain hub page and pushes the login route over it, so closing the
 * screen has a page to return to and a future that carries its result. Submitting the form puts a
 * request into an in-memory HTTP client, whose reply, if a test wants one, is queued beforehand.
 * Transitions, replies and continuations run on virtual time, when a test advances the shared
 * scheduler or runs its microtasks.
 */
#include "screens/online/login_screen.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "core/platform/memory_http_client.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_storage.h"
#include "navigation/app_navigator.h"
#include "navigation/page_route.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/online/online_screen_parts.h"
#include "services/auth_service.h"
#include "services/localization.h"
#include "support/screen_fixture.h"
#include "widgets/host_panel_button.h"

namespace zv {
namespace {

constexpr std::string_view kLoginTestBase = "http://accounts.test:5000";
constexpr std::int64_t kLoginTransitionMs = 400;

// The login screen pushed over a stand-in hub, on a scripted account service.
class LoginScreenTest : public test::ScreenFixture {
 protected:
  LoginScreenTest() {
    routes.add("/hub", [] { return std::make_unique<QWidget>(); });
    navigator.resize(900, 800);
    navigator.show();
    navigator.openFirst("/hub");
    auto route = std::make_unique<StandardPageRoute>(RouteSettings{"/login", {}}, [this](const RouteArgument&) {
      return std::make_unique<LoginScreen>(context, accounts);
    });
    closed = navigator.pushRoute(std::move(route));
    scheduler.advanceBy(kLoginTransitionMs);
    screen = dynamic_cast<LoginScreen*>(navigator.currentPage());
  }

  // The field is cleared first because insert adds at the cursor: a second fill after "  ab  "
  // would otherwise leave both texts in it.
  void type(QLineEdit* field, const QString& text) {
    field->clear();
    field->insert(text);
  }
  void fill(const QString& name, const QString& password) {
    type(screen->usernameField(), name);
    type(screen->passwordField(), password);
  }
  // Running the microtasks lets the click's continuations go on without moving the clock, so a
  // reply scripted with a delay is still outstanding when press returns.
  void press() {
    QTest::mouseClick(screen->mainButton(), Qt::LeftButton, Qt::NoModifier, screen->mainButton()->rect().center());
    scheduler.runMicrotasks();
  }
  std::string url(std::string_view path) const { return std::string(kLoginTestBase) + std::string(path); }

  // Each member comes after those it is built on. Destruction runs the other way, so the
  // navigator, with the screen in it, goes before the account service and the context.
  Localization texts;
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(3)};
  MemoryHttpClient http{scheduler};
  MemorySecureStorage secrets;
  MemoryPreferences preferences;
  AuthService accounts{http, secrets, std::string(kLoginTestBase), &preferences};
  RouteTable routes;
  AppNavigator navigator{routes, frames};
  std::optional<Future<RouteResult>> closed;
  // Borrowed: the navigator holds the page, so a test that closes the screen must not use this
  // pointer afterwards.
  LoginScreen* screen = nullptr;
};

TEST_F(LoginScreenTest, OpensInLoginModeWithOnlyTheLoginFields) {
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->titleText(), "Login");
  EXPECT_EQ(screen->headingText(), "Welcome Back");
  EXPECT_FALSE(screen->isEmailShown());
  EXPECT_FALSE(screen->isConfirmShown());
  EXPECT_FALSE(screen->isErrorBoxShown());
  EXPECT_EQ(screen->mainButton()->label(), "Login");
  EXPECT_EQ(screen->switchButton()->label(), "Don't have an account? Register");
  EXPECT_EQ(screen->passwordField()->echoMode(), QLineEdit::Password);
}

TEST_F(LoginScreenTest, AShortNameIsRefusedLocallyAndATrimmedOneIsSentWithoutItsBlanks) {
  // Six characters are typed but two remain after trimming, which is under the minimum of three;
  // the same blanks around "abc" leave three and pass.
  fill("  ab  ", "secret123");
  press();
  EXPECT_EQ(screen->usernameMessage(), "At least 3 characters");
  EXPECT_TRUE(http.requests().empty());
  EXPECT_FALSE(screen->isLoading());

  http.reply(HttpMethod::post, url("/api/auth/login"), {401, R"({"error":"Invalid username or password"})"});
  // The password has eight characters with its two leading blanks and six without them, so it
  // passes the length check just because it is not trimmed.
  fill("  abc  ", "  secret");
  press();
  EXPECT_EQ(screen->usernameMessage(), "");
  ASSERT_EQ(http.requests().size(), 1u);
  EXPECT_EQ(http.requests()[0].body, R"({"username":"abc","password":"  secret"})") << "the password goes as typed";
}

TEST_F(LoginScreenTest, ASevenCharacterPasswordIsRefusedInBothModes) {
  // Seven is one short of the minimum. The name and password are not typed again after the switch
  // to register mode, where a matching confirmation leaves the length as the complaint.
  fill("ann", "1234567");
  press();
  EXPECT_EQ(screen->passwordMessage(), "At least 8 characters");
  screen->toggleMode();
  type(screen->emailField(), "ann@example.org");
  type(screen->confirmField(), "1234567");
  press();
  EXPECT_EQ(screen->passwordMessage(), "At least 8 characters");
  EXPECT_TRUE(http.requests().empty());
}

TEST_F(LoginScreenTest, RegisterModeChecksTheEmailAndTheConfirmationAndSendsTrimmedFields) {
  screen->toggleMode();
  EXPECT_EQ(screen->titleText(), "Create Account");
  EXPECT_EQ(screen->headingText(), "Join Zephyn Vantor");
  EXPECT_TRUE(screen->isEmailShown());
  // Name and password are valid, so the refusal comes from an address without "@" and a
  // confirmation that differs in its last character. Both messages follow one press: the checks do
  // not stop at the first failure.
  fill("ann", "secret123");
  type(screen->emailField(), "ann.example.org");
  type(screen->confirmField(), "secret124");
  press();
  EXPECT_EQ(screen->emailMessage(), "Invalid email");
  EXPECT_EQ(screen->confirmMessage(), "Passwords do not match");
  EXPECT_TRUE(http.requests().empty());

  http.reply(HttpMethod::post, url("/api/auth/register"),
             {200, R"({"token":"t-1","user":{"userId":"u","username":"ann"}})"});
  type(screen->emailField(), " ann@example.org ");
  type(screen->confirmField(), "secret123");
  press();
  ASSERT_EQ(http.requests().size(), 1u);
  EXPECT_EQ(http.requests()[0].body, R"({"username":"ann","email":"ann@example.org","password":"secret123"})");
}

TEST_F(LoginScreenTest, WhileARequestRunsBothButtonsWaitAndTheEyeStillWorks) {
  // The last argument delays the reply by 500 virtual milliseconds, which keeps the request open
  // for the checks below until the clock is advanced by that much.
  http.reply(HttpMethod::post, url("/api/auth/login"), {401, R"({"error":"Invalid username or password"})"}, 500);
  fill("ann", "secret123");
  press();
  EXPECT_TRUE(screen->isLoading());
  EXPECT_FALSE(screen->mainButton()->isButtonEnabled());
  EXPECT_EQ(screen->mainButton()->label(), "") << "a spinner instead of the label";
  EXPECT_FALSE(screen->switchButton()->isButtonEnabled());
  QTest::mouseClick(screen->eyeButton(), Qt::LeftButton);
  EXPECT_FALSE(screen->isObscured());
  EXPECT_EQ(screen->passwordField()->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(screen->eyeButton()->icon(), "visibility");

  scheduler.advanceBy(500);
  EXPECT_FALSE(screen->isLoading());
  EXPECT_TRUE(screen->isErrorBoxShown());
  EXPECT_EQ(screen->errorBoxText(), "Invalid username or password");
  EXPECT_EQ(screen->usernameField()->text(), "ann") << "the fields keep their text";
}

TEST_F(LoginScreenTest, AnUnreachableServerShowsTheConnectionErrorAndSwitchingModeClearsIt) {
  // No reply is scripted for this request, and the screen reports that as a failed connection
  // rather than a refusal by the server.
  fill("ann", "secret123");
  press();
  scheduler.advanceBy(10);
  ASSERT_TRUE(screen->isErrorBoxShown());
  EXPECT_TRUE(screen->errorBoxText().startsWith("Connection error: ")) << screen->errorBoxText().toStdString();
  EXPECT_GT(screen->errorBoxText().size(), QStringLiteral("Connection error: ").size());

  // The email field takes text even while login mode hides it, and the switch clears the error box
  // but neither of the fields checked here.
  type(screen->emailField(), "typed@earlier");
  screen->toggleMode();
  EXPECT_FALSE(screen->isErrorBoxShown());
  EXPECT_EQ(screen->usernameField()->text(), "ann");
  EXPECT_EQ(screen->emailField()->text(), "typed@earlier");
}

// Enter in any shown field sends the form as the main button does, its checks included.
TEST_F(LoginScreenTest, EnterInAFieldSubmitsTheForm) {
  fill("an", "secret123");
  QTest::keyClick(screen->passwordField(), Qt::Key_Return);
  scheduler.runMicrotasks();
  EXPECT_EQ(screen->usernameMessage(), "At least 3 characters") << "the form's checks run";
  EXPECT_TRUE(http.requests().empty());

  http.reply(HttpMethod::post, url("/api/auth/login"), {401, R"({"error":"Invalid username or password"})"});
  // Just the name is retyped: the password from the first fill is still there. Key_Enter is the
  // keypad's key and Key_Return the main one, and the form takes both.
  type(screen->usernameField(), "ann");
  QTest::keyClick(screen->usernameField(), Qt::Key_Enter);
  scheduler.advanceBy(10);
  ASSERT_EQ(http.requests().size(), 1u);
  EXPECT_EQ(screen->errorBoxText(), "Invalid username or password");

  screen->toggleMode();
  type(screen->emailField(), "ann@example.org");
  type(screen->confirmField(), "secret123");
  http.reply(HttpMethod::post, url("/api/auth/register"), {409, R"({"error":"Username taken"})"});
  QTest::keyClick(screen->confirmField(), Qt::Key_Return);
  scheduler.advanceBy(10);
  ASSERT_EQ(http.requests().size(), 2u);
  EXPECT_EQ(http.requests()[1].url, url("/api/auth/register"));
}

TEST_F(LoginScreenTest, ASuccessfulLoginClosesTheScreenWithTrue) {
  http.reply(HttpMethod::post, url("/api/auth/login"),
             {200, R"({"token":"t-9","user":{"userId":"u","username":"ann"}})"});
  fill("ann", "secret123");
  press();
  scheduler.advanceBy(kLoginTransitionMs);
  ASSERT_TRUE(closed.has_value());
  ASSERT_TRUE(closed->isCompleted());
  // The pointer form of any_cast yields null for an empty or differently typed result instead of
  // throwing, so a wrong result fails the next assertion.
  const auto* flag = std::any_cast<bool>(&closed->value());
  ASSERT_NE(flag, nullptr);
  EXPECT_TRUE(*flag);
  EXPECT_EQ(accounts.token(), "t-9");
  EXPECT_EQ(navigator.routeNames().size(), 1u);
}

TEST_F(LoginScreenTest, LeavingWhileARequestRunsLetsTheLoginFinishInTheService) {
  http.reply(HttpMethod::post, url("/api/auth/login"),
             {200, R"({"token":"t-5","user":{"userId":"u","username":"ann"}})"}, 300);
  fill("ann", "secret123");
  press();
  navigator.pop();
  // 700 ms in all: the reply is due after 300 and the closing transition is given 400, so both are
  // over whichever ends first.
  scheduler.advanceBy(kLoginTransitionMs + 300);
  // No event loop runs here, so widgets handed to deleteLater go when these events are sent by
  // hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(accounts.token(), "t-5");
  ASSERT_TRUE(closed->isCompleted());
  EXPECT_FALSE(closed->value().has_value()) << "the back button hands back nothing";
}

}  // namespace
}  // namespace zv
