/*
 * Builds the account form and sends what it holds to the account service. The constructor creates
 * the widgets once; after that `_refresh` turns the mode, the loading flag, the hidden-password
 * flag and the service's error into texts and visibility, so a method changes a flag and then
 * calls it. The messages under the fields go another way, from `submit` through `_showErrors`. A
 * form that passes is handed by value to `_submit`, which waits in `_tasks` for the answer of a
 * request running outside it, then closes the screen or shows the error.
 */
#include "screens/online/login_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>
#include <utility>

#include "core/async/completer.h"
#include "navigation/nav_ext.h"
#include "navigation/screen_context.h"
#include "screens/online/online_screen_parts.h"
#include "services/auth_service.h"
#include "services/qt/qt_text.h"
#include "widgets/host_panel_button.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/progress_ring.h"

namespace zv {

namespace {

// A field is 58 + 20 = 78 px high whether or not its message shows, so the rows below do not jump
// when an error appears.
constexpr int kLoginFieldBoxHeight = 58;
constexpr int kLoginFieldMessageHeight = 20;
constexpr int kLoginFieldIconPx = 22;
constexpr int kLoginButtonHeight = 50;
constexpr int kLoginAccountIconPx = 80;
constexpr int kLoginSpinnerPx = 24;
constexpr QRgb kLoginFieldFill = 0x14FFFFFF;  // white at 8 %: dark and see-through
constexpr QRgb kLoginFieldOutline = 0xFF5C5C66;
constexpr QRgb kLoginErrorFill = 0x33F44336;

QString loginFieldStyle() {
  return QStringLiteral(
      "QLineEdit { background: transparent; color: white; border: none; padding: 0; "
      "selection-background-color: #7E57C2; }");
}

}  // namespace

namespace login_views {

// One field of the form: a dark see-through box with its leading icon, its label over the text and
// for the password an eye at its end; under the box the field's message, whose showing turns the
// outline red.
class LoginField final : public QWidget {
 public:
  // Only the height is fixed here; `place` positions the children on each resize. The password
  // echo is a starting state that `LoginScreen::_refresh` sets again from its own flag.
  LoginField(const QString& label, std::string icon, bool password, QWidget* parent) : QWidget(parent), _label(label) {
    setFixedHeight(kLoginFieldBoxHeight + kLoginFieldMessageHeight);
    _icon = new OnlineIcon(std::move(icon), kLoginFieldIconPx, QColor::fromRgba(online_look::kMuted), this);
    _edit = new QLineEdit(this);
    _edit->setFont(viewFont(16));
    _edit->setStyleSheet(loginFieldStyle());
    _edit->setFrame(false);
    if (password) _edit->setEchoMode(QLineEdit::Password);
    _message = onlineLabel(QString(), 12, QColor::fromRgba(material::kRed200), this);
    _message->hide();
    connect(_edit, &QLineEdit::selectionChanged, this, [this] { update(); });
  }

  QLineEdit* edit() const { return _edit; }
  // Call it before the field is shown, since Qt hides a visible widget that changes its parent.
  // The row is laid out anew because the text has to give way to the eye.
  void addEye(OnlineIconButton* eye) {
    _eye = eye;
    _eye->setParent(this);
    place();
  }
  OnlineIconButton* eye() const { return _eye; }
  // Whether the message shows hangs on the optional, not on its text: an engaged but empty one
  // still turns the outline red.
  void setMessage(const std::optional<std::string>& message) {
    _message->setText(message ? toQString(*message) : QString());
    _message->setVisible(message.has_value());
    update();
  }
  // `isVisible` is false also while a parent is hidden, so the email field's message reads as
  // empty in login mode, where that whole field is hidden.
  QString message() const { return _message->isVisible() ? _message->text() : QString(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0.5, 0.5, width() - 1.0, kLoginFieldBoxHeight - 1.0);
    QColor outline = QColor::fromRgba(kLoginFieldOutline);
    if (_edit->hasFocus()) outline = QColor::fromRgba(online_look::kAccentLight);
    if (_message->isVisible()) outline = QColor::fromRgba(material::kRed);
    painter.setPen(QPen(outline, _edit->hasFocus() || _message->isVisible() ? 2.0 : 1.0));
    painter.setBrush(QColor::fromRgba(kLoginFieldFill));
    painter.drawRoundedRect(box, 8, 8);
    painter.setFont(viewFont(12));
    painter.setPen(_message->isVisible() ? QColor::fromRgba(material::kRed200) : QColor::fromRgba(online_look::kMuted));
    // The label takes the band from y 6 to 22 and ends where `place` lets the edit begin. Taking x
    // and width from the edit keeps the two aligned, with or without an eye.
    drawBoxedText(painter, QRectF(_edit->x(), 6, _edit->width(), 16), Qt::AlignLeft | Qt::AlignVCenter, _label);
  }
  void resizeEvent(QResizeEvent*) override { place(); }
  void focusInEvent(QFocusEvent*) override { _edit->setFocus(); }

