#include "screens/match/widgets/info_panel/info_panel_scaling.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "widgets/painting/boxed_text.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

int scalingRoundedAtLeast(double value, int least) {
  if (!std::isfinite(value)) return least;
  return std::max(least, static_cast<int>(std::lround(value)));
}

}  // namespace

int InfoPanelSizes::fontPx(double size) const { return scalingRoundedAtLeast(font(size), kSmallestTextPx); }
int InfoPanelSizes::iconPx(double size) const { return scalingRoundedAtLeast(icon(size), 1); }
int InfoPanelSizes::paddingPx(double size) const { return scalingRoundedAtLeast(padding(size), 0); }
int InfoPanelSizes::sidePx(double size) const { return scalingRoundedAtLeast(side(size), 0); }

QFont infoPanelFont(int pixelSize, QFont::Weight weight, bool italic, double letterSpacing) {
  QFont font = viewFont(pixelSize, false, italic);
  font.setWeight(weight);
  if (letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return font;
}

InfoPanelScaling::InfoPanelScaling(double scale, QWidget* parent) : QWidget(parent), _scale(scale) {
  setObjectName(QStringLiteral("infoPanelScaling"));
}

double InfoPanelScaling::scaleFor(double maxWidth, double maxHeight) {
  const double a = maxHeight / kFullHeight;
  const double b = maxWidth / kFullWidth;
  const double raw = a < b ? a : b;
  // A width that is not a number says nothing: the height decides alone, and with neither the
  // panel is drawn at full size rather than at sizes that are not numbers either.
  if (std::isnan(raw)) return std::isnan(a) ? kMaxScale : std::clamp(a, kMinScale, kMaxScale);
  return std::clamp(raw, kMinScale, kMaxScale);
}

bool InfoPanelScaling::updateShouldNotify(double previous, double next) {
  return std::isnan(previous) || std::isnan(next) || previous != next;
}

InfoPanelScaling* InfoPanelScaling::maybeOf(const QWidget* context) {
  for (const QWidget* widget = context; widget != nullptr; widget = widget->parentWidget()) {
    if (const auto* scaling = qobject_cast<const InfoPanelScaling*>(widget))
      return const_cast<InfoPanelScaling*>(scaling);
  }
  return nullptr;
}

double InfoPanelScaling::scaleOf(const QWidget* context) {
  const InfoPanelScaling* scaling = maybeOf(context);
  return scaling != nullptr ? scaling->scale() : 1.0;
}

void InfoPanelScaling::setScale(double scale) {
  const bool changed = updateShouldNotify(_scale, scale);
  _scale = scale;
  if (changed && _builder) rebuild();
}

void InfoPanelScaling::setView(ViewBuilder builder) {
  _builder = std::move(builder);
  rebuild();
}

void InfoPanelScaling::rebuild() {
  // A view may be replaced from a tap inside it (the tile panel's unit strip selects its unit), so
  // the old one goes once that tap has returned.
  if (_view != nullptr) {
    _view->hide();
    _view->deleteLater();
  }
  _view = _builder ? _builder(this) : nullptr;
  ++_buildCount;
  if (_view != nullptr) {
    _view->setGeometry(rect());
    _view->show();
  }
}

void InfoPanelScaling::resizeEvent(QResizeEvent*) {
  if (_view != nullptr) _view->setGeometry(rect());
}

double scaledFont(const QWidget* context, double size) { return InfoPanelScaling::sizesOf(context).font(size); }
double scaledIcon(const QWidget* context, double size) { return InfoPanelScaling::sizesOf(context).icon(size); }
double scaledPadding(const QWidget* context, double size) { return InfoPanelScaling::sizesOf(context).padding(size); }

}  // namespace zv
