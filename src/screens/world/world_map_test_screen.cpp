#include "screens/world/world_map_test_screen.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "audio/sound_manager.h"
#include "navigation/app_navigator.h"
#include "navigation/nav_ext.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/world/widgets/world_dialogue_line.h"
#include "screens/world/widgets/world_hud.h"
#include "screens/world/widgets/world_view.h"
#include "screens/world/world_map_test_screen_state.h"
#include "widgets/after_frame_queue.h"
#include "widgets/frame_ticker.h"
#include "widgets/painting/material_colors.h"
#include "widgets/progress_ring.h"

namespace zv::world {

namespace {

// The collision button while the overlay shows: the red accent at 85 %.
QColor collisionOnFill() {
  QColor fill = QColor::fromRgba(material::kRedAccent);
  fill.setAlphaF(0.85);
  return fill;
}

}  // namespace

WorldMapTestScreen::WorldMapTestScreen(ScreenContext& context, QWidget* parent)
    : QWidget(parent), _context(context), _frames(context.frames) {
  setObjectName(QStringLiteral("worldMapTestScreen"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  _state = std::make_unique<WorldMapTestScreenState>(WorldMapPorts{
      .scheduler = context.scheduler,
      .playSpot = [this](std::string spot) { playSpot(std::move(spot)); },
      .afterFrame = [this](std::function<void()> step) { _afterFrame->schedule(std::move(step)); },
      .startFrames = [this] { startFrames(); },
      .seed = context.newRandom("world_map").nextU64(),
  });
  buildParts();
  _changes = _state->addListener([this] { refreshParts(); });
  refreshParts();
  // The world hears the keys before any view from the very start: a key held while the first zone
  // loads is walking once it stands.
  QApplication::instance()->installEventFilter(this);
  _filtering = true;
  _state->start();
}

WorldMapTestScreen::~WorldMapTestScreen() {
  if (_filtering) QApplication::instance()->removeEventFilter(this);
  _filtering = false;
  _state->dispose();
  _frameCallback = {};
  _changes = {};
  _afterFrame->dispose();
  _tasks.cancelAll();
  // The view and the line listen to the state, so they go first.
  _line.reset();
  delete _view;
  _view = nullptr;
}

void WorldMapTestScreen::registerRoute(RouteTable& routes, ScreenContext& context) {
  routes.add(std::string(kRoute), [&context] { return std::make_unique<WorldMapTestScreen>(context); });
}

QString WorldMapTestScreen::hintText(std::size_t zoneCount, std::string_view zoneName) {
  QString text = QStringLiteral("Tap to move \u00B7 WASD/Arrows \u00B7 ");
  if (zoneCount >= 2) text += QStringLiteral("[ ] swap zone \u00B7 ");
  return text + QString::fromUtf8(zoneName.data(), static_cast<qsizetype>(zoneName.size()));
}

// --- Parts ---------------------------------------------------------------------------------------

void WorldMapTestScreen::buildParts() {
  _view = new WorldView(*_state, this);
  _afterFrame = std::make_unique<AfterFrameQueue>(_context.scheduler, *_view);
  _view->setOnPainted([this] { _afterFrame->framePainted(); });

  _loading = new ProgressRing(_frames, 36, QColor::fromRgba(ProgressRing::kDefaultColor), this);
  _loading->setObjectName(QStringLiteral("worldLoading"));

  _back = new WorldHudButton("arrow_back", QString(), this);
  _back->setObjectName(QStringLiteral("worldBack"));
  connect(_back, &TapArea::tapped, this, [this] { backOrFallback(this, kMainMenuRoute); });

  _zoneButton = new WorldHudButton("swap_horiz", QString(), this);
  _zoneButton->setObjectName(QStringLiteral("worldZoneButton"));
  connect(_zoneButton, &TapArea::tapped, this, [this] { _tasks.spawn(_state->cycleZone(+1), "zone button"); });

  _collisionButton = new WorldHudButton("grid_on", QStringLiteral("Collision"), this);
  _collisionButton->setObjectName(QStringLiteral("worldCollisionButton"));
  connect(_collisionButton, &TapArea::tapped, this, [this] {
    _state->showCollision = !_state->showCollision;
    _state->notifyListeners();
  });

  _hint = new WorldHint(this);
  _hint->setObjectName(QStringLiteral("worldHint"));

  _line = std::make_unique<WorldDialogueLine>(*_state, _frames, *this);

  _overlayLayer = new QWidget(this);
  _overlayLayer->setObjectName(QStringLiteral("worldOverlayLayer"));
  _overlayLayer->hide();
}

void WorldMapTestScreen::refreshParts() {
  const bool ready = _state->zone.has_value();
  const std::size_t zoneCount = _state->zonePaths.size();
  _loading->setVisible(!ready);
  _view->setVisible(ready);
  _back->setVisible(ready);
  _collisionButton->setVisible(ready);
  // The dialogue's box stands where the hint does.
  _hint->setVisible(ready && _state->currentBeat() == nullptr);
  _zoneButton->setVisible(ready && zoneCount >= 2);
  if (ready) {
    _zoneButton->setText(QStringLiteral("Zone %1/%2").arg(_state->zoneIndex + 1).arg(zoneCount));
    _collisionButton->setFill(_state->showCollision ? collisionOnFill() : QColor::fromRgba(WorldHudButton::kOffFill));
    _hint->setText(hintText(zoneCount, _state->zone->name));
    _line->refresh();
  }
  layoutParts();
}

void WorldMapTestScreen::layoutParts() {
  const int w = width();
  const int h = height();
  _view->setGeometry(rect());
  _overlayLayer->setGeometry(rect());
  const QSize ring = _loading->sizeHint();
  _loading->setGeometry((w - ring.width()) / 2, (h - ring.height()) / 2, ring.width(), ring.height());
  _back->setGeometry(QRect(QPoint(kEdgeMargin, kEdgeMargin), _back->sizeHint()));
  int top = kEdgeMargin;
  if (_zoneButton->isVisibleTo(this)) {
    const QSize size = _zoneButton->sizeHint();
    _zoneButton->setGeometry(w - kEdgeMargin - size.width(), top, size.width(), size.height());
    top += size.height() + kButtonGap;
  }
  const QSize collision = _collisionButton->sizeHint();
  _collisionButton->setGeometry(w - kEdgeMargin - collision.width(), top, collision.width(), collision.height());
  const QSize hint = _hint->sizeHint();
  _hint->setGeometry((w - hint.width()) / 2, h - kHintBottomMargin - hint.height(), hint.width(), hint.height());
  _line->layOut(rect());
  _overlayLayer->raise();
}

QWidget* WorldMapTestScreen::dialogueLine() const { return _line->shown(); }

void WorldMapTestScreen::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), Qt::black);
}

void WorldMapTestScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutParts();
}

// --- Frames and sounds ----------------------------------------------------------------------------

void WorldMapTestScreen::startFrames() {
  if (_frameCallback.isActive()) return;
  _frameCallback = _frames.addFrameCallback([this](std::int64_t elapsedMs) { _state->onTick(elapsedMs * 1000); });
}

void WorldMapTestScreen::playSpot(std::string spot) {
  _tasks.spawn(SoundManager::instance().playSpot(std::move(spot)), "world sound");
}

// --- Keys ----------------------------------------------------------------------------------------

bool WorldMapTestScreen::takesKeys() const {
  if (!isVisible() || !window()->isActiveWindow()) return false;
  const auto* navigator = dynamic_cast<const AppNavigator*>(findNavigator(this));
  return navigator == nullptr || navigator->currentPage() == this;
}

std::optional<WorldKeyEvent> WorldMapTestScreen::worldKeyOf(const QKeyEvent& event) {
  WorldKey key = WorldKey::other;
  switch (event.key()) {
    case Qt::Key_Up:
      key = WorldKey::arrowUp;
      break;
    case Qt::Key_Down:
      key = WorldKey::arrowDown;
      break;
    case Qt::Key_Left:
      key = WorldKey::arrowLeft;
      break;
    case Qt::Key_Right:
      key = WorldKey::arrowRight;
      break;
    case Qt::Key_W:
      key = WorldKey::w;
      break;
    case Qt::Key_A:
      key = WorldKey::a;
      break;
    case Qt::Key_S:
      key = WorldKey::s;
      break;
    case Qt::Key_D:
      key = WorldKey::d;
      break;
    case Qt::Key_Space:
      key = WorldKey::space;
      break;
    case Qt::Key_I:
      key = WorldKey::i;
      break;
    case Qt::Key_M:
      key = WorldKey::m;
      break;
    case Qt::Key_Escape:
      key = WorldKey::escape;
      break;
    case Qt::Key_BracketLeft:
      key = WorldKey::bracketLeft;
      break;
    case Qt::Key_BracketRight:
      key = WorldKey::bracketRight;
      break;
    default:
      return std::nullopt;
  }
  const bool press = event.type() == QEvent::KeyPress;
  // A press with Ctrl, Alt or Meta is the app's shortcut, not a step; a release always lets go.
  if (press && (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return std::nullopt;
  if (event.isAutoRepeat()) return WorldKeyEvent{key, KeyPhase::repeat};
  return WorldKeyEvent{key, press ? KeyPhase::down : KeyPhase::up};
}

bool WorldMapTestScreen::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      break;
    case QEvent::ApplicationDeactivate:
      // The keys let go while another application has the keyboard never reach the world.
      _state->heldKeys.clear();
      return false;
    case QEvent::WindowDeactivate:
      if (watched == window()) _state->heldKeys.clear();
      return false;
    default:
      return false;
  }
  // A window hands its key on to its widgets, where the world takes it: each key is seen once.
  if (!watched->isWidgetType()) return false;
  if (!takesKeys()) {
    _state->heldKeys.clear();
    return false;
  }
  const std::optional<WorldKeyEvent> key = worldKeyOf(static_cast<const QKeyEvent&>(*event));
  return key && _state->handleKey(*key);
}

}  // namespace zv::world