 private:
  // Works from both ends towards the middle, and the edit gets what remains. At a width of 400
  // without an eye the text starts at 12 + 22 + 12 = 46 and ends at 388, which leaves 342 px; an
  // eye takes its own size and a gap of 4 from the right end.
  void place() {
    const int iconLeft = 12;
    _icon->move(iconLeft, (kLoginFieldBoxHeight - kLoginFieldIconPx) / 2);
    const int textLeft = iconLeft + kLoginFieldIconPx + 12;
    int right = width() - 12;
    if (_eye != nullptr) {
      right -= OnlineIconButton::kSize;
      _eye->move(right, (kLoginFieldBoxHeight - OnlineIconButton::kSize) / 2);
      right -= 4;
    }
    _edit->setGeometry(textLeft, 22, std::max(0, right - textLeft), 28);
    _message->setGeometry(12, kLoginFieldBoxHeight + 2, std::max(0, width() - 24), kLoginFieldMessageHeight - 2);
  }

  QString _label;
  OnlineIcon* _icon = nullptr;
  QLineEdit* _edit = nullptr;
  QLabel* _message = nullptr;
  OnlineIconButton* _eye = nullptr;
};

}  // namespace login_views

using login_views::LoginField;

// `page` starts without a parent and passes to the scroll area at the end. The two stretches,
// above the icon and below the switch button, centre the form when the page is higher than it
// needs.
LoginScreen::LoginScreen(ScreenContext& context, AuthService& accounts, QWidget* parent)
    : QWidget(parent), _context(context), _accounts(accounts) {
  const OnlineScreenColumn parts = setUpOnlineScreen(*this, QStringLiteral("loginScreen"));
  QVBoxLayout* column = parts.column;
  _titleBar = parts.titleBar;
  connect(_titleBar->backButton(), &TapArea::tapped, this, [this] { backOrFallback(this, kMainMenuRoute); });

  _scroll = onlineScrollArea(this, QStringLiteral("loginScroll"));
  column->addWidget(_scroll, 1);

  auto* page = new QWidget();
  page->setAutoFillBackground(false);
  auto* centring = new QHBoxLayout(page);
  centring->setContentsMargins(24, 24, 24, 24);
  auto* form = new QWidget(page);
  form->setMaximumWidth(kFormMaxWidth);
  centring->addWidget(form);
  auto* rows = new QVBoxLayout(form);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  rows->addStretch(1);

  auto* accountIcon =
      new OnlineIcon("account_circle", kLoginAccountIconPx, QColor::fromRgba(online_look::kAccentLight), form);
  rows->addWidget(accountIcon, 0, Qt::AlignHCenter);
  rows->addSpacing(16);
  _heading = onlineLabel(QString(), 26, Qt::white, form, true, Qt::AlignCenter);
  _heading->setObjectName(QStringLiteral("loginHeading"));
  rows->addWidget(_heading);
  rows->addSpacing(24);

  _errorBox = new QWidget(form);
  _errorBox->setObjectName(QStringLiteral("loginErrorBox"));
  _errorBox->setAttribute(Qt::WA_StyledBackground);
  // The selector names this one widget, so ground and border do not spread to the icon and text
  // inside. `HexArgb` keeps the alpha and gives `#33f44336`; the default format would drop it.
  _errorBox->setStyleSheet(QStringLiteral("#loginErrorBox { background: %1; border: 1px solid #F44336; "
                                          "border-radius: 8px; }")
                               .arg(QColor::fromRgba(kLoginErrorFill).name(QColor::HexArgb)));
  auto* errorRow = new QHBoxLayout(_errorBox);
  errorRow->setContentsMargins(12, 10, 12, 10);
  errorRow->setSpacing(10);
  errorRow->addWidget(new OnlineIcon("error_outline", 22, QColor::fromRgba(material::kRed200), _errorBox), 0,
                      Qt::AlignTop);
  _errorText = onlineLabel(QString(), 14, QColor::fromRgba(material::kRed200), _errorBox);
  _errorText->setWordWrap(true);
  _errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
  errorRow->addWidget(_errorText, 1);
  rows->addWidget(_errorBox);
  rows->addSpacing(16);

  _username = new LoginField(QStringLiteral("Username"), "person", false, form);
  _username->edit()->setObjectName(QStringLiteral("usernameField"));
  rows->addWidget(_username);
  rows->addSpacing(4);
  _email = new LoginField(QStringLiteral("Email"), "email", false, form);
  _email->edit()->setObjectName(QStringLiteral("emailField"));
  _email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  rows->addWidget(_email);
  rows->addSpacing(4);
  _password = new LoginField(QStringLiteral("Password"), "lock", true, form);
  _password->edit()->setObjectName(QStringLiteral("passwordField"));
  auto* eye = new OnlineIconButton("visibility_off", form);
  eye->setObjectName(QStringLiteral("passwordEyeButton"));
  // Has to come before the first `_refresh`, which sets the eye's icon without a null check. The
  // confirm field gets no eye of its own: this one switches both.
  _password->addEye(eye);
  connect(eye, &TapArea::tapped, this, &LoginScreen::toggleObscured);
  rows->addWidget(_password);
  rows->addSpacing(4);
  _confirm = new LoginField(QStringLiteral("Confirm Password"), "lock_outline", true, form);
  _confirm->edit()->setObjectName(QStringLiteral("confirmPasswordField"));
  rows->addWidget(_confirm);
  rows->addSpacing(12);

  auto* buttonHolder = new QWidget(form);
  buttonHolder->setFixedHeight(kLoginButtonHeight);
  // Button and spinner share one cell, with the spinner on top as the later sibling. While a
  // request runs the button's label is empty and the ring takes its place.
  auto* stack = new QGridLayout(buttonHolder);
  stack->setContentsMargins(0, 0, 0, 0);
  _mainButton = new HostPanelButton(QString(), std::string(), QColor::fromRgba(online_look::kAccent),
                                    HostPanelButton::Style::filled, buttonHolder);
  _mainButton->setObjectName(QStringLiteral("loginMainButton"));
  _mainButton->setTextSize(17);
  stack->addWidget(_mainButton, 0, 0);
  _spinner = new ProgressRing(context.frames, kLoginSpinnerPx, Qt::white, buttonHolder);
  _spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
  stack->addWidget(_spinner, 0, 0, Qt::AlignCenter);
  connect(_mainButton, &TapArea::tapped, this, &LoginScreen::submit);
  // Enter in any field sends the form, as the main button does.
  for (QLineEdit* field : {usernameField(), emailField(), passwordField(), confirmField()})
    connect(field, &QLineEdit::returnPressed, this, &LoginScreen::submit);
  rows->addWidget(buttonHolder);
  rows->addSpacing(12);

  _switchButton = new HostPanelButton(QString(), std::string(), QColor::fromRgba(online_look::kAccentLight),
                                      HostPanelButton::Style::text, form);
  _switchButton->setObjectName(QStringLiteral("loginSwitchButton"));
  _switchButton->setTextSize(14);
  connect(_switchButton, &TapArea::tapped, this, &LoginScreen::toggleMode);
  rows->addWidget(_switchButton, 0, Qt::AlignHCenter);
  rows->addStretch(1);

  _scroll->setWidget(page);
  // Gives the empty labels their first texts and hides the email and confirm fields, so it needs
  // all the widgets above.
  _refresh();
}

LoginScreen::~LoginScreen() = default;

void LoginScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(online_look::kGround));
}

