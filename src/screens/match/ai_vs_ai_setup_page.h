#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

#include "match_setup/ai_vs_ai_setup.h"
#include "widgets/tap_area.h"

class QComboBox;
class QLabel;
class QScrollArea;

namespace zv {

class HostPanelButton;

namespace settings_views {
class ToggleSwitch;
class ValueSlider;
}  // namespace settings_views

// One of the three vision options: filled with its colour, bold and white with a thicker border
// while chosen, grey otherwise.
class AIvsAIVisionOption final : public TapArea {
 public:
  AIvsAIVisionOption(QString label, QColor color, QWidget* parent = nullptr);

  void setChosen(bool chosen);
  bool isChosen() const { return _chosen; }
  const QString& label() const { return _label; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _label;
  QColor _color;
  bool _chosen = false;
};

// One side's personality selector: its title in the side's colour, the "Random" switch, the list of
// every personality (name and archetype) and under it the chosen one's short biography, or, while
// the side is random, "Random personality each game" over a dimmed list that takes no input.
class AIvsAIPersonalitySelector final : public QWidget {
  Q_OBJECT

 public:
  AIvsAIPersonalitySelector(QString title, QColor color, QWidget* parent = nullptr);

  // Shows the list, the choice and the random flag.
  void setEntries(const std::vector<AIPersonalityRef>& personalities, const AIPersonalityRef& chosen, bool random);

  QComboBox* list() const { return _list; }
  settings_views::ToggleSwitch* randomSwitch() const { return _random; }
  QString noteText() const;
  bool isListDimmed() const;

 Q_SIGNALS:
  void personalityChosen(AIPersonalityRef personality);
  void randomChanged(bool random);

 private:
  void _styleList();

  std::vector<AIPersonalityRef> _personalities;
  QLabel* _randomIcon = nullptr;
  QLabel* _randomLabel = nullptr;
  settings_views::ToggleSwitch* _random = nullptr;
  QComboBox* _list = nullptr;
  QWidget* _listBox = nullptr;
  QLabel* _note = nullptr;
  QColor _color;
  bool _dimmed = false;
};

// The setup page of the computer-versus-computer host: both sides' personalities, the game speed,
// auto-restart, the spectator vision and START BATTLE. It shows the choices it is given and reports
// what the spectator changes; the screen keeps the choices.
class AIvsAISetupPage final : public QWidget {
  Q_OBJECT

 public:
  explicit AIvsAISetupPage(QWidget* parent = nullptr);

  void setChoices(const AIvsAIChoices& choices);

  AIvsAIPersonalitySelector* selector(Player side) const { return side == Player::player1 ? _player1 : _player2; }
  settings_views::ValueSlider* speedSlider() const { return _speed; }
  QString speedText() const;
  settings_views::ToggleSwitch* autoRestartSwitch() const { return _autoRestart; }
  QWidget* autoRestartRow() const { return _autoRestartRow; }
  const std::array<AIvsAIVisionOption*, 3>& visionOptions() const { return _vision; }
  HostPanelButton* startButton() const { return _start; }
  QScrollArea* scrollArea() const { return _scroll; }

 Q_SIGNALS:
  void personalityChosen(Player side, AIPersonalityRef personality);
  void randomChanged(Player side, bool random);
  void gameSpeedChanged(double speed);
  void autoRestartChanged(bool on);
  void visionModeChosen(SpectatorVisionMode mode);
  void startRequested();

 private:
  QScrollArea* _scroll = nullptr;
  AIvsAIPersonalitySelector* _player1 = nullptr;
  AIvsAIPersonalitySelector* _player2 = nullptr;
  settings_views::ValueSlider* _speed = nullptr;
  QLabel* _speedValue = nullptr;
  QWidget* _autoRestartRow = nullptr;
  settings_views::ToggleSwitch* _autoRestart = nullptr;
  std::array<AIvsAIVisionOption*, 3> _vision{};
  HostPanelButton* _start = nullptr;
};

}  // namespace zv
