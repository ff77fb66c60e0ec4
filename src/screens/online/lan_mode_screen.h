#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "core/async/task_scope.h"
#include "online/lan_mode_state.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace zv {

class FullscreenAware;
class HostPanelButton;
class ProgressRing;
class RouteTable;
class TapArea;
struct NetworkSources;
struct ScreenContext;

namespace lan_views {
class Panel;
class TitleBar;
}  // namespace lan_views

namespace lan_mode_views {

// One choice of the deck panel: a radio mark, the title and a grey second line, or the deck list
// at its end. A disabled tile is drawn at half opacity and takes no tap.
class RadioTile final : public QWidget {
  Q_OBJECT

 public:
  RadioTile(QString title, QWidget* parent);

  void setSelected(bool selected);
  bool isSelected() const { return _selected; }
  void setSubtitle(QString subtitle);
  const QString& subtitle() const { return _subtitle; }
  void setTileEnabled(bool enabled);
  bool isTileEnabled() const { return _enabled; }
  void setSizes(double title, double subtitle, double icon);
  const QString& title() const { return _title; }

 Q_SIGNALS:
  void tapped();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString _title;
  QString _subtitle;
  bool _selected = false;
  bool _enabled = true;
  double _titleSize = 15;
  double _subtitleSize = 12;
  double _iconSize = 22;
};

// One side of the side panel: its icon over its label, highlighted while chosen.
class SideChip final : public QWidget {
  Q_OBJECT

 public:
  SideChip(QString label, std::string icon, QColor color, QWidget* parent);

  void setChosen(bool chosen);
  bool isChosen() const { return _chosen; }
  void setSizes(double icon, double text);
  const QString& label() const { return _label; }

 Q_SIGNALS:
  void tapped();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString _label;
  std::string _icon;
  QColor _color;
  bool _chosen = false;
  double _iconSize = 24;
  double _textSize = 13;
};

// A section's head: an icon and its title in spaced capitals.
class SectionHeader final : public QWidget {
 public:
  SectionHeader(QString title, std::string icon, QWidget* parent);

  void setTextSize(double pixels);
  const QString& title() const { return _title; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _title;
  std::string _icon;
  double _textSize = 12;
};

}  // namespace lan_mode_views

// The hub of play on the local network ("/lan-mode"): the player's name, the deck (random or a
// saved one, with its card count and a warning below 60 cards) and the side wanted when hosting,
// then "Host Game" and "Join Game", which open the host and the join screen over it with these
// choices. Every visit starts afresh; the hub keeps its choices while the screens above it are open.
class LanModeScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::string_view kRoute = "/lan-mode";
  static constexpr int kTitleBarHeight = 40;

  // `context` and `network` outlive the screen.
  LanModeScreen(ScreenContext& context, NetworkSources& network, LanModeSources sources = LanModeSources::shipped(),
                QWidget* parent = nullptr);
  LanModeScreen(const LanModeScreen&) = delete;  // its state calls back into it
  LanModeScreen& operator=(const LanModeScreen&) = delete;
  ~LanModeScreen() override;

  static void registerRoute(RouteTable& routes, ScreenContext& context, NetworkSources& network);

  // "Host Game" and "Join Game": the host or the join screen over the hub.
  void navigateHost();
  void navigateJoin();
  void back();

  LanModeState& state() { return _state; }
  const LanModeLayout& layout() const { return _layout; }
  QLineEdit* nameField() const { return _name; }
  lan_mode_views::RadioTile* randomDeckTile() const { return _randomTile; }
  lan_mode_views::RadioTile* savedDeckTile() const { return _savedTile; }
  QComboBox* deckList() const { return _deckList; }
  ProgressRing* deckSpinner() const { return _deckSpinner; }
  const std::array<lan_mode_views::SideChip*, 3>& sideChips() const { return _chips; }
  HostPanelButton* hostButton() const { return _hostButton; }
  HostPanelButton* joinButton() const { return _joinButton; }
  lan_views::Panel* deckPanel() const { return _deckPanel; }
  lan_views::Panel* sidePanel() const { return _sidePanel; }
  lan_views::TitleBar* titleBar() const { return _titleBar; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _rebuild();
  void _layoutBody();
  void _fillDeckList();

  ScreenContext& _context;
  NetworkSources& _network;
  LanModeState _state;
  LanModeLayout _layout;
  bool _mounted = true;

  lan_views::TitleBar* _titleBar = nullptr;
  QWidget* _body = nullptr;
  QLabel* _headerIcon = nullptr;
  QLabel* _title = nullptr;
  QLabel* _subtitle = nullptr;
  QLineEdit* _name = nullptr;
  lan_views::Panel* _deckPanel = nullptr;
  lan_mode_views::SectionHeader* _deckHeader = nullptr;
  lan_mode_views::RadioTile* _randomTile = nullptr;
  lan_mode_views::RadioTile* _savedTile = nullptr;
  QComboBox* _deckList = nullptr;
  ProgressRing* _deckSpinner = nullptr;
  lan_views::Panel* _sidePanel = nullptr;
  lan_mode_views::SectionHeader* _sideHeader = nullptr;
  QLabel* _sideNote = nullptr;
  std::array<lan_mode_views::SideChip*, 3> _chips{};
  HostPanelButton* _hostButton = nullptr;
  HostPanelButton* _joinButton = nullptr;
  std::unique_ptr<FullscreenAware> _fullscreen;
  // Declared last: its tasks go first.
  TaskScope _tasks;
};

}  // namespace zv
