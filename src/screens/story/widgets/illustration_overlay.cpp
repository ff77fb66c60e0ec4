/*
 * Keeps a stack of pictures, oldest at the bottom, and paints it over the story scene. A new path
 * marks the pictures already there as leaving and pushes its own entry on top; each entry has its
 * own driver, whose value is its opacity. A frame callback repaints during a transition and drops
 * entries that have faded out. layOut stores the rectangles that lookOf and paintContent read, so
 * it has to run again after a change of size, caption, position or scale.
 */
#include "screens/story/widgets/illustration_overlay.h"

#include <QByteArray>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/assets/asset_bundle.h"
#include "screens/story/widgets/parent_fill.h"
#include "screens/story/widgets/story_text.h"
#include "services/qt/qt_text.h"
#include "widgets/frame_ticker.h"
#include "widgets/painting/blur.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/curves.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"

namespace zv {

namespace {

constexpr double kIllustrationShadeOpacity = 0.5;
constexpr double kFrameRadius = 12;
constexpr double kSlideFraction = 0.1;
constexpr double kCaptionTextSize = 14;
constexpr double kCaptionLineHeight = 1.4;
constexpr int kCaptionPaddingX = 16;
constexpr int kCaptionPaddingY = 10;
// Not a minimum for the box but a floor for the room a caption may take: under a narrow picture it
// can still spread to 360, while a short caption gets a narrower box.
constexpr double kCaptionMinWidth = 360;
constexpr QRgb kMissingFill = 0xFF1A1A1A;
constexpr QRgb kMissingInk = 0xFF9E9E9E;
constexpr QRgb kCaptionInk = 0xFFE0E0E0;
constexpr QRgb kCaptionFill = 0xD9140C1C;

// Used both to measure in layOut and to draw in paintContent; the two must share font and line
// height, or the text would not fit its box.
SpacedParagraph captionParagraph(const QString& text) {
  return SpacedParagraph(text, storyFont(kCaptionTextSize, false, true), kCaptionLineHeight, Qt::AlignHCenter);
}

// A failed load gives an empty array, which Content treats like a file it cannot decode.
QByteArray assetBytes(const std::string& path) {
  const auto bytes = AssetBundle::instance().loadBytes(path);
  if (!bytes) return {};
  return QByteArray(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size()));
}

}  // namespace

struct IllustrationOverlay::Content {
  Content(Scheduler& scheduler, std::string shownPath, std::optional<std::string> shownCaption,
          const std::string& position, double shownScale)
      : path(std::move(shownPath)),
        caption(std::move(shownCaption)),
        alignment(illustrationAlignmentFor(position)),
        scale(shownScale),
        isSvg(isSvgPath(path)),
        switching(scheduler, kTransitionMs) {
    const std::optional<std::string> asset = illustrationAssetPath(path);
    const QByteArray bytes = asset ? assetBytes(*asset) : QByteArray();
    // An unreadable vector leaves `picture` null and `missing` false, so it gets no "not found"
    // box.
    if (isSvg) {
      auto vector = std::make_unique<QSvgRenderer>(bytes);
      if (!bytes.isEmpty() && vector->isValid()) picture = std::move(vector);
      return;
    }
    // fromData gives a null image for empty as well as undecodable bytes, so both cases end up as
    // missing.
    raster = QImage::fromData(bytes);
    missing = raster.isNull();
  }

  // Must stay declared before `isSvg`: members are initialised in this order, and isSvgPath reads
  // this member after `shownPath` has been moved from.
  std::string path;
  std::optional<std::string> caption;
  IllustrationAlignment alignment;
  double scale;
  bool isSvg;
  std::unique_ptr<QSvgRenderer> picture;
  QImage raster;
  bool missing = false;
  // The vector drawn once at its frame's size.
  QImage drawn;
  AnimationDriver switching;
  // Turns false when another request replaces the picture; from then on the entry is removed once
  // its value is back at 0.
  bool incoming = true;
  // Set on entering and again on leaving, so a picture leaves in the style of the change that
  // removes it.
  bool slides = false;
  // In overlay coordinates at rest; the slide is added by the painter's translation.
  QRectF frame;
  QRectF captionBox;
};

