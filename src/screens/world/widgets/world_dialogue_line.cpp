#include "screens/world/widgets/world_dialogue_line.h"

#include <algorithm>

#include "core/json/json.h"
#include "screens/story/widgets/choice_panel.h"
#include "screens/story/widgets/dialogue_box.h"
#include "screens/world/world_map_test_screen_state.h"

namespace zv::world {

namespace {

// The world's variables as the story's texts read them.
Json worldLineVariables(const WorldMapTestScreenState& state) {
  Json variables = Json::object();
  for (const auto& [name, value] : state.world.vars) variables[name] = value;
  return variables;
}

}  // namespace

WorldDialogueLine::WorldDialogueLine(WorldMapTestScreenState& state, FrameTicker& frames, QWidget& host)
    : _state(state), _frames(frames), _host(host) {}

WorldDialogueLine::~WorldDialogueLine() {
  if (auto* box = qobject_cast<DialogueBox*>(_shown.data())) box->dispose();
  delete _shown.data();
}

void WorldDialogueLine::refresh() {
  const StoryBeat* beat = _state.currentBeat();
  if (beat == nullptr) {
    drop();
    return;
  }
  const bool choice = beat->choices.has_value() && !beat->choices->empty();
  const void* beats = _state.beats.data();
  const bool sameBeat = beats == _shownBeats && _state.beatIndex == _shownIndex;
  const StoryTextSet flags(_state.world.flags.begin(), _state.world.flags.end());
  if (_shown && choice == _choice) {
    if (auto* panel = qobject_cast<ChoicePanel*>(_shown.data())) {
      if (!sameBeat) panel->setContent(*beat, *beat->choices, flags, worldLineVariables(_state));
    } else if (auto* box = qobject_cast<DialogueBox*>(_shown.data())) {
      box->setVariables(worldLineVariables(_state));
      if (!sameBeat) box->setBeat(*beat);
    }
  } else {
    drop();
    WorldMapTestScreenState* state = &_state;
    if (choice) {
      _shown = new ChoicePanel(
          *beat, *beat->choices, [state](int index) { state->pickChoice(static_cast<std::size_t>(index)); }, flags,
          worldLineVariables(_state), _frames, &_host);
    } else {
      _shown = new DialogueBox(
          *beat, [state] { state->advanceBeat(); }, _frames, worldLineVariables(_state), true,
          DialogueBox::kCharacterDelayMs, &_host);
    }
    _choice = choice;
    _shown->setObjectName(QStringLiteral("worldDialogueLine"));
    _shown->show();
  }
  _shownBeats = beats;
  _shownIndex = _state.beatIndex;
  layOut(_area);
  _shown->raise();
}

void WorldDialogueLine::layOut(QRect area) {
  _area = area;
  if (!_shown || area.isEmpty()) return;
  const int width = std::min(area.width(), kMaxWidth);
  const int height = std::min(area.height(), _shown->heightForWidth(width));
  _shown->setGeometry(area.left() + (area.width() - width) / 2, area.bottom() + 1 - height, width, height);
}

void WorldDialogueLine::drop() {
  _shownBeats = nullptr;
  _shownIndex = 0;
  if (!_shown) return;
  // The box may be the one whose click or key is being handled right now: it goes once that event
  // is over.
  QWidget* gone = _shown.data();
  _shown = nullptr;
  if (auto* box = qobject_cast<DialogueBox*>(gone)) box->dispose();
  gone->hide();
  gone->deleteLater();
}

}  // namespace zv::world
