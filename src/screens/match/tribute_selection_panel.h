#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QFrame;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace zv {

class HostPanelButton;
class UnifiedGameController;

// The side panel of a tribute summon: which card waits for its sacrifices, how many of the
// required units are chosen, the chosen units in the order chosen, and Cancel and Summon. It keeps
// nothing of its own; every `refresh` reads the controller's selection state again. The board's
// taps do the choosing.
class TributeSelectionPanel final : public QWidget {
  Q_OBJECT

 public:
  // `adaptive`: every size follows the panel's, with the hint's icon, the cast cost and the chosen
  // units. `compact` (the scenario host's): fixed sizes, only the buttons following the width, and
  // the title, the counter, the hint and the two buttons alone.
  enum class Form { adaptive, compact };

  // The controller outlives the panel.
  explicit TributeSelectionPanel(UnifiedGameController& controller, QWidget* parent = nullptr);
  TributeSelectionPanel(UnifiedGameController& controller, Form form, QWidget* parent = nullptr);

  Form form() const { return _form; }

  void refresh();

  // --- What the panel shows ---
  QString cardNameText() const;
  // "<chosen> / <required>".
  QString counterText() const;
  // The counter box is green: the required number is chosen.
  bool isCounterComplete() const;
  // The cast cost's text under the hint, empty when the card has none or the form shows none.
  QString castCostText() const;
  // The chosen units' card names, in the order chosen; none in the compact form, which lists none.
  std::vector<QString> selectedNames() const;
  HostPanelButton* cancelButton() const { return _cancel; }
  HostPanelButton* summonButton() const { return _summon; }
  QFrame* counterBox() const { return _counterBox; }

  // The inset on every side and the height of the two buttons at a panel width.
  static int insetFor(int width);
  static int buttonHeightFor(int width);
  // The compact form's button label and icon sizes at a panel width.
  static double compactButtonTextFor(int width);
  static double compactButtonIconFor(int width);
  // Texts follow the smaller of the panel's width and height scales, gaps the height scale (and
  // the boxes' side paddings the width scale): at full scale the counter is 28 px, the title 13 px
  // and the gap between the blocks 10 px.
  static double textScaleFor(QSize size);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applySize();
  // A label of the chosen list at the current scale.
  QWidget* selectedLine(const QString& name);

  UnifiedGameController& _controller;
  Form _form = Form::adaptive;
  double _textScale = 1.0;
  QVBoxLayout* _column = nullptr;
  QVBoxLayout* _titleColumn = nullptr;
  QVBoxLayout* _counterColumn = nullptr;
  QVBoxLayout* _hintColumn = nullptr;
  QHBoxLayout* _hintRow = nullptr;
  QVBoxLayout* _selectedColumn = nullptr;
  QHBoxLayout* _buttonRow = nullptr;
  QFrame* _titleBox = nullptr;
  QLabel* _titleIcon = nullptr;
  QLabel* _title = nullptr;
  QLabel* _cardName = nullptr;
  QFrame* _counterBox = nullptr;
  QLabel* _counter = nullptr;
  QLabel* _counterCaption = nullptr;
  QFrame* _hintBox = nullptr;
  QLabel* _hintIcon = nullptr;
  QLabel* _hint = nullptr;
  QLabel* _castCost = nullptr;
  QWidget* _selectedBlock = nullptr;
  QLabel* _selectedTitle = nullptr;
  QVBoxLayout* _selectedLines = nullptr;
  HostPanelButton* _cancel = nullptr;
  HostPanelButton* _summon = nullptr;
};

}  // namespace zv
