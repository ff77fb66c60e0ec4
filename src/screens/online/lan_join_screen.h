#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

#include "online/lan_join_state.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace zv {

class FullscreenAware;
class HostPanelButton;
struct NetworkSources;
struct ScreenContext;

namespace lan_views {
class Panel;
class TitleBar;
}  // namespace lan_views

namespace lan_join_views {

// One heard game: a game-pad icon, "<host name>'s Game" over "<address>:<port>", and an arrow.
class GameRow final : public QWidget {
  Q_OBJECT

 public:
  GameRow(QString title, QString subtitle, QWidget* parent);

  const QString& title() const { return _title; }
  const QString& subtitle() const { return _subtitle; }

 Q_SIGNALS:
  void tapped();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString _title;
  QString _subtitle;
};

}  // namespace lan_join_views

// Finds LAN games and joins one: the games heard on the network, tapped to join, or a typed
// address; a spinner while the join runs and a red box with what went wrong. An accepted join
// replaces this screen with the networked match, which takes the open connection.
class LanJoinScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kGameListHeight = 200;

  // `context` and `network` outlive the screen.
  LanJoinScreen(ScreenContext& context, NetworkSources& network, LanPlayerChoice choice, QWidget* parent = nullptr);
  LanJoinScreen(const LanJoinScreen&) = delete;  // its state calls back into it
  LanJoinScreen& operator=(const LanJoinScreen&) = delete;
  ~LanJoinScreen() override;

  void back();

  LanJoinState& state() { return *_state; }
  bool showsConnecting() const;
  bool showsEmptyList() const;
  const std::vector<lan_join_views::GameRow*>& gameRows() const { return _rows; }
  QLineEdit* addressField() const { return _address; }
  HostPanelButton* connectButton() const { return _connect; }
  // The red box's text; empty while none shows.
  QString errorBoxText() const;
  lan_views::TitleBar* titleBar() const { return _titleBar; }

 private:
  void _rebuild();
  void _handOver(NetworkedMatchInputs inputs);
  QWidget* _buildBrowsingPage();

  ScreenContext& _context;
  bool _mounted = true;

  lan_views::TitleBar* _titleBar = nullptr;
  QStackedWidget* _pages = nullptr;
  QWidget* _connectingPage = nullptr;
  QWidget* _browsingPage = nullptr;
  QStackedWidget* _listPages = nullptr;
  QWidget* _emptyList = nullptr;
  QScrollArea* _listScroll = nullptr;
  QVBoxLayout* _listColumn = nullptr;
  std::vector<lan_join_views::GameRow*> _rows;
  QLineEdit* _address = nullptr;
  HostPanelButton* _connect = nullptr;
  lan_views::Panel* _errorBox = nullptr;
  QLabel* _errorLabel = nullptr;
  std::unique_ptr<FullscreenAware> _fullscreen;
  // Declared last: it is closed first, before the widgets its callbacks reach.
  std::unique_ptr<LanJoinState> _state;
};

}  // namespace zv
