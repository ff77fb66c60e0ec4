#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstddef>

namespace zv {

class FrameTicker;

namespace world {

class WorldMapTestScreenState;

// The beat the world's dialogue waits on, at the bottom of the world screen: a line in the story's
// dialogue box, which types its text out and advances on a click or on Space or Enter, or a choice
// beat's numbered options, which take the option picked. It shows nothing while no dialogue plays,
// and keeps its box from one line to the next. Only the box takes the pointer; the world keeps the
// rest of the screen.
class WorldDialogueLine {
 public:
  // The box's widest, so that a line reads as one on a wide screen.
  static constexpr int kMaxWidth = 960;

  WorldDialogueLine(WorldMapTestScreenState& state, FrameTicker& frames, QWidget& host);
  WorldDialogueLine(const WorldDialogueLine&) = delete;  // its box points at the state
  WorldDialogueLine& operator=(const WorldDialogueLine&) = delete;
  ~WorldDialogueLine();

  // Follows the state: the current beat's box or options, or nothing.
  void refresh();
  // Lays the box along the bottom of `area`.
  void layOut(QRect area);
  // The box or the options now, or null.
  QWidget* shown() const { return _shown.data(); }

 private:
  void drop();

  WorldMapTestScreenState& _state;
  FrameTicker& _frames;
  QWidget& _host;
  QPointer<QWidget> _shown;
  bool _choice = false;
  // The beat shown: its dialogue (by its first beat's address) and its place in it.
  const void* _shownBeats = nullptr;
  std::size_t _shownIndex = 0;
  QRect _area;
};

}  // namespace world
}  // namespace zv