QString LoginScreen::titleText() const { return _titleBar->title(); }
QString LoginScreen::headingText() const { return _heading->text(); }
QString LoginScreen::errorBoxText() const { return _errorText->text(); }
// Reads the widget's own flag, which holds also before the screen itself is shown; `isVisible`
// would say false then.
bool LoginScreen::isErrorBoxShown() const { return !_errorBox->isHidden(); }
QLineEdit* LoginScreen::usernameField() const { return _username->edit(); }
QLineEdit* LoginScreen::emailField() const { return _email->edit(); }
QLineEdit* LoginScreen::passwordField() const { return _password->edit(); }
QLineEdit* LoginScreen::confirmField() const { return _confirm->edit(); }
QString LoginScreen::usernameMessage() const { return _username->message(); }
QString LoginScreen::emailMessage() const { return _email->message(); }
QString LoginScreen::passwordMessage() const { return _password->message(); }
QString LoginScreen::confirmMessage() const { return _confirm->message(); }
bool LoginScreen::isEmailShown() const { return !_email->isHidden(); }
bool LoginScreen::isConfirmShown() const { return !_confirm->isHidden(); }
OnlineIconButton* LoginScreen::eyeButton() const { return _password->eye(); }

// Sets everything anew from the members, so it does not matter which of them changed. Typed text
// and the messages under the fields are left alone.
void LoginScreen::_refresh() {
  _titleBar->setTitle(_isRegister ? QStringLiteral("Create Account") : QStringLiteral("Login"));
  _heading->setText(_isRegister ? QStringLiteral("Join Zephyn Vantor") : QStringLiteral("Welcome Back"));
  _errorText->setText(_error ? toQString(*_error) : QString());
  _errorBox->setVisible(_error.has_value());
  _email->setVisible(_isRegister);
  _confirm->setVisible(_isRegister);
  const QLineEdit::EchoMode echo = _obscurePassword ? QLineEdit::Password : QLineEdit::Normal;
  _password->edit()->setEchoMode(echo);
  _confirm->edit()->setEchoMode(echo);
  // Drawn crossed out while the characters are hidden.
  _password->eye()->setIcon(_obscurePassword ? "visibility_off" : "visibility");
  _mainButton->setLabel(_isLoading ? QString()
                                   : (_isRegister ? QStringLiteral("Create Account") : QStringLiteral("Login")));
  _mainButton->setButtonEnabled(!_isLoading);
  _spinner->setVisible(_isLoading);
  _switchButton->setLabel(_isRegister ? QStringLiteral("Already have an account? Login")
                                      : QStringLiteral("Don't have an account? Register"));
  _switchButton->setButtonEnabled(!_isLoading);
  update();
}

