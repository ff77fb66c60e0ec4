/*
 * Draws a character's portrait from a vector or raster image and falls back to a coloured tile
 * when neither can be had. The picture widget takes the bundled asset while it is built, then may
 * replace it from a posted step with a file from the developer checkout. Each replacement goes
 * through showRaster, showVector or showFallback, which keep at most one kind of image and ask for
 * a repaint. The outer portrait fixes the square size, places the picture inside it, paints the
 * border itself and leaves the glow to a separate layer that it rebuilds on a change of parent.
 */
#include "widgets/ai_character_portrait.h"

#include <QByteArray>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSvgRenderer>

#include <algorithm>
#include <optional>

#include "config/developer_checkout.h"
#include "core/assets/asset_bundle.h"
#include "core/assets/safe_path.h"
#include "core/async/scheduler.h"
#include "core/platform/file_system.h"
#include "services/qt/qt_text.h"
#include "widgets/box_shadow_layer.h"
#include "widgets/painting/card_art_images.h"
#include "widgets/painting/portrait_painting.h"
#include "widgets/temp_art_overlay.h"

namespace zv {

namespace {

constexpr std::string_view kAssetPrefix = "assets/";
constexpr std::string_view kAiCharacterPortraitLogTag = "[Portrait]";

// A renderer object exists even when its SVG could not be parsed. Turning that case into null lets
// the callers and paintEvent treat a non-null _vector as drawable.
std::unique_ptr<QSvgRenderer> validVector(std::unique_ptr<QSvgRenderer> vector) {
  if (!vector || !vector->isValid()) return nullptr;
  return vector;
}

std::unique_ptr<QSvgRenderer> vectorFromAsset(const std::string& assetPath) {
  const auto bytes = AssetBundle::instance().loadBytes(assetPath);
  if (!bytes || bytes->empty()) return nullptr;
  const QByteArray data(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size()));
  return validVector(std::make_unique<QSvgRenderer>(data));
}

std::unique_ptr<QSvgRenderer> vectorFromFile(const std::filesystem::path& file) {
  return validVector(std::make_unique<QSvgRenderer>(QString::fromStdString(file.string())));
}

}  // namespace

// --- PortraitPicture ------------------------------------------------------------------------------

std::string PortraitPicture::assetPathFor(std::string_view portraitPath) {
  if (portraitPath.starts_with(kAssetPrefix)) return std::string(portraitPath);
  return std::string(kAssetPrefix) + std::string(portraitPath);
}

