/*
 * Builds the scenes of the story stage from its separate layers, without the gameplay screen
 * around them. A StageSpec says what a picture holds, and StoryStage creates just the layers it
 * needs, stacked in the order they are created. When the spec has beats, a real StoryController
 * plays them as a one-scene episode and feeds the dialogue and illustration layers; without beats,
 * characters and questions are handed to their widgets directly. Playback starts after layout, and
 * then a short stretch of virtual time lets the fades move on.
 */
#include "story_sheets.h"

#include <QApplication>
#include <QEnterEvent>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/task_scope.h"
#include "game/story/story_controller.h"
#include "game/story/story_variables.h"
#include "screens/story/widgets/background_layer.h"
#include "screens/story/widgets/character_layer.h"
#include "screens/story/widgets/choice_panel.h"
#include "screens/story/widgets/dialogue_box.h"
#include "screens/story/widgets/dialogue_overlay.h"
#include "screens/story/widgets/illustration_overlay.h"
#include "screens/story/widgets/question_overlay.h"

namespace zv::screenshots {

namespace {

// A line without a speaker keeps the field empty, as the narrator's line does.
StoryBeat sceneLine(BeatType type, std::string text, std::optional<std::string> speaker = std::nullopt) {
  StoryBeat beat{.type = type, .speaker = std::move(speaker)};
  beat.text = std::move(text);
  return beat;
}

StoryBeat sceneEntrance(std::string name, std::string position, std::string expression) {
  StoryBeat beat{.type = BeatType::characterEnter};
  beat.character = std::move(name);
  beat.position = std::move(position);
  beat.expression = std::move(expression);
  return beat;
}

// What one picture of the story stage holds.
struct StageSpec {
  std::optional<std::string> background;
  // Beats played up to the one the picture waits on; none: no dialogue layer.
  std::vector<StoryBeat> beats;
  // Characters placed directly on the stage, independent of the beats: those who enter through
  // beats are shown by the dialogue overlay instead.
  StageCharacters characters;
  // Has an effect just when characters is not empty, since it is handed to that layer alone.
  std::optional<std::string> activeSpeaker;
  // Shown directly through a QuestionOverlay, without a controller or playback.
  std::optional<StoryBeat> question;
  // A zero-based index into the choice panel's buttons. It needs beats that end in a choice; an
  // index past the last button makes at() throw.
  std::optional<int> hoveredChoice;
};

// The story stage as the gameplay screen stacks it: background, characters, illustration, the
// dialogue overlay (dimmed) and a question over everything, each fed as the screen feeds it.
class StoryStage final : public QWidget, public SceneActor {
 public:
  // Sibling widgets in Qt lie over those created before them, so the order of creation in this
  // constructor is the stacking order. Moving a block changes what covers what.
  StoryStage(SceneContext& scene, StageSpec spec) : _spec(std::move(spec)) {
    setObjectName(QStringLiteral("storyStage"));
    resize(scene.size);
    StoryVariablesCatalog::instance().loadFromMap(Json{{"variables", Json::array()}});
    _background = new BackgroundLayer(_spec.background, scene.frames, BackgroundTransition::fade,
                                      BackgroundLayer::kTransitionMs, this);
    markAsOverlay(_background);
    if (!_spec.characters.empty()) {
      auto* characters = new CharacterLayer(_spec.characters, _spec.activeSpeaker, scene.frames, this);
      markAsOverlay(characters);
      for (CharacterSprite* sprite : characters->sprites()) markAsOverlay(sprite);
    }
    _illustration = new IllustrationOverlay(scene.frames, this);
    markAsOverlay(_illustration);
    if (!_spec.beats.empty()) {
      // The controller exists only for a spec with beats. _story and _overlay are thus both set or
      // both null, which onLaidOut relies on when it tests just _story.
      _story = std::make_unique<StoryController>(scene.scheduler, StoryVariablesCatalog::instance());
      _story->setStoryState(StoryState::initial().withVariable("player_name", "Ann"));
      // Connected before playback can start, so that an illustration beat, even the first one,
      // reaches the layer created above.
      _story->onIllustration = [this](const std::string& path, const std::optional<std::string>& caption,
                                      const std::string& position, double scale, const std::string& transition,
                                      bool show) {
        _illustration->setIllustration(path, caption, position, scale, transition, show);
      };
      StoryScene stage{
          .id = "stage", .type = SceneType::dialogue, .background = _spec.background, .beats = _spec.beats};
      // Loading just makes the episode ready. Playback waits for onLaidOut, when the widgets have
      // their final sizes.
      _story->loadEpisode(StoryEpisode{.id = "ep_pictures", .title = "Pictures", .scenes = {std::move(stage)}});
      // Holds on to the controller by reference, which is why the destructor deletes the overlay
      // before the controller goes.
      _overlay = new DialogueOverlay(*_story, scene.frames, true, this);
      markAsOverlay(_overlay);
    }
    if (_spec.question) {
      // The answer callback does nothing, because the picture shows the question while it is still
      // open.
      auto* question = new QuestionOverlay(
          *_spec.question, Json{{"player_gender", "female"}}, [](const std::string&) {}, scene.frames, this);
      markAsOverlay(question);
    }
  }
  // The order matters. Playback is cancelled first so no task goes on using the controller, then
  // the overlay that refers to it is deleted, and the controller is disposed of last. Left to Qt,
  // the overlay would outlive _story, since child widgets are deleted after the members.
  ~StoryStage() override {
    _tasks.cancelAll();
    delete _overlay;
    if (_story) _story->dispose();
  }