// A field without an error gets an empty optional, so each check also clears the messages of the
// one before.
void LoginScreen::_showErrors(const LoginFormErrors& errors) {
  _username->setMessage(errors.username);
  _email->setMessage(errors.email);
  _password->setMessage(errors.password);
  _confirm->setMessage(errors.confirmPassword);
}

void LoginScreen::toggleMode() {
  if (_isLoading) return;
  _isRegister = !_isRegister;
  _error.reset();
  _refresh();
}

// Works during a request too: `submit` has copied the text by then, and the echo mode changes only
// how it is drawn.
void LoginScreen::toggleObscured() {
  _obscurePassword = !_obscurePassword;
  _refresh();
}

// The fields stay usable during a request, so Enter still leads here while the button is disabled;
// the first check keeps a second request from starting.
void LoginScreen::submit() {
  if (_isLoading) return;
  // This copy is what gets judged and sent, so typing on afterwards changes nothing. Email and
  // confirmation are copied in login mode too, though `_submit` does not send them then.
  LoginFormInput input{.registerMode = _isRegister,
                       .username = toStdString(_username->edit()->text()),
                       .email = toStdString(_email->edit()->text()),
                       .password = toStdString(_password->edit()->text()),
                       .confirmPassword = toStdString(_confirm->edit()->text())};
  const LoginFormErrors errors = validateLoginForm(input);
  _showErrors(errors);
  if (!errors.passed()) return;
  _isLoading = true;
  _error.reset();
  _refresh();
  _tasks.spawn(_submit(std::move(input)), "login submit");
}

// Two coroutines share the work. The inner one, spawned outside `_tasks`, talks to the service and
// puts the answer into the completer; this one waits for it and alone touches the widgets. When
// the screen goes, this wait ends, and the inner one still finds the completer because both hold
// it by `shared_ptr`.
Task<void> LoginScreen::_submit(LoginFormInput input) {
  // The request runs on its own: leaving the screen does not stop it, and a login it stores holds.
  auto answered = std::make_shared<Completer<AuthResult>>();
  // The lambda captures nothing, as the closure is gone after this statement while its coroutine
  // runs on. Parameters live in the coroutine's frame, so what it needs after a `co_await` is
  // passed in that way.
  spawn(
      [](AuthService& accounts, LoginFormInput form, std::shared_ptr<Completer<AuthResult>> done) -> Task<void> {
        const std::string username = trimmedField(form.username);
        if (form.registerMode) {
          AuthResult result =
              co_await accounts.registerUser(username, trimmedField(form.email), std::move(form.password));
          done->complete(std::move(result));
        } else {
          AuthResult result = co_await accounts.login(username, std::move(form.password));
          done->complete(std::move(result));
        }
      }(_accounts, std::move(input), answered),
      "account request");
  Future<AuthResult> pending = answered->future();
  const AuthResult result = co_await pending;
  // `_isLoading` stays true on success, so the buttons remain disabled while the screen closes.
  if (result.success) {
    if (Navigator* navigator = findNavigator(this); navigator != nullptr && navigator->canPop())
      navigator->pop(RouteResult(true));
    co_return;
  }
  _isLoading = false;
  // A failure without a text of its own still needs a value here, since the red box shows only
  // when `_error` holds one.
  _error = result.error.value_or("Login failed");
  _refresh();
}

}  // namespace zv
