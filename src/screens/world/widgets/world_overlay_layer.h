#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

namespace zv::world {

// The views over the world, each kept under its key from one build to the next so that it keeps
// its own state (a typewriter under way, a selection). A key has a slot: how its view is made,
// brought up to date and placed. Each build names the keys that show, bottom first; a view whose
// key is left out goes, one whose key has no slot shows nothing. The views are children of the
// host, stacked above whatever the host raised before them, so where no view lies a tap reaches
// the world below.
class WorldOverlayLayer {
 public:
  struct Slot {
    // Makes the key's view on `parent`; called when the key shows and has no view yet.
    std::function<QWidget*(QWidget& parent)> make;
    // Brings the view up to date at every build, a new one included; false when a kept one no
    // longer fits (a dialogue line giving way to a choice) and is made afresh. May be empty.
    std::function<bool(QWidget& view)> refresh{};
    // Runs before the view goes; may be empty.
    std::function<void(QWidget& view)> retire{};
    // Places the view in `area` (the host's rect); empty: the view fills it.
    std::function<void(QWidget& view, QRect area)> place{};
  };

  explicit WorldOverlayLayer(QWidget& host);
  WorldOverlayLayer(const WorldOverlayLayer&) = delete;  // its views are the host's children
  WorldOverlayLayer& operator=(const WorldOverlayLayer&) = delete;
  ~WorldOverlayLayer();

  // The slot of `key`, replacing any before; a view already made for it is dropped.
  void setSlot(std::string_view key, Slot slot);
  bool hasSlot(std::string_view key) const;

  // Shows the views of `keys`, bottom first, and drops the others.
  void build(const std::vector<std::string_view>& keys);
  // Places every view shown in `area`.
  void layOut(QRect area);
  // Raises the views again in their order, over anything the host raised meanwhile.
  void raiseAll();

  // The view kept under `key`, or null.
  QWidget* view(std::string_view key) const;
  // The keys whose views show, bottom first.
  std::vector<std::string> shownKeys() const;

 private:
  // Hides the view and deletes it once the event being handled (maybe its own click) is over.
  void drop(const std::string& key, QWidget* view);

  QWidget& _host;
  tsl::ordered_map<std::string, Slot> _slots;
  tsl::ordered_map<std::string, QPointer<QWidget>> _views;
  QRect _area;
};

}  // namespace zv::world