PortraitPicture::PortraitPicture(std::string_view portraitPath, std::string_view characterName, QColor primary,
                                 QColor accent, double cornerRadius, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent),
      _initial(AIPortraitPainter::initialOf(characterName)),
      _primary(primary),
      _accent(accent),
      _cornerRadius(cornerRadius) {
  setObjectName(QStringLiteral("portraitPicture"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // An empty path never touches the assets or the disk.
  if (portraitPath.empty()) return;
  // The prefixed path is normalized before any lookup, and both the asset and the checkout copy
  // are found by the result. With no result the constructor stops here, and _source stays at its
  // initial colorFallback.
  const auto assetPath = normalizeRelativePath(assetPathFor(portraitPath), kAiCharacterPortraitLogTag);
  if (!assetPath) return;
  const bool vector = isVectorPath(portraitPath);
  if (vector) {
    showVector(vectorFromAsset(*assetPath), Source::assetVector);
  } else {
    showRaster(CardArtImages::instance().assetImage(*assetPath), Source::assetImage);
  }

  const auto checkoutCopy = DeveloperCheckout::fileFor(*assetPath);
  if (!checkoutCopy) return;
  // The widget may be deleted before the posted step runs; the QPointer then reads null and the
  // step does nothing. The file path is captured by value because the local optional is gone by
  // then.
  QPointer<PortraitPicture> self(this);
  scheduler.post([self, file = *checkoutCopy, vector] {
    if (self == nullptr || !FileSystem::instance().isFile(file)) return;
    if (vector) {
      self->showVector(vectorFromFile(file), Source::fileVector);
    } else {
      self->showRaster(CardArtImages::instance().fileImage(file), Source::fileImage);
    }
  });
}

PortraitPicture::~PortraitPicture() = default;

// Clears the vector first because paintEvent prefers _vector over _raster: a renderer left in
// place would hide the new image. A null image ends in the colour tile, whatever source was
// passed.
void PortraitPicture::showRaster(QImage image, Source source) {
  _vector.reset();
  _vectorFrame = QImage();
  _raster = std::move(image);
  if (_raster.isNull()) {
    showFallback();
    return;
  }
  _source = source;
  update();
}

void PortraitPicture::showVector(std::unique_ptr<QSvgRenderer> vector, Source source) {
  _raster = QImage();
  // The cached frame belongs to the previous renderer. At an unchanged size paintEvent would go on
  // drawing it, so it has to be emptied here.
  _vectorFrame = QImage();
  _vector = std::move(vector);
  if (!_vector) {
    showFallback();
    return;
  }
  _source = source;
  update();
}

void PortraitPicture::showFallback() {
  _raster = QImage();
  _vector.reset();
  _vectorFrame = QImage();
  _source = Source::colorFallback;
  update();
}

void PortraitPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area(rect());
  if (_cornerRadius > 0) {
    QPainterPath corners;
    corners.addRoundedRect(area, _cornerRadius, _cornerRadius);
    painter.setClipPath(corners);
  }
  if (_vector) {
    const double ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The SVG is rendered again only when the size in device pixels changes or the cache was
    // emptied. A 40 by 40 widget at ratio 1.5 needs a 60 by 60 frame.
    if (_vectorFrame.size() != pixels && !pixels.isEmpty()) {
      _vectorFrame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
      // Set before the painter is opened, so that the drawing below uses the widget's logical
      // coordinates while filling all the device pixels.
      _vectorFrame.setDevicePixelRatio(ratio);
      _vectorFrame.fill(Qt::transparent);
      QPainter frame(&_vectorFrame);
      frame.setRenderHint(QPainter::Antialiasing);
      QSizeF box = _vector->viewBoxF().size();
      // An SVG without a usable view box is measured by its default size; if that is empty too,
      // the scale of 1.0 avoids a division by zero.
      if (box.isEmpty()) box = QSizeF(_vector->defaultSize());
      // Cover-fitted: the picture fills the square, cropped about its centre.
      const double scale = box.isEmpty() ? 1.0 : std::max(area.width() / box.width(), area.height() / box.height());
      // For a 100 by 200 box in a 50 by 50 area the scale is max(0.5, 0.25) = 0.5, so 50 by 100 is
      // rendered and 25 is cut off at the top and at the bottom.
      const QSizeF shown = box * scale;
      _vector->render(&frame, QRectF(area.center() - QPointF(shown.width() / 2, shown.height() / 2), shown));
    }
    painter.drawImage(area, _vectorFrame);
    return;
  }
  if (!_raster.isNull()) {
    drawImageCover(painter, area, _raster);
    return;
  }
  AIPortraitPainter::paintColorFallback(painter, area, _initial, _primary, _accent);
}

// --- AICharacterPortrait --------------------------------------------------------------------------

AICharacterPortrait::AICharacterPortrait(AIPersonalityRef personality, double size, bool showFrame,
                                         Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), _personality(std::move(personality)), _size(size), _showFrame(showFrame) {
  setObjectName(QStringLiteral("aiCharacterPortrait"));
  // Rounds to the nearest whole pixel, so 47.6 gives 48. The border and radius fractions below
  // still use the unrounded size.
  const int side = static_cast<int>(size + 0.5);
  setFixedSize(side, side);
  if (!_personality) return;
  const AICharacter& character = _personality->character;
  const CharacterAppearance& look = character.appearance;
  _primary = AIPortraitPainter::colorOf(look.primaryColor);
  _accent = AIPortraitPainter::colorOf(look.accentColor);
  setAccessibleName(toQString(character.name));

  const double inset = showFrame ? AIPortraitPainter::kBorderWidth * size : 0.0;
  const double radius = showFrame ? AIPortraitPainter::kPictureCornerRadius * size : 0.0;
  _picture = new PortraitPicture(look.portraitPath, character.name, _primary, _accent, radius, scheduler);
  // The geometry goes to the widget that wrap returns, which need not be _picture itself.
  QWidget* shown = TempArtOverlay::wrap(_picture, look.isTemp, this);
  // The inset is rounded once and taken off both sides, which keeps the picture centred: an inset
  // of 2.6 gives an edge of 3, and a side of 100 leaves 94.
  const int edge = static_cast<int>(inset + 0.5);
  shown->setGeometry(edge, edge, side - 2 * edge, side - 2 * edge);
  // Needed although event() also does this: an event sent while the QWidget base is being built
  // does not reach this class's override.
  updateGlow();
}

// If the layer has already been destroyed elsewhere, the QPointer reads null and the delete does
// nothing.
AICharacterPortrait::~AICharacterPortrait() { delete _glow; }

void AICharacterPortrait::updateGlow() {
  if (!_showFrame || !_personality || parentWidget() == nullptr) return;
  if (_glow == nullptr) _glow = new BoxShadowLayer(this);
  QColor glow = _primary;
  glow.setAlphaF(static_cast<float>(AIPortraitPainter::kGlowOpacity));
  _glow->setShadows({BoxShadow{.color = glow,
                               .spreadRadius = AIPortraitPainter::kGlowSpread * _size,
                               .blurRadius = AIPortraitPainter::kGlowBlur * _size}},
                    AIPortraitPainter::kCornerRadius * _size);
}

bool AICharacterPortrait::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) {
    // The layer was made for the former parent. Deleting it also nulls the QPointer, so updateGlow
    // builds a new one, or none when the portrait now has no parent.
    delete _glow;
    updateGlow();
  }
  return QWidget::event(event);
}

void AICharacterPortrait::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!_personality) {
    AIPortraitPainter::paintPlaceholder(painter, QRectF(rect()));
    return;
  }
  if (_showFrame) AIPortraitPainter::paintFrameBorder(painter, width(), _primary);
}

}  // namespace zv
