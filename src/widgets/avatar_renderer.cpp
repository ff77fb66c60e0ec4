/*
 * Loads the pictures of an avatar's body and worn items in a coroutine and paints them fitted to
 * the widget. A changed loadout or configuration starts a load: the plan is worked out at once,
 * the images are awaited, and the result replaces the shown state in one go. A generation counter
 * ties this together, since it discards overtaken loads and also marks which pictures the cached
 * reduction was made from. While a load is under way paintEvent draws only the progress ring, so
 * the earlier pictures are not shown.
 */
#include "widgets/avatar_renderer.h"

#include <QPainter>

#include <algorithm>
#include <utility>

#include "core/async/completer.h"
#include "widgets/frame_ticker.h"
#include "widgets/painting/avatar_image_cache.h"

namespace zv {

AvatarLoadPlan AvatarRenderer::planLayers(const AvatarLoadout& loadout, const AvatarItemCatalogue& items,
                                          const AvatarConfig& config) {
  AvatarLoadPlan plan;
  const AvatarBodyConfig* body = config.getBodyConfig(loadout.bodyType);
  if (body != nullptr) plan.bodyPath = body->assetPath;
  for (const auto& [slotName, itemId] : loadout.equipped) {
    const auto found = items.find(itemId);
    if (found == items.end()) continue;
    const AvatarItem& item = found->second;
    // Hidden slots are gathered from the plan, so an item hides its slots even if its own picture
    // later fails to load. An id the catalogue doesn't know hides nothing.
    if (item.hideSlots) plan.hiddenSlots.insert(item.hideSlots->begin(), item.hideSlots->end());
    double x = item.offsetX;
    double y = item.offsetY;
    if (body != nullptr) {
      // An item offset of 10 with an anchor at 5 lands at 15; without a body or an anchor for the
      // slot the offset stands alone.
      if (const AvatarAnchorPoint* anchor = body->anchorFor(item.slot)) {
        x += anchor->x;
        y += anchor->y;
      }
    }
    // The item's own default depth is not used here: the slot's depth in this configuration is.
    const std::int64_t z = item.zOrderOverride.value_or(config.defaultZOrderFor(item.slot));
    plan.layers.push_back({.item = item, .x = x, .y = y, .zOrder = z});
  }
  return plan;
}

AvatarRenderer::AvatarRenderer(AvatarLoadout loadout, AvatarItemCatalogue items, AvatarConfig config,
                               AvatarDisplayMode displayMode, std::optional<QColor> background, FrameTicker& frames,
                               QWidget* parent)
    : QWidget(parent),
      _loadout(std::move(loadout)),
      _items(std::move(items)),
      _config(std::move(config)),
      _displayMode(displayMode),
      _background(background),
      _frames(frames),
      _layers(std::make_shared<const std::vector<AvatarLayer>>()) {
  setObjectName(QStringLiteral("avatarRenderer"));
  loadImages();
}

AvatarRenderer::~AvatarRenderer() = default;

void AvatarRenderer::setLoadout(AvatarLoadout loadout) {
  if (loadout == _loadout) return;
  _loadout = std::move(loadout);
  loadImages();
}

void AvatarRenderer::setConfig(AvatarConfig config) {
  if (config == _config) return;
  _config = std::move(config);
  loadImages();
}

// Only stores the catalogue: planLayers reads it at the next load, and neither a load nor a
// repaint starts here.
void AvatarRenderer::setItems(AvatarItemCatalogue items) { _items = std::move(items); }

void AvatarRenderer::setDisplayMode(AvatarDisplayMode mode) {
  _displayMode = mode;
  update();
}

void AvatarRenderer::setBackgroundColor(std::optional<QColor> color) {
  _background = color;
  update();
}

// The layers are shared, not copied. A finished load installs a new vector instead of changing the
// old one, so a picture taken earlier keeps its own layers.
AvatarPicture AvatarRenderer::picture() const {
  return {.body = _body,
          .layers = _layers,
          .displayMode = _displayMode,
          .canvasWidth = static_cast<int>(_config.canvasWidth),
          .canvasHeight = static_cast<int>(_config.canvasHeight),
          .portraitCropFraction = _config.portraitCropFraction,
          .customCrop = _loadout.customCrop,
          .hiddenSlots = _hiddenSlots};
}

QSize AvatarRenderer::sizeHint() const {
  const QRectF source = AvatarPainter::sourceRect(_displayMode, static_cast<int>(_config.canvasWidth),
                                                  static_cast<int>(_config.canvasHeight), _config.portraitCropFraction,
                                                  _loadout.customCrop);
  constexpr int kHintHeight = 256;
  if (source.height() <= 0) return {kHintHeight, kHintHeight};
  // The width follows the shape of the shown part: a 512 by 1024 source gives 128 by 256. A source
  // without height is caught above, before the division.
  return {static_cast<int>(kHintHeight * source.width() / source.height() + 0.5), kHintHeight};
}

void AvatarRenderer::loadImages() {
  // Comes before the spawn, so that it cannot undo the setLoading(false) with which a load ends.
  setLoading(true);
  const std::uint64_t generation = ++_generation;
  _loads.spawn(runLoad(generation, planLayers(_loadout, _items, _config)), "avatar load");
}

// The plan is taken by value and lives in the coroutine's frame, so a loadout, catalogue or
// configuration changed during an await does not affect this load.
Task<void> AvatarRenderer::runLoad(std::uint64_t generation, AvatarLoadPlan plan) {
  Scheduler& scheduler = _frames.scheduler();
  AvatarImageCache& cache = AvatarImageCache::instance();
  // Every picture is asked for at once, so they load side by side; the answers are taken in order.
  std::optional<Future<QImage>> body;
  if (plan.bodyPath) body = cache.request(*plan.bodyPath, scheduler);
  struct Requested {
    Future<QImage> image;
    std::optional<Future<QImage>> mask;
  };
  std::vector<Requested> requested;
  requested.reserve(plan.layers.size());
  for (const AvatarPendingLayer& pending : plan.layers) {
    Requested r{.image = cache.request(pending.item.assetPath, scheduler), .mask = std::nullopt};
    if (pending.item.pixelMaskPath) r.mask = cache.request(*pending.item.pixelMaskPath, scheduler);
    requested.push_back(std::move(r));
  }

  QImage bodyImage;
  if (body) bodyImage = co_await *body;
  auto layers = std::make_shared<std::vector<AvatarLayer>>();
  for (std::size_t i = 0; i < plan.layers.size(); ++i) {
    QImage image = co_await requested[i].image;
    QImage mask;
    if (requested[i].mask) mask = co_await *requested[i].mask;
    // An item whose picture is missing is dropped; one whose mask is missing is drawn whole.
    if (image.isNull()) continue;
    const AvatarPendingLayer& pending = plan.layers[i];
    layers->push_back({.image = std::move(image),
                       .x = pending.x,
                       .y = pending.y,
                       .zOrder = pending.zOrder,
                       .mask = std::move(mask),
                       .slot = pending.item.slot});
  }
  // The sort is stable, so items of equal depth keep the plan's order: depths 3, 1, 3 become 1,
  // then the first 3, then the second.
  std::stable_sort(layers->begin(), layers->end(),
                   [](const AvatarLayer& a, const AvatarLayer& b) { return a.zOrder < b.zOrder; });

  // A load overtaken by a newer one keeps nothing: the newest loadout is the one on screen.
  if (generation != _generation) co_return;
  // Nothing is awaited between the generation check and the end of these assignments, so body,
  // layers and hidden slots always come from the same load. An overtaken load also leaves _loading
  // set, for the newest one to clear.
  _body = std::move(bodyImage);
  _layers = std::move(layers);
  _hiddenSlots = std::move(plan.hiddenSlots);
  setLoading(false);
  // Emitted last, so a directly connected listener already finds the new pictures and isLoading()
  // false.
  Q_EMIT loaded();
}

void AvatarRenderer::setLoading(bool loading) {
  _loading = loading;
  // A load that starts during another keeps the running callback, and the ring turns on without a
  // jump.
  if (loading && !_progressFrames.isActive()) {
    _progressFrames = _frames.addFrameCallback([this](std::int64_t elapsedMs) {
      // The remainder gives the fraction of the current turn: 2000 ms leaves 667 of 1333, about
      // half way round.
      _progressTurn = static_cast<double>(elapsedMs % kProgressTurnMs) / kProgressTurnMs;
      update();
    });
  } else if (!loading) {
    _progressFrames.cancel();
  }
  update();
}

void AvatarRenderer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (_background) painter.fillRect(rect(), *_background);
  if (_loading) {
    const QRectF ring(QRectF(rect()).center() - QPointF(kProgressSize / 2.0, kProgressSize / 2.0),
                      QSizeF(kProgressSize, kProgressSize));
    QPen pen(QColor::fromRgba(kProgressColor), kProgressStroke, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // The pen is centred on its path, so the path moves in by half the stroke to keep the ring
    // within kProgressSize.
    const double inset = kProgressStroke / 2;
    // A quarter-and-a-bit arc that goes round once per turn.
    const int start = static_cast<int>((90.0 - 360.0 * _progressTurn) * 16);
    painter.drawArc(ring.adjusted(inset, inset, -inset, -inset), start, 100 * 16);
    return;
  }
  const AvatarPainter shown(picture());
  const QRectF source = shown.sourceRect();
  const AvatarPlacement place = AvatarPainter::placement(source, QSizeF(size()));
  // Only a shrunken avatar takes the path through the cached reduction; at full size or larger it
  // is painted directly.
  if (place.scale >= 1.0 || source.isEmpty()) {
    shown.paint(painter, QSizeF(size()));
    return;
  }
  const QRectF target(place.offset, source.size() * place.scale);
  // The target is in logical units and the cache in device pixels. A 512 by 1024 source at scale
  // 0.125 covers 64 by 128, which is 128 by 256 pixels at ratio 2. At least one pixel is kept each
  // way, since an empty image could not be cached.
  const QSize pixels = (target.size() * devicePixelRatioF()).toSize().expandedTo(QSize(1, 1));
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, reducedPicture(source, pixels));
}

const QImage& AvatarRenderer::reducedPicture(const QRectF& source, QSize target) {
  // The generation rises when a load starts, before its pictures arrive. That is still a sound
  // key, because paintEvent does not come here until the load has ended. Crop and canvas changes
  // arrive through the loadout or the configuration and so raise it too.
  const ReducedKey key{.target = target, .mode = _displayMode, .generation = _generation};
  if (key == _reducedFor && !_reduced.isNull()) return _reduced;
  const QSize whole = source.size().toSize().expandedTo(QSize(1, 1));
  QImage composed(whole, QImage::Format_ARGB32_Premultiplied);
  composed.fill(Qt::transparent);
  {
    // The inner block ends this painter before the composed image is scaled.
    QPainter canvas(&composed);
    canvas.setRenderHint(QPainter::Antialiasing);
    AvatarPainter(picture()).paint(canvas, QSizeF(whole));
  }
  _reduced = composed.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  _reducedFor = key;
  return _reduced;
}

}  // namespace zv
