#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "game/story/stage/scene_layout.h"
#include "screens/story/widgets/character_sprite.h"

namespace zv {

class FrameTicker;

// The characters on the story stage at their five places, drawn from far left to far right, a
// later character of one place over an earlier one. It fills its parent and lets the pointer
// through.
class CharacterLayer final : public QWidget {
  Q_OBJECT

 public:
  CharacterLayer(StageCharacters characters, std::optional<std::string> activeSpeaker, FrameTicker& frames,
                 QWidget* parent = nullptr);

  void setCharacters(StageCharacters characters, std::optional<std::string> activeSpeaker);
  // In drawing order.
  std::vector<CharacterSprite*> sprites() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Placed {
    CharacterPosition position;
    CharacterSprite* sprite;
  };
  void _layOut();

  FrameTicker& _frames;
  StageCharacters _characters;
  std::optional<std::string> _activeSpeaker;
  std::vector<Placed> _placed;
};

}  // namespace zv
