/*
 * Draws a relic's name strip and turns two animation progress values into its colours, border,
 * glow and scale. An activation edge starts a one-off flash, a repeating pulse and a frame
 * callback; that callback only requests repaints, and painting samples both drivers afresh through
 * `look()`. The mapping from progress to appearance is a static function without widget state, so
 * it can be evaluated for chosen moments. Stopping rewinds both drivers and ends the callback,
 * after which the strip is repainted only when its inputs or Qt ask for it.
 */
#include "screens/match/widgets/animated_relic_indicator.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

#include "widgets/frame_ticker.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/curves.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr QRgb kRelicFlashBackgroundPeak = 0xFFFFF8E1;

double relicLerp(double a, double b, double t) { return a + (b - a) * t; }

// Mixes the four channels separately, alpha included, so a translucent end colour fades as well as
// shifts.
QColor relicMix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(
      static_cast<float>(relicLerp(a.redF(), b.redF(), t)), static_cast<float>(relicLerp(a.greenF(), b.greenF(), t)),
      static_cast<float>(relicLerp(a.blueF(), b.blueF(), t)), static_cast<float>(relicLerp(a.alphaF(), b.alphaF(), t)));
}

// A two-step sequence over the eased time e: the first step takes the share `firstWeight`.
double relicSequence(double e, double from, double middle, double to, double firstWeight) {
  // With `firstWeight` 0.3, e = 0.15 lies halfway to `middle`, and e = 0.65 lies halfway from
  // `middle` to `to`. At e = 0.3 the second branch gives exactly `middle`, so the halves join
  // without a jump. `firstWeight` must lie below 1, or the second division has a zero divisor at e
  // = 1.
  if (e < firstWeight) return relicLerp(from, middle, e / firstWeight);
  return relicLerp(middle, to, (e - firstWeight) / (1 - firstWeight));
}

// The same split as `relicSequence`, so a colour and a width given equal weights peak at the same
// moment.
QColor relicColorSequence(double e, QRgb from, QRgb middle, QRgb to, double firstWeight) {
  if (e < firstWeight) return relicMix(QColor::fromRgba(from), QColor::fromRgba(middle), e / firstWeight);
  return relicMix(QColor::fromRgba(middle), QColor::fromRgba(to), (e - firstWeight) / (1 - firstWeight));
}

}  // namespace

RelicIndicatorLook RelicIndicatorLook::at(bool activating, bool flashing, double flashT, double pulseT) {
  RelicIndicatorLook look;
  if (!activating) {
    look.background = withAlpha(QColor::fromRgba(material::kAmber900), 0.3);
    look.border = withAlpha(QColor::fromRgba(material::kAmber700), 0.5);
    look.borderWidth = 0.5;
    look.text = QColor::fromRgba(material::kAmber300);
    look.icon = QColor::fromRgba(material::kAmber400);
    return look;
  }
  const double pulse = curves::kEaseInOut.transform(pulseT);
  // The pulse's strength never falls to zero: at rest of the swing it is 0.3, halfway 0.65, at the
  // top 1.0.
  const double g = relicLerp(0.3, 1.0, pulse);
  look.scale = relicLerp(1.0, 1.08, pulse);
  look.bold = true;
  // The flash ends on the amber 800 base, border width 1.5 and text colour that the pulse branch
  // uses, so these carry over when it finishes. Changing an end value here means changing its
  // partner below.
  if (flashing) {
    const double e = curves::kEaseOut.transform(flashT);
    // The pulse starts together with the flash, so `g` is near 0.3 at first; the floor of 0.6
    // keeps the flash from being faint just when it should stand out.
    look.background =
        withAlpha(relicColorSequence(e, material::kAmber900, kRelicFlashBackgroundPeak, material::kAmber800, 0.35),
                  std::clamp(g, 0.6, 1.0));
    look.border = relicColorSequence(e, material::kAmber700, 0xFFFFFFFF, material::kAmber600, 0.3);
    // Widens from 0.5 to 3.0 by e = 0.3, then narrows to 1.5; at e = 0.65 it is 2.25.
    look.borderWidth = relicSequence(e, 0.5, 3.0, 1.5, 0.3);
    look.text = relicColorSequence(e, material::kAmber300, 0xFFFFFFFF, 0xFFFFECB3, 0.3);
    look.icon = look.text;
    look.glow = BoxShadow{.color = withAlpha(Qt::white, 0.4 * g), .spreadRadius = 2, .blurRadius = 10};
  } else {
    look.background = withAlpha(QColor::fromRgba(material::kAmber800), g);
    look.border = withAlpha(QColor::fromRgba(material::kAmber600), g);
    look.borderWidth = 1.5;
    look.text = QColor::fromRgba(0xFFFFECB3);
    look.icon = QColor::fromRgba(material::kAmber200);
    look.glow =
        BoxShadow{.color = withAlpha(QColor::fromRgba(material::kAmber), 0.4 * g), .spreadRadius = 1, .blurRadius = 6};
  }
  return look;
}

