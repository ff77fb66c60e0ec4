/*
 * Keeps one widget per string key on a host and reuses it between builds. A build moves the views
 * still wanted from the old map into a new one, makes those that are lacking, and drops what stays
 * behind in the old map. The new map's order is the stacking order, which the closing layout and
 * raise passes follow.
 */
#include "screens/world/widgets/world_overlay_layer.h"

#include <utility>

namespace zv::world {

WorldOverlayLayer::WorldOverlayLayer(QWidget& host) : _host(host) {}

WorldOverlayLayer::~WorldOverlayLayer() {
  // A view the host has already deleted reads as null here and is skipped, so its retire does not
  // run.
  for (auto& [key, view] : _views) {
    if (!view) continue;
    if (const auto slot = _slots.find(key); slot != _slots.end() && slot->second.retire) slot->second.retire(*view);
    delete view.data();
  }
}

void WorldOverlayLayer::setSlot(std::string_view key, Slot slot) {
  const std::string name(key);
  if (const auto kept = _views.find(name); kept != _views.end()) {
    // This comes before the new slot is stored, because drop looks the key up and must find the
    // retire that belongs to the old view.
    drop(name, kept->second.data());
    _views.erase(kept);
  }
  _slots.insert_or_assign(name, std::move(slot));
}

bool WorldOverlayLayer::hasSlot(std::string_view key) const { return _slots.contains(std::string(key)); }

void WorldOverlayLayer::build(const std::vector<std::string_view>& keys) {
  tsl::ordered_map<std::string, QPointer<QWidget>> shown;
  for (const std::string_view key : keys) {
    const std::string name(key);
    const auto slot = _slots.find(name);
    if (slot == _slots.end() || !slot->second.make) continue;
    QPointer<QWidget> view;
    if (const auto kept = _views.find(name); kept != _views.end()) {
      view = kept->second;
      // Taking the view out of the old map is what saves it from the drop loop after this one.
      _views.erase(kept);
      if (view && slot->second.refresh && !slot->second.refresh(*view)) {
        drop(name, view.data());
        view = nullptr;
      }
    }
    if (!view) {
      view = slot->second.make(_host);
      if (!view) continue;
      view->setObjectName(QString::fromStdString(name));
      // A new view shows what a kept one would from its first frame.
      if (slot->second.refresh) slot->second.refresh(*view);
      // Placing before show keeps the first frame from appearing at a default position. With no
      // area known yet, the view waits for layOut.
      if (!_area.isEmpty()) {
        if (slot->second.place) {
          slot->second.place(*view, _area);
        } else {
          view->setGeometry(_area);
        }
      }
      view->show();
    }
    shown.insert_or_assign(name, view);
  }
  for (auto& [key, view] : _views) drop(key, view.data());
  _views = std::move(shown);
  layOut(_area);
  raiseAll();
}

void WorldOverlayLayer::layOut(QRect area) {
  _area = area;
  // An empty area is remembered, but the views keep the geometry they had.
  if (area.isEmpty()) return;
  for (auto& [key, view] : _views) {
    if (!view) continue;
    // The lookup cannot fail: build keeps views only for keys with a slot, and slots are replaced
    // but not erased.
    const Slot& slot = _slots.at(key);
    if (slot.place) {
      slot.place(*view, area);
    } else {
      view->setGeometry(area);
    }
  }
}

void WorldOverlayLayer::raiseAll() {
  for (auto& [key, view] : _views)
    if (view) view->raise();
}

QWidget* WorldOverlayLayer::view(std::string_view key) const {
  const auto found = _views.find(std::string(key));
  return found == _views.end() ? nullptr : found->second.data();
}

std::vector<std::string> WorldOverlayLayer::shownKeys() const {
  std::vector<std::string> keys;
  for (const auto& [key, view] : _views)
    if (view) keys.push_back(key);
  return keys;
}

void WorldOverlayLayer::drop(const std::string& key, QWidget* view) {
  if (view == nullptr) return;
  if (const auto slot = _slots.find(key); slot != _slots.end() && slot->second.retire) slot->second.retire(*view);
  view->hide();
  view->deleteLater();
}

}  // namespace zv::world
