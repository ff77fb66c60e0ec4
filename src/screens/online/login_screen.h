#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string_view>

#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "online/online_hub_rules.h"

class QLabel;
class QLineEdit;
class QScrollArea;

namespace zv {

class AuthService;
class HostPanelButton;
class OnlineIconButton;
class OnlineTitleBar;
class ProgressRing;
struct ScreenContext;

namespace login_views {
class LoginField;
}  // namespace login_views

// The account screen the online hub opens: one form for logging in and, switched by its text
// button, for creating an account. The fields are judged only when the main button is pressed; a
// request runs with both buttons disabled and the service's failure shows in a red box. A
// successful login or registration closes the screen with the result true. Leaving while a request
// runs lets it finish in the account service; the screen does nothing more.
class LoginScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::string_view kRoute = "/login";
  static constexpr int kFormMaxWidth = 400;

  // `accounts` outlives the screen.
  LoginScreen(ScreenContext& context, AuthService& accounts, QWidget* parent = nullptr);
  LoginScreen(const LoginScreen&) = delete;  // its request's answer points at it
  LoginScreen& operator=(const LoginScreen&) = delete;
  ~LoginScreen() override;

  // The main button: judges the fields, then logs in or registers.
  void submit();
  // The text button: the other mode, with the error box cleared and the typed text kept.
  void toggleMode();
  void toggleObscured();

  bool isRegisterMode() const { return _isRegister; }
  bool isLoading() const { return _isLoading; }
  const std::optional<std::string>& error() const { return _error; }
  bool isObscured() const { return _obscurePassword; }
  QString titleText() const;
  QString headingText() const;
  QString errorBoxText() const;
  bool isErrorBoxShown() const;

  QLineEdit* usernameField() const;
  QLineEdit* emailField() const;
  QLineEdit* passwordField() const;
  QLineEdit* confirmField() const;
  // The message under a field; empty when none shows.
  QString usernameMessage() const;
  QString emailMessage() const;
  QString passwordMessage() const;
  QString confirmMessage() const;
  bool isEmailShown() const;
  bool isConfirmShown() const;
  HostPanelButton* mainButton() const { return _mainButton; }
  HostPanelButton* switchButton() const { return _switchButton; }
  OnlineIconButton* eyeButton() const;
  OnlineTitleBar* titleBar() const { return _titleBar; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Task<void> _submit(LoginFormInput input);
  void _refresh();
  void _showErrors(const LoginFormErrors& errors);

  ScreenContext& _context;
  AuthService& _accounts;
  bool _isRegister = false;
  bool _isLoading = false;
  bool _obscurePassword = true;
  std::optional<std::string> _error;

  OnlineTitleBar* _titleBar = nullptr;
  QScrollArea* _scroll = nullptr;
  QLabel* _heading = nullptr;
  QWidget* _errorBox = nullptr;
  QLabel* _errorText = nullptr;
  login_views::LoginField* _username = nullptr;
  login_views::LoginField* _email = nullptr;
  login_views::LoginField* _password = nullptr;
  login_views::LoginField* _confirm = nullptr;
  HostPanelButton* _mainButton = nullptr;
  ProgressRing* _spinner = nullptr;
  HostPanelButton* _switchButton = nullptr;
  // Declared last: a request's wait ends before the widgets it reaches go.
  TaskScope _tasks;
};

}  // namespace zv