QString AnimatedRelicIndicator::hintFor(const CardModel& relic) {
  const QString name = QString::fromStdString(relic.name);
  if (relic.description.empty()) return name;
  return name + QStringLiteral(": ") + QString::fromStdString(relic.description);
}

AnimatedRelicIndicator::AnimatedRelicIndicator(CardRef relic, bool isActivating, FrameTicker& frames, QWidget* parent)
    : QWidget(parent),
      _frames(frames),
      _relic(std::move(relic)),
      _pulseController(frames.scheduler(), kPulseMs),
      _flashController(frames.scheduler(), kFlashMs) {
  setObjectName(QStringLiteral("relicIndicator"));
  if (_relic) setToolTip(hintFor(*_relic));
  _isActivating = isActivating;
  // `setInputs` reacts only to a change, so a strip created while the activation already runs has
  // to start its animations here.
  if (_isActivating) _startActivation();
}

AnimatedRelicIndicator::~AnimatedRelicIndicator() { _frame.cancel(); }

void AnimatedRelicIndicator::setInputs(CardRef relic, bool isActivating) {
  // The same relic, not activating anew, shows the same picture.
  const bool changed = relic != _relic || isActivating != _isActivating;
  // The comparison has to be made before this, as the move overwrites the old relic.
  _relic = std::move(relic);
  if (_relic) setToolTip(hintFor(*_relic));
  if (isActivating != _isActivating) {
    _isActivating = isActivating;
    if (_isActivating)
      _startActivation();
    else
      _stopActivation();
  }
  if (changed) update();
}

// Rewinds the flash first so that each activation plays it from the beginning. The pulse was
// rewound by the last `_stopActivation`, or has not run yet.
void AnimatedRelicIndicator::_startActivation() {
  _flashController.reset(0);
  _flashController.forward();
  _pulseController.repeatReverse();
  // The guard keeps a single callback registered. It goes on after the flash ends, because the
  // pulse still needs a repaint each frame.
  if (!_frame.isActive()) _frame = _frames.addFrameCallback([this](std::int64_t) { onFrame(); });
}

// With the callback cancelled no frame repaints the strip any more; the `update()` at the end of
// `setInputs` shows the resting look.
void AnimatedRelicIndicator::_stopActivation() {
  _pulseController.reset(0);
  _flashController.reset(0);
  _frame.cancel();
}

void AnimatedRelicIndicator::onFrame() { update(); }

RelicIndicatorLook AnimatedRelicIndicator::look() const {
  return RelicIndicatorLook::at(_isActivating, isFlashing(), _flashController.value(), _pulseController.value());
}

void AnimatedRelicIndicator::paintEvent(QPaintEvent*) {
  if (!_relic) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const RelicIndicatorLook l = look();
  const QRectF box = QRectF(rect());
  // Scales about the centre: the origin moves there, the scale applies, and the origin moves back.
  // Without the two moves the strip would grow to the right and down.
  painter.translate(box.center());
  painter.scale(l.scale, l.scale);
  painter.translate(-box.center());
  // A pen straddles its path, so the path is inset by half the border: a width of 3 insets it by
  // 1.5, and the stroke ends at the box edge.
  const QRectF strip = box.adjusted(l.borderWidth / 2, l.borderWidth / 2, -l.borderWidth / 2, -l.borderWidth / 2);
  if (l.glow) paintBoxShadow(painter, strip, kCornerRadius, *l.glow);
  painter.setPen(QPen(l.border, l.borderWidth));
  painter.setBrush(l.background);
  painter.drawRoundedRect(strip, kCornerRadius, kCornerRadius);

  const QRectF inner = box.adjusted(3, 1, -3, -1);
  constexpr double kIcon = 8;
  IconFont::instance().paint(painter, "auto_awesome", QPointF(inner.left() + kIcon / 2, inner.center().y()), kIcon,
                             l.icon);
  QFont font = viewFont(kSmallestTextPx, l.bold);
  if (!l.bold) font.setWeight(QFont::Medium);
  const QFontMetricsF fm(font);
  // The text starts 10 pixels after the inner edge, past the icon and a gap of 2. A box 100 wide
  // leaves 84 for it; one narrower than 16 would go negative, hence the floor at 0.
  const QRectF textBox(inner.left() + kIcon + 2, inner.top(), std::max(0.0, inner.width() - kIcon - 2), inner.height());
  painter.setFont(font);
  painter.setPen(l.text);
  drawBoxedText(painter, textBox, Qt::AlignVCenter | Qt::AlignLeft,
                fm.elidedText(QString::fromStdString(_relic->name), Qt::ElideRight, textBox.width()));
}

}  // namespace zv