IllustrationOverlay::IllustrationOverlay(FrameTicker& frames, QWidget* parent) : QWidget(parent), _frames(frames) {
  setObjectName(QStringLiteral("illustrationOverlay"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  new ParentFill(*this);
}

// Defined here because the unique_ptrs in `_contents` need the complete Content type to delete it.
IllustrationOverlay::~IllustrationOverlay() = default;

void IllustrationOverlay::setIllustration(std::optional<std::string> illustrationPath,
                                          std::optional<std::string> caption, std::string position, double scale,
                                          std::string transition, bool visible) {
  const bool content = visible && illustrationPath.has_value();
  const std::string key = content ? *illustrationPath : std::string("empty");
  // Repeating a request does not restart its transition, even if the transition name differs.
  if (key == _key) {
    // The same picture: its caption, place and size follow at once.
    if (content && !_contents.empty() && _contents.back()->incoming) {
      // New entries are pushed last, so the incoming picture, if there is one, is at the back.
      Content& shown = *_contents.back();
      shown.caption = std::move(caption);
      shown.alignment = illustrationAlignmentFor(position);
      shown.scale = scale;
      layOut(shown);
      update();
    }
    return;
  }
  _key = key;
  const bool animated = transition != "none";
  // Without animation the old pictures go at once, which leaves the loop below nothing to reverse.
  if (!animated) _contents.clear();
  for (auto& leaving : _contents) {
    leaving->incoming = false;
    leaving->slides = transition == "slide";
    leaving->switching.reverse();
  }
  if (content) {
    auto entering =
        std::make_unique<Content>(_frames.scheduler(), *illustrationPath, std::move(caption), position, scale);
    entering->slides = transition == "slide";
    // The driver's value is the opacity, so resetting it to 1 shows the picture in full with no
    // fade.
    if (animated)
      entering->switching.forward();
    else
      entering->switching.reset(1.0);
    layOut(*entering);
    _contents.push_back(std::move(entering));
  }
  if (animated && !_contents.empty()) {
    _frame = _frames.addFrameCallback([this](std::int64_t) {
      dropFinished();
      // Requested before the check below, so the end state is still painted when the callback
      // stops itself.
      update();
      const bool moving = std::any_of(_contents.begin(), _contents.end(),
                                      [](const auto& shown) { return shown->switching.isAnimating(); });
      if (!moving) _frame = {};
    });
  }
  update();
}

// An incoming picture also starts at value 0, so the value alone cannot tell a finished entry; it
// must be leaving too.
void IllustrationOverlay::dropFinished() {
  std::erase_if(_contents, [](const std::unique_ptr<Content>& content) {
    return !content->incoming && content->switching.value() <= 0.0;
  });
}

// Treats picture and caption as one column, places it inside the margins, then centres both on its
// middle. In a 1000 by 600 overlay the missing box (300 by 200) with a caption box 40 high makes a
// column of 200 + 12 + 40 = 252, so centred it starts at 300 - 126 = 174 and the caption at 386.
void IllustrationOverlay::layOut(Content& content) const {
  const QRectF inner = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
  SceneSize picture{0, 0};
  if (content.missing) {
    picture = {static_cast<double>(kMissingSize.width()), static_cast<double>(kMissingSize.height())};
  } else {
    SceneSize own{0, 0};
    if (content.picture) own = {content.picture->viewBoxF().width(), content.picture->viewBoxF().height()};
    if (!content.raster.isNull())
      own = {static_cast<double>(content.raster.width()), static_cast<double>(content.raster.height())};
    picture = fitWithin(own, illustrationFrameLimit(width(), height(), content.scale));
  }

  // A default QSizeF is -1 by -1, not zero, so the code below tests isEmpty before it adds the
  // height.
  QSizeF captionSize;
  const QString captionText = content.caption ? toQString(*content.caption) : QString();
  if (!captionText.isEmpty()) {
    const SpacedParagraph text = captionParagraph(captionText);
    // For a picture 300 wide in a 1000 wide overlay: min(936, max(300, 360)) - 32 = 328 for the
    // text.
    const double room = std::min(inner.width(), std::max(picture.width, kCaptionMinWidth)) - 2 * kCaptionPaddingX;
    const double natural = QFontMetricsF(text.font()).horizontalAdvance(captionText) + 2;
    // Stays at least 1 when the overlay is too narrow to leave any room.
    const double textWidth = std::max(1.0, std::min(room, natural));
    captionSize = QSizeF(textWidth + 2 * kCaptionPaddingX, text.heightFor(textWidth) + 2 * kCaptionPaddingY);
  }
  const double columnWidth = std::max(picture.width, captionSize.width());
  const double columnHeight = picture.height + (captionSize.isEmpty() ? 0 : kCaptionGap + captionSize.height());

  double left = inner.center().x() - columnWidth / 2;
  double top = inner.center().y() - columnHeight / 2;
  // Each case moves one axis to the margin; the other keeps the centred value set above.
  switch (content.alignment) {
    case IllustrationAlignment::topCenter:
      top = inner.top();
      break;
    case IllustrationAlignment::bottomCenter:
      top = inner.bottom() - columnHeight;
      break;
    case IllustrationAlignment::centerLeft:
      left = inner.left();
      break;
    case IllustrationAlignment::centerRight:
      left = inner.right() - columnWidth;
      break;
    case IllustrationAlignment::center:
      break;
  }
  // The shared axis keeps the narrower of the two centred on the wider, also when the column sits
  // at the left or right.
  const double middle = left + columnWidth / 2;
  content.frame = QRectF(middle - picture.width / 2, top, picture.width, picture.height);
  content.captionBox = captionSize.isEmpty()
                           ? QRectF()
                           : QRectF(middle - captionSize.width() / 2, top + picture.height + kCaptionGap,
                                    captionSize.width(), captionSize.height());
}

// The slide is a tenth of the height at value 0 and nothing at value 1: 60 pixels down to 0 in an
// overlay 600 high. The offset is eased while the opacity follows the plain value. A leaving
// picture runs the same path backwards and sinks as it fades.
IllustrationOverlay::Shown IllustrationOverlay::lookOf(const Content& content) const {
  const double value = content.switching.value();
  Shown look;
  look.key = content.path;
  look.opacity = value;
  look.offsetY = content.slides ? kSlideFraction * height() * (1.0 - curves::kEaseOutCubic.transform(value)) : 0.0;
  look.isSvg = content.isSvg;
  look.missing = content.missing;
  look.frame = content.frame;
  look.caption = content.captionBox;
  look.captionText = content.caption ? toQString(*content.caption) : QString();
  if (content.missing) look.notFoundText = QStringLiteral("Image not found:\n") + toQString(content.path);
  return look;
}

// Being const it cannot drop finished entries, so it skips them by the same test as dropFinished.
std::vector<IllustrationOverlay::Shown> IllustrationOverlay::shown() const {
  std::vector<Shown> all;
  for (const auto& content : _contents) {
    if (!content->incoming && content->switching.value() <= 0.0) continue;
    all.push_back(lookOf(*content));
  }
  return all;
}

void IllustrationOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (auto& content : _contents) {
    // Frees the old rendering; paintContent makes a new one at the next paint.
    content->drawn = QImage();
    layOut(*content);
  }
}

// Expects the caller to have set the entry's opacity and offset on the painter, so the shade fades
// together with its picture.
void IllustrationOverlay::paintContent(QPainter& painter, Content& content) {
  painter.fillRect(rect(), withAlpha(Qt::black, kIllustrationShadeOpacity));
  const QRectF frame = content.frame;
  if (content.missing) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kMissingFill));
    painter.drawRoundedRect(frame, 8, 8);
    const QColor ink = QColor::fromRgba(kMissingInk);
    IconFont::instance().paint(painter, "hide_image", QPointF(frame.center().x(), frame.top() + 62), 48, ink);
    painter.setFont(storyFont(12));
    painter.setPen(ink);
    drawBoxedText(painter, frame.adjusted(12, 96, -12, -12), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                  lookOf(content).notFoundText);
  } else if (!frame.isEmpty()) {
    // Painted before the clip is set, since the clip would cut away the part of the glow outside
    // the frame.
    paintBoxShadow(
        painter, frame, kFrameRadius,
        BoxShadow{.color = withAlpha(QColor::fromRgba(material::kPurple), 0.45), .spreadRadius = 2, .blurRadius = 28});
    QPainterPath corners;
    corners.addRoundedRect(frame, kFrameRadius, kFrameRadius);
    painter.save();
    painter.setClipPath(corners);
    if (content.picture) {
      const double ratio = devicePixelRatioF();
      const QSize pixels = (frame.size() * ratio).toSize();
      // The size is compared in device pixels, so a new scale for the same path or a move to a
      // screen with another ratio also renders afresh. A frame of 300 by 200 at ratio 2 needs 600
      // by 400.
      if (content.drawn.size() != pixels) {
        content.drawn = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // Set before the painter opens, so that it works in logical units and the target below can
        // be the frame's own size.
        content.drawn.setDevicePixelRatio(ratio);
        // A new QImage holds uninitialised memory, which would show through the transparent parts
        // of the vector.
        content.drawn.fill(Qt::transparent);
        QPainter vector(&content.drawn);
        vector.setRenderHint(QPainter::Antialiasing);
        content.picture->render(&vector, QRectF(QPointF(0, 0), frame.size()));
      }
      painter.drawImage(frame.topLeft(), content.drawn);
    } else if (!content.raster.isNull()) {
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(frame, content.raster);
    }
    // Ends the clip, so the border below is not cut by it.
    painter.restore();
    painter.setPen(QPen(withAlpha(Qt::white, 0.3), 1.5));
    painter.setBrush(Qt::NoBrush);
    // The inset is half the pen's 1.5 width, which puts the outer edge of the border on the
    // frame's edge.
    painter.drawRoundedRect(frame.adjusted(0.75, 0.75, -0.75, -0.75), kFrameRadius, kFrameRadius);
  }
  // Reached for a missing picture too, so its caption still shows.
  if (content.captionBox.isEmpty()) return;
  painter.setPen(QPen(withAlpha(QColor::fromRgba(material::kPurple300), 0.7), 1));
  painter.setBrush(QColor::fromRgba(kCaptionFill));
  painter.drawRoundedRect(content.captionBox.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  // A filled caption box implies a caption, so the fallback is not used. Removing the side padding
  // gives back the text width measured in layOut, so the lines break alike.
  captionParagraph(toQString(content.caption.value_or("")))
      .draw(painter, content.captionBox.adjusted(kCaptionPaddingX, kCaptionPaddingY, -kCaptionPaddingX, 0),
            QColor::fromRgba(kCaptionInk));
}

void IllustrationOverlay::paintEvent(QPaintEvent*) {
  dropFinished();
  if (_contents.empty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  for (auto& content : _contents) {
    const Shown look = lookOf(*content);
    // An incoming picture whose fade has not begun stays in the stack but has nothing to draw yet.
    if (look.opacity <= 0) continue;
    painter.save();
    painter.setOpacity(look.opacity);
    painter.translate(0, look.offsetY);
    paintContent(painter, *content);
    painter.restore();
  }
}

}  // namespace zv