  void onLaidOut(SceneContext& scene) override {
    if (_story) {
      _tasks.spawn(_story->startPlayback(), "picture playback");
      // Lets playback run on to the beat it waits at and then lets Qt build the widgets for it.
      // The dialogue area, portraits and choice buttons looked up below may not exist earlier.
      scene.scheduler.runMicrotasks();
      QApplication::processEvents();
      if (QWidget* area = _overlay->dialogueArea()) markAsOverlay(area);
      for (DialoguePortrait* portrait : _overlay->portraits()) markAsOverlay(portrait);
      if (_spec.hoveredChoice && _overlay->choicePanel() != nullptr) {
        ChoiceButton* button = _overlay->choicePanel()->buttons().at(static_cast<std::size_t>(*_spec.hoveredChoice));
        // A made-up enter event puts the button in its hover state without a real pointer, whose
        // position would differ between machines.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(button, &enter);
      }
    }
    // Runs for stages without a story as well, so that the background's fade and the other layers'
    // animations move on before the picture.
    scene.scheduler.advanceBy(600);
    QApplication::processEvents();
  }

 private:
  StageSpec _spec;
  BackgroundLayer* _background = nullptr;
  IllustrationOverlay* _illustration = nullptr;
  DialogueOverlay* _overlay = nullptr;
  std::unique_ptr<StoryController> _story;
  TaskScope _tasks;
};

// The spec is copied into the lambda and copied again for the stage, so the scene owns its data
// and its builder can run repeatedly. 900 is the scene's time.
Scene stageScene(std::string name, StageSpec spec) {
  return Scene{
      std::move(name),
      [spec](SceneContext& scene) -> std::unique_ptr<QWidget> { return std::make_unique<StoryStage>(scene, spec); },
      900};
}

// Fills the left, center and far right positions, so a background can be judged with figures
// across its width. The map's key repeats the characterId of its entry.
StageCharacters threeOnStage() {
  StageCharacters stage;
  stage.insert_or_assign(
      "eris",
      CharacterDisplayConfig{.characterId = "eris", .expression = "smirk", .position = CharacterPosition::left});
  stage.insert_or_assign(
      "empress",
      CharacterDisplayConfig{.characterId = "empress", .expression = "serene", .position = CharacterPosition::center});
  stage.insert_or_assign("old_gatekeeper", CharacterDisplayConfig{.characterId = "old_gatekeeper",
                                                                  .expression = "neutral",
                                                                  .position = CharacterPosition::farRight});
  return stage;
}

StoryBeat questionOf(std::optional<std::string> kind) {
  StoryBeat beat{.type = BeatType::question};
  beat.text = "Before we go on, traveller: what name shall the academy know you by?";
  beat.questionKind = std::move(kind);
  beat.questionVariable = "player_name";
  // An empty kind compares unequal to "choice" and so takes the text question with its hint. The
  // choice question replaces the wording set above and adds options, but keeps the same variable.
  if (beat.questionKind == std::optional<std::string>("choice")) {
    beat.text = "Will you take the Fool's card and walk through the gate?";
    beat.questionOptions = std::vector<QuestionOption>{{.label = "Yes, I am ready", .value = "yes"},
                                                       {.label = "Not yet - tell me more", .value = "more"},
                                                       {.label = "No", .value = "no"}};
  } else {
    beat.questionHint = "Your name";
  }
  return beat;
}

}  // namespace

std::vector<Scene> storyScenes() {
  std::vector<Scene> scenes;
  StoryBeat spoken = sceneLine(BeatType::dialogue,
                               "So you are the one the cards chose, {name}. Stand straight: the Empress is "
                               "watching, and the Magician never misses a slouch.",
                               "eris");
  // Three entrances come before the line, so playback passes through them and waits with the whole
  // cast on stage while Eris speaks.
  scenes.push_back(stageScene(
      "story_dialogue_portraits",
      StageSpec{.background = "academy_entrance",
                .beats = {sceneEntrance("eris", "left", "smirk"), sceneEntrance("empress", "center", "serene"),
                          sceneEntrance("magician", "right", "mysterious"), spoken}}));
  scenes.push_back(stageScene(
      "story_dialogue_narrator",
      StageSpec{.background = "library",
                .beats = {sceneLine(BeatType::narrator,
                                    "Dust hangs in the lamplight. Somewhere above the stacks a book turns its own "
                                    "pages, slowly, as if it were reading you back.")}}));
  // Two of the four choices carry a condition, one on a flag being absent and one on a flag being
  // present. The stage adds nothing but player_name to the initial state, so neither flag is set
  // by these pictures.
  StoryBeat choice{.type = BeatType::choice};
  choice.text = "The fountain whispers your name. What do you do, {name}?";
  choice.choices =
      std::vector<StoryChoice>{StoryChoice{.text = "Kneel and listen to the water"},
                               StoryChoice{.text = "Toss a coin and make a wish", .condition = "!flag:spent_last_coin"},
                               StoryChoice{.text = "Walk on: whispers are for the weak", .condition = "flag:met_eris"},
                               StoryChoice{.text = "Call for the Empress"}};
  // Index 1 hovers the panel's second button.
  scenes.push_back(
      stageScene("story_choice_hover", StageSpec{.background = "courtyard", .beats = {choice}, .hoveredChoice = 1}));
  scenes.push_back(stageScene("story_question_choice",
                              StageSpec{.background = "headmistress_chamber", .question = questionOf("choice")}));
  scenes.push_back(
      stageScene("story_question_text", StageSpec{.background = "starfield", .question = questionOf(std::nullopt)}));

  // Makes one scene for each id the background layer knows, so a new background gets its picture
  // without a change here. The id is copied into strings because the scene keeps it beyond this
  // loop. There are no beats, so no controller or dialogue overlay is created.
  for (std::string_view id : knownBackgroundIds())
    scenes.push_back(stageScene(
        "story_background_" + std::string(id),
        StageSpec{
            .background = std::string(id), .characters = threeOnStage(), .activeSpeaker = std::string("empress")}));

  StoryBeat gates{.type = BeatType::illustration};
  gates.illustrationPath = "places/academy_gates.svg";
  gates.illustrationCaption = "The gates of the Arcana Academy, as {name} first saw them";
  gates.illustrationPosition = "top";
  gates.illustrationScale = 0.9;
  gates.text = "The gates stood open, as if they had been waiting for you all along.";
  scenes.push_back(stageScene("story_illustration_top", StageSpec{.background = "academy_entrance", .beats = {gates}}));
  // Leaves position and scale at the beat's defaults, unlike the gates above, which set both.
  StoryBeat lost{.type = BeatType::illustration};
  lost.illustrationPath = "places/lost_map.png";
  lost.illustrationCaption = "A map that no one has seen";
  lost.text = "The page where the map should be is blank.";
  scenes.push_back(stageScene("story_illustration_missing", StageSpec{.background = "library", .beats = {lost}}));
  return scenes;
}

}  // namespace zv::screenshots
