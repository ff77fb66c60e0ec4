#pragma once

#include <QColor>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "core/async/completer.h"
#include "core/async/task_scope.h"
#include "match_setup/game_mode_dialog_state.h"
#include "match_setup/game_mode_selection.h"
#include "widgets/tap_area.h"

class QComboBox;
class QScrollArea;
class QVBoxLayout;

namespace zv {

class FullscreenAware;
class UISettings;

namespace game_mode_dialog {
class ActionButton;
class RadioRow;
class SideChip;
}  // namespace game_mode_dialog

// The set-up of a local match against the computer: a deck (random or saved), an opponent
// (random or chosen) and a side. It lies modal over the whole window; a click beside it does
// nothing. "START GAME" hands back the choices, "Cancel" nothing. Each opening starts afresh.
class GameModeDialog final : public QWidget {
  Q_OBJECT

 public:
  // Opens the dialog over the window of `context`; the future gives the selection of "START GAME",
  // or none after "Cancel" (or when the window goes first). `isDemo` picks the title and colours.
  static Future<std::optional<GameModeSelection>> show(QWidget* context, bool isDemo,
                                                       GameModeDialogSources sources = GameModeDialogSources::shipped(),
                                                       UISettings* settings = nullptr);

  GameModeDialog(QWidget* window, bool isDemo, GameModeDialogSources sources, UISettings* settings);
  GameModeDialog(const GameModeDialog&) = delete;  // its loads and future point at it
  GameModeDialog& operator=(const GameModeDialog&) = delete;
  ~GameModeDialog() override;

  Future<std::optional<GameModeSelection>> result() const { return _result.future(); }
  GameModeDialogState& state() { return _state; }
  const GameModeDialogLayout& layout() const { return _layout; }
  bool isDemo() const { return _isDemo; }
  QColor primaryColor() const { return _primary; }
  QColor accentColor() const { return _accent; }

  // The parts as drawn now (rebuilt on every change).
  QWidget* panel() const { return _panel; }
  game_mode_dialog::RadioRow* randomDeckRow() const { return _randomDeckRow; }
  game_mode_dialog::RadioRow* customDeckRow() const { return _customDeckRow; }
  game_mode_dialog::RadioRow* randomOpponentRow() const { return _randomOpponentRow; }
  game_mode_dialog::RadioRow* chooseOpponentRow() const { return _chooseOpponentRow; }
  QComboBox* deckList() const { return _deckList; }
  QComboBox* opponentList() const { return _opponentList; }
  QWidget* preview() const { return _preview; }
  const std::vector<game_mode_dialog::SideChip*>& sideChips() const { return _chips; }
  game_mode_dialog::ActionButton* startButton() const { return _start; }
  game_mode_dialog::ActionButton* cancelButton() const { return _cancel; }
  QString titleText() const;

  void startGame();
  void cancel();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  QWidget* buildBody();
  void finish(std::optional<GameModeSelection> selection);
  void placePanel();

  bool _isDemo;
  QColor _primary;
  QColor _accent;
  GameModeDialogState _state;
  GameModeDialogLayout _layout;
  Completer<std::optional<GameModeSelection>> _result;
  bool _finished = false;
  std::unique_ptr<FullscreenAware> _fullscreen;

  QWidget* _panel = nullptr;
  QVBoxLayout* _panelLayout = nullptr;
  QWidget* _bodyHolder = nullptr;
  QScrollArea* _scroll = nullptr;
  game_mode_dialog::RadioRow* _randomDeckRow = nullptr;
  game_mode_dialog::RadioRow* _customDeckRow = nullptr;
  game_mode_dialog::RadioRow* _randomOpponentRow = nullptr;
  game_mode_dialog::RadioRow* _chooseOpponentRow = nullptr;
  QComboBox* _deckList = nullptr;
  QComboBox* _opponentList = nullptr;
  QWidget* _preview = nullptr;
  std::vector<game_mode_dialog::SideChip*> _chips;
  game_mode_dialog::ActionButton* _start = nullptr;
  game_mode_dialog::ActionButton* _cancel = nullptr;
  // Declared last: its loads end before the state they write to goes.
  TaskScope _tasks;
};

namespace game_mode_dialog {

// A clickable painted part of the dialog; a press on a disabled one reaches nothing below.
using DialogPart = TapArea;

// One choice of a pair: radio, title, and a grey subtitle or a control to the right of the title.
class RadioRow final : public DialogPart {
 public:
  RadioRow(QString title, std::optional<QString> subtitle, QColor primary, QColor accent, double scale,
           QWidget* parent = nullptr);

  void setChosen(bool chosen);
  bool isChosen() const { return _chosen; }
  // Disabled rows show at half opacity and ignore clicks.
  void setRowEnabled(bool enabled);
  bool isRowEnabled() const { return _enabled; }
  // Puts `control` to the right of the title.
  void setTrailing(QWidget* control);
  const QString& title() const { return _title; }
  const std::optional<QString>& subtitle() const { return _subtitle; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString _title;
  std::optional<QString> _subtitle;
  QColor _primary;
  QColor _accent;
  double _scale;
  bool _chosen = false;
  bool _enabled = true;
  QWidget* _trailing = nullptr;
};

// One of the three side chips.
class SideChip final : public DialogPart {
 public:
  SideChip(PlayerSide side, QString label, std::string_view icon, QColor color, QColor primary, QColor accent,
           double scale, bool iconBeside, QWidget* parent = nullptr);

  PlayerSide side() const { return _side; }
  void setChosen(bool chosen);
  bool isChosen() const { return _chosen; }
  const QString& label() const { return _label; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PlayerSide _side;
  QString _label;
  std::string _icon;
  QColor _color;
  QColor _primary;
  QColor _accent;
  double _scale;
  bool _iconBeside;
  bool _chosen = false;
};

// "Cancel" (grey text) or "START GAME" (filled, with the play icon; grey while disabled).
class ActionButton final : public DialogPart {
 public:
  ActionButton(QString label, std::string_view icon, QColor fill, double scale, QWidget* parent = nullptr);

  void setButtonEnabled(bool enabled);
  bool isButtonEnabled() const { return _enabled; }
  const QString& label() const { return _label; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _label;
  std::string _icon;
  QColor _fill;  // invalid: a text button
  double _scale;
  bool _enabled = true;
};

}  // namespace game_mode_dialog

}  // namespace zv
