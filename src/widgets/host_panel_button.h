#pragma once

#include <QColor>
#include <QString>

#include <optional>
#include <string>

#include "widgets/tap_area.h"

namespace zv {

// The match hosts' painted buttons: filled (END TURN, New Game, Summon) or bare text (Back to
// Menu), with an optional icon before the label. A disabled button shows grey and swallows taps.
class HostPanelButton final : public TapArea {
  Q_OBJECT

 public:
  enum class Style { filled, outlined, text };

  HostPanelButton(QString label, std::string icon, QColor color, Style style = Style::filled,
                  QWidget* parent = nullptr);

  void setLabel(const QString& label);
  const QString& label() const { return _label; }
  // The icon font's name for the icon before the label; empty for none.
  void setIcon(std::string icon);
  const std::string& icon() const { return _icon; }
  void setColor(QColor color);
  void setButtonEnabled(bool enabled);
  bool isButtonEnabled() const { return isTappable(); }
  // The label's size in pixels; the icon follows it unless it has a size of its own.
  void setTextSize(double pixels);
  // None: the icon follows the label.
  void setIconSize(std::optional<double> pixels);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double iconPixels() const;

  QString _label;
  std::string _icon;
  QColor _color;
  Style _style;
  double _textSize = 13;
  std::optional<double> _iconSize;
};

}  // namespace zv
