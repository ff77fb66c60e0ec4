/*
 * Keeps one sprite widget per displayed character and places them along the bottom edge of the
 * stage. setCharacters matches the new groups against the sprites in _placed, reuses or creates
 * sprites, deletes the leftovers and then restacks and lays out the rest; a resize repeats the
 * layout alone.
 */
#include "screens/story/widgets/character_layer.h"

#include <algorithm>
#include <utility>

#include "screens/story/widgets/parent_fill.h"

namespace zv {

CharacterLayer::CharacterLayer(StageCharacters characters, std::optional<std::string> activeSpeaker,
                               FrameTicker& frames, QWidget* parent)
    : QWidget(parent), _frames(frames) {
  setObjectName(QStringLiteral("characterLayer"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  new ParentFill(*this);
  setCharacters(std::move(characters), std::move(activeSpeaker));
}

void CharacterLayer::setCharacters(StageCharacters characters, std::optional<std::string> activeSpeaker) {
  _characters = std::move(characters);
  _activeSpeaker = std::move(activeSpeaker);
  std::vector<Placed> next;
  for (const StageGroup& group : stageGroups(_characters, _activeSpeaker)) {
    for (const CharacterDisplayConfig& config : group.sprites) {
      // A sprite stays while its character stays in the same place.
      const auto kept = std::find_if(_placed.begin(), _placed.end(), [&](const Placed& placed) {
        return placed.sprite != nullptr && placed.position == group.position &&
               placed.sprite->config().characterId == config.characterId;
      });
      if (kept != _placed.end()) {
        kept->sprite->setConfig(config);
        next.push_back(*kept);
        // Clearing the old entry marks the sprite as taken: a second config with the same place
        // and character cannot claim it, and the delete loop below passes over the null.
        kept->sprite = nullptr;
        continue;
      }
      auto* sprite = new CharacterSprite(config, _frames, this);
      // A child created under an already visible parent stays hidden until shown.
      sprite->show();
      next.push_back(Placed{group.position, sprite});
    }
  }
  for (const Placed& gone : _placed) delete gone.sprite;
  _placed = std::move(next);
  // Reused sprites keep their old stacking, so raising all in list order restores the drawing
  // order.
  for (const Placed& placed : _placed) placed.sprite->raise();
  _layOut();
}

std::vector<CharacterSprite*> CharacterLayer::sprites() const {
  std::vector<CharacterSprite*> shown;
  for (const Placed& placed : _placed) shown.push_back(placed.sprite);
  return shown;
}

void CharacterLayer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _layOut();
}

// Must run after setConfig, since a new scale changes the body width that stageLeft uses.
void CharacterLayer::_layOut() {
  for (const Placed& placed : _placed) {
    const double w = placed.sprite->bodySize().width();
    placed.sprite->standAt(QPointF(stageLeft(placed.position, width(), w), height()));
  }
}

}  // namespace zv
