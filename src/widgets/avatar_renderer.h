#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/subscription.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "models/avatar_config.h"
#include "models/avatar_item.h"
#include "models/avatar_loadout.h"
#include "widgets/painting/avatar_painter.h"

namespace zv {

class FrameTicker;

// One worn item waiting for its picture: where it goes on the canvas and at what depth.
struct AvatarPendingLayer {
  AvatarItem item;
  double x = 0.0;
  double y = 0.0;
  std::int64_t zOrder = 0;
};

// What a loadout asks to be drawn, before any picture is loaded.
struct AvatarLoadPlan {
  // Relative to "assets/"; none without a body configuration.
  std::optional<std::string> bodyPath;
  // In the loadout's order; unknown item ids are left out.
  std::vector<AvatarPendingLayer> layers;
  // Every slot a worn item hides.
  std::set<AvatarSlot> hiddenSlots;
};

// A player's avatar, drawn whole or as a portrait cut from the top of the canvas, fitted to the
// space it is given: the body with the worn items layered over it. The pictures load together as
// steps on the scheduler, shared through the avatar image cache; meanwhile a small progress ring
// turns. Only another loadout or configuration loads again; of overlapping loads, the newest one's
// result is the one shown.
class AvatarRenderer final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kProgressSize = 24;
  static constexpr double kProgressStroke = 2.0;
  static constexpr QRgb kProgressColor = 0xFF90CAF9;
  // One turn of the progress ring.
  static constexpr std::int64_t kProgressTurnMs = 1333;

  // Places, depths and hidden slots of the worn items: the item's offset plus the body's anchor for
  // its slot; its own depth override, else the slot's default depth, else 0.
  static AvatarLoadPlan planLayers(const AvatarLoadout& loadout, const AvatarItemCatalogue& items,
                                   const AvatarConfig& config);

  // No background colour leaves the space unfilled (transparent).
  AvatarRenderer(AvatarLoadout loadout, AvatarItemCatalogue items, AvatarConfig config, AvatarDisplayMode displayMode,
                 std::optional<QColor> background, FrameTicker& frames, QWidget* parent = nullptr);
  ~AvatarRenderer() override;

  // Loads again when the loadout or the configuration is another one; the items, the display mode
  // and the background only change what is drawn from the pictures already loaded.
  void setLoadout(AvatarLoadout loadout);
  void setConfig(AvatarConfig config);
  void setItems(AvatarItemCatalogue items);
  void setDisplayMode(AvatarDisplayMode mode);
  void setBackgroundColor(std::optional<QColor> color);

  const AvatarLoadout& loadout() const { return _loadout; }
  AvatarDisplayMode displayMode() const { return _displayMode; }
  bool isLoading() const { return _loading; }
  const QImage& bodyImage() const { return _body; }
  const std::vector<AvatarLayer>& layers() const { return *_layers; }
  const std::set<AvatarSlot>& hiddenSlots() const { return _hiddenSlots; }
  // What is drawn once loaded.
  AvatarPicture picture() const;

  QSize sizeHint() const override;

 Q_SIGNALS:
  // A load finished and its pictures are shown.
  void loaded();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void loadImages();
  Task<void> runLoad(std::uint64_t generation, AvatarLoadPlan plan);
  void setLoading(bool loading);
  // The shown part composed at the canvas's own size and reduced to `target` device pixels in one
  // averaging step, kept until the size, the mode or the pictures change: drawn straight from the
  // canvas, a small portrait would keep only every fourth or fifth pixel of the art.
  const QImage& reducedPicture(const QRectF& source, QSize target);

  AvatarLoadout _loadout;
  AvatarItemCatalogue _items;
  AvatarConfig _config;
  AvatarDisplayMode _displayMode;
  std::optional<QColor> _background;
  FrameTicker& _frames;

  bool _loading = true;
  QImage _body;
  std::shared_ptr<const std::vector<AvatarLayer>> _layers;
  std::set<AvatarSlot> _hiddenSlots;
  std::uint64_t _generation = 0;
  QImage _reduced;
  struct ReducedKey {
    QSize target;
    AvatarDisplayMode mode = AvatarDisplayMode::fullBody;
    std::uint64_t generation = 0;
    bool operator==(const ReducedKey&) const = default;
  };
  ReducedKey _reducedFor;
  double _progressTurn = 0.0;
  Subscription _progressFrames;
  // Last: its loads end before the rest of the renderer goes.
  TaskScope _loads;
};

}  // namespace zv
