#pragma once

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace zv {

// The sizes of one info panel view at panel scale s: texts shrink least, icons more, paddings and
// gaps most, and radii, border widths, bar heights and fixed box sides by s itself. Every view of
// the info panel sizes itself through this, so the layout setting's panel width reaches them all.
struct InfoPanelSizes {
  double scale = 1.0;

  double font(double size) const { return size * (0.85 + 0.15 * scale); }
  double icon(double size) const { return size * (0.7 + 0.3 * scale); }
  double padding(double size) const { return size * (0.3 + 0.7 * scale); }
  // A radius, border width or fixed side.
  double side(double size) const { return size * scale; }

  // Whole logical pixels, as the widgets lay out; never below 0 (1 for fonts and icons).
  int fontPx(double size) const;
  int iconPx(double size) const;
  int paddingPx(double size) const;
  int sidePx(double size) const;
};

// The info panel's text in the game's view typeface at `pixelSize`, with a weight and style.
QFont infoPanelFont(int pixelSize, QFont::Weight weight = QFont::Normal, bool italic = false, double letterSpacing = 0);

// The one scale of the info panel, held above the chosen view. Views built under it read it from
// their parent chain when they are made; when a different scale arrives, the view is built again
// (any difference counts, and a value that is not a number always does), and an equal one rebuilds
// nothing.
class InfoPanelScaling final : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kMinScale = 0.85;
  static constexpr double kMaxScale = 1.0;
  static constexpr double kFullHeight = 900;
  static constexpr double kFullWidth = 250;

  // Makes the view under this scaling; called again whenever the scale or the view changes.
  using ViewBuilder = std::function<QWidget*(QWidget* parent)>;

  InfoPanelScaling(double scale, QWidget* parent);

  // The scale for the largest width and height the panel may take: the smaller of the height's and
  // the width's ratio to the full size (the width's when the height's is not a number, as for an
  // unbounded height), clamped to [0.85, 1.0].
  static double scaleFor(double maxWidth, double maxHeight);
  // Whether dependents of `previous` are rebuilt for `next`.
  static bool updateShouldNotify(double previous, double next);

  // The nearest scaling among `context` and its ancestors, or none.
  static InfoPanelScaling* maybeOf(const QWidget* context);
  // That scaling's scale, or 1.0 without one.
  static double scaleOf(const QWidget* context);
  static InfoPanelSizes sizesOf(const QWidget* context) { return {scaleOf(context)}; }

  double scale() const { return _scale; }
  // A new scale; the view is rebuilt only when `updateShouldNotify` says so.
  void setScale(double scale);
  // Replaces the view with the builder's.
  void setView(ViewBuilder builder);
  QWidget* view() const { return _view; }
  // How often the view was built, for the panel's own checks.
  int buildCount() const { return _buildCount; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();

  double _scale;
  ViewBuilder _builder;
  QPointer<QWidget> _view;
  int _buildCount = 0;
};

// The scaled sizes under `context`'s scaling (scale 1.0 without one).
double scaledFont(const QWidget* context, double size);
double scaledIcon(const QWidget* context, double size);
double scaledPadding(const QWidget* context, double size);

}  // namespace zv
