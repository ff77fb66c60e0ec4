#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <string_view>
#include <vector>

#include "scenarios/definitions/scenario_base.h"
#include "scenarios/test_mode/scenario_browser.h"
#include "widgets/tap_area.h"

namespace zv {

// The scenario browser's parts: the look of tags and categories, the filter chips, the group
// headers and the scenario cards.

// An icon of the icon font and a colour.
struct ScenarioBadgeStyle {
  std::string_view icon;
  QRgb color;
};

// The icon and colour of a tag wherever the browser shows it.
ScenarioBadgeStyle scenarioTagStyle(ScenarioTag tag);
// The icon and colour of a category: the named ones have their own, every other is a teal flask.
ScenarioBadgeStyle scenarioCategoryStyle(std::string_view category);
// A card's icon: lightning for a start in the battle phase, else a flask.
std::string_view scenarioCardIcon(const ScenarioDefinition& scenario);

// A filter chip: an optional icon and a label in a rounded box, filled with its colour while it is
// selected. A tap toggles it through the screen, which sets the selection back.
class ScenarioFilterChip final : public TapArea {
 public:
  static constexpr int kHeight = 32;

  ScenarioFilterChip(QString label, std::string_view icon, QColor color, QWidget* parent = nullptr);

  const QString& label() const { return _label; }
  QColor color() const { return _color; }
  void setSelected(bool selected);
  bool isSelected() const { return _selected; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _label;
  std::string_view _icon;
  QColor _color;
  bool _selected = false;
};

// A category's header over its cards: its icon, its name in its colour and the number of cards.
class ScenarioGroupHeader final : public QWidget {
 public:
  static constexpr int kHeight = 40;

  ScenarioGroupHeader(QString category, int count, QWidget* parent = nullptr);

  const QString& category() const { return _category; }
  int count() const { return _count; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _category;
  int _count = 0;
  ScenarioBadgeStyle _style;
};

// One scenario: its icon on a square in the category colour, the name, at most two lines of the
// description, its tags as small chips and a play icon. A tap opens it.
class ScenarioCard final : public TapArea {
 public:
  static constexpr int kHeight = 112;

  explicit ScenarioCard(ScenarioRef scenario, QWidget* parent = nullptr);

  const ScenarioRef& scenario() const { return _scenario; }
  const std::vector<ScenarioTag>& tags() const { return _tags; }
  // The description's lines as drawn at the card's width, the last cut with an ellipsis.
  QStringList descriptionLines() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  ScenarioRef _scenario;
  std::vector<ScenarioTag> _tags;
  ScenarioBadgeStyle _style;
  bool _hovered = false;
};

}  // namespace zv
