/*
 * Plays short scripted scenes through a StoryController and checks what a DialogueOverlay shows
 * for them. Playback runs as a task; when the controller waits at a line or a choice, the overlay
 * puts up a DialogueBox or a ChoicePanel, and the portraits of those on stage. A tap goes through
 * that panel to the controller, which moves on to the next beat. Some of these steps are deferred,
 * so the helpers call settle before a test looks, and tests run a frame where a change comes with
 * the next one.
 */
#include "screens/story/widgets/dialogue_overlay.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/async/task_scope.h"
#include "game/story/story_controller.h"
#include "screens/story/widgets/choice_panel.h"
#include "screens/story/widgets/dialogue_box.h"
#include "support/screen_fixture.h"
#include "support/shown_widget.h"

namespace zv {
namespace {

StoryBeat overlayLine(std::string text, std::optional<std::string> speaker = std::nullopt) {
  StoryBeat beat{.type = BeatType::dialogue, .speaker = std::move(speaker)};
  beat.text = std::move(text);
  return beat;
}

StoryBeat entering(std::string name, std::string position) {
  StoryBeat beat{.type = BeatType::characterEnter};
  beat.character = std::move(name);
  beat.position = std::move(position);
  return beat;
}

// What lies under the overlay: it counts the clicks that reach it.
class ClickCounter final : public QWidget {
 public:
  using QWidget::QWidget;
  int clicks = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++clicks; }
};

// A story controller on virtual time playing one dialogue scene, under an overlay on a 1280 x 720
// stage whose board counts the clicks it gets.
class DialogueOverlayTest : public test::ScreenFixture {
 protected:
  DialogueOverlayTest() {
    // The catalog is a single shared instance. It is loaded without variables here and reset again
    // in the destructor, so no test leaves its state to the next.
    StoryVariablesCatalog::resetInstance();
    StoryVariablesCatalog::instance().loadFromMap(Json{{"variables", Json::array()}});
    controller = std::make_unique<StoryController>(scheduler, StoryVariablesCatalog::instance());
    stage = std::make_unique<QWidget>();
    stage->resize(1280, 720);
    board = new ClickCounter(stage.get());
    board->setGeometry(stage->rect());
  }
  ~DialogueOverlayTest() override {
    // The order matters. The overlay on the stage follows the controller and the playback task
    // runs on it, so both must be gone before the controller is; the catalog that the controller
    // was given goes last.
    stage.reset();
    QApplication::processEvents();
    tasks.cancelAll();
    controller.reset();
    StoryVariablesCatalog::resetInstance();
  }

  void load(std::vector<StoryBeat> beats) {
    StoryScene scene{.id = "hall", .type = SceneType::dialogue, .beats = std::move(beats)};
    controller->loadEpisode(StoryEpisode{.id = "ep_overlay", .title = "Overlay", .scenes = {std::move(scene)}});
  }
  void play(std::vector<StoryBeat> beats, bool dim = false) {
    load(std::move(beats));
    // The overlay is built after the episode is loaded but before playback starts, so it is there
    // when the controller first waits.
    overlay = new DialogueOverlay(*controller, frames, dim, stage.get());
    test::showExposed(*stage);
    tasks.spawn(controller->startPlayback(), "overlay test playback");
    settle();
  }
  void settle() {
    // Handling Qt events can queue further microtasks, hence the second round. No frame is asked
    // for, so a change that waits for one is still to come.
    scheduler.runMicrotasks();
    QApplication::processEvents();
    scheduler.runMicrotasks();
  }
  // A press and release at a point of the stage, delivered to the widget the window finds there.
  void tapAt(QPoint point) {
    // Asks the stage which widget is at the point instead of naming one, so a tap also shows what
    // the overlay lets through. With no child there the stage takes it.
    QWidget* target = stage->childAt(point);
    if (target == nullptr) target = stage.get();
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(stage.get(), point));
    settle();
  }
  QString shownText() const {
    return overlay->dialogueBox() != nullptr ? overlay->dialogueBox()->displayedText() : QString();
  }
  std::vector<std::string> portraitNames() const {
    std::vector<std::string> names;
    for (DialoguePortrait* portrait : overlay->portraits()) names.push_back(portrait->portrait().name);
    return names;
  }

  std::unique_ptr<StoryController> controller;
  TaskScope tasks;
  std::unique_ptr<QWidget> stage;
  ClickCounter* board = nullptr;
  DialogueOverlay* overlay = nullptr;
};

TEST_F(DialogueOverlayTest, NothingShowsWhileTheControllerDoesNotWaitEvenWithACurrentBeat) {
  // Loaded but not played: there is a current beat, yet the controller is not waiting for input.
  // The overlay is told to dim, so that a veil drawn too early would show.
  load({overlayLine("Not yet.", "eris")});
  overlay = new DialogueOverlay(*controller, frames, true, stage.get());
  test::showExposed(*stage);
  ASSERT_NE(controller->currentBeat(), nullptr);
  ASSERT_FALSE(controller->isWaitingForInput());
  EXPECT_EQ(overlay->area(), DialogueArea::none);
  EXPECT_EQ(overlay->dialogueArea(), nullptr);
  EXPECT_TRUE(overlay->portraits().empty());
  EXPECT_EQ(test::renderWithoutBackground(*overlay).pixelColor(10, 10).alpha(), 0) << "no veil either";
}

TEST_F(DialogueOverlayTest, ALineShowsInTheBoxAtTheBottomAndAClickOnItAdvancesTheScript) {
  play({overlayLine("First.", "eris"), overlayLine("Second.", "PLAYER")});
  ASSERT_EQ(overlay->area(), DialogueArea::dialogueBox);
  DialogueBox* box = overlay->dialogueBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(shownText(), QStringLiteral("First."));
  EXPECT_EQ(box->geometry().width(), 1280);
  EXPECT_EQ(box->geometry().bottom(), 719);
  EXPECT_EQ(portraitNames(), (std::vector<std::string>{"eris"})) << "the speaker came on stage at the centre";

  tapAt(box->mapTo(stage.get(), box->panelRect().center()));
  EXPECT_EQ(board->clicks, 0);
  ASSERT_NE(overlay->dialogueBox(), nullptr);
  EXPECT_EQ(shownText(), QStringLiteral("Second."));
  EXPECT_EQ(overlay->dialogueBox()->nameTabText(), QStringLiteral("You"));

  // The script has no third line, so this tap ends the episode. Settling alone leaves the old box
  // up, and the next frame takes it down together with the portraits.
  tapAt(overlay->dialogueBox()->mapTo(stage.get(), overlay->dialogueBox()->panelRect().center()));
  EXPECT_EQ(controller->currentBeat(), nullptr) << "the episode has ended";
  EXPECT_NE(overlay->dialogueArea(), nullptr) << "the box stays up to the next frame";
  runFrames(1);
  EXPECT_EQ(overlay->area(), DialogueArea::none);
  EXPECT_EQ(overlay->dialogueArea(), nullptr);
  EXPECT_TRUE(overlay->portraits().empty());
}

class DialogueOverlayVeilTest : public DialogueOverlayTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DialogueOverlayVeilTest, TheVeilDimsWhenAskedAndClicksBesideTheBoxReachWhatLiesBeneath) {
  const bool dim = GetParam();
  play({overlayLine("Over the board.", "eris")}, dim);
  EXPECT_EQ(overlay->dimBackground(), dim);
  const QImage drawn = test::renderWithoutBackground(*overlay);
  // 30 % of 255 is 76.5, so 77 with a tolerance of 1 for the rounding.
  EXPECT_NEAR(drawn.pixelColor(10, 10).alpha(), dim ? 77 : 0, 1) << "a black veil at 30 %";
  tapAt(QPoint(10, 10));
  // In the middle of the stage, where the speaker's portrait stands.
  tapAt(QPoint(640, 300));
  EXPECT_EQ(board->clicks, 2) << "neither the veil nor a portrait takes a click";
  EXPECT_EQ(shownText(), QStringLiteral("Over the board."));
}

INSTANTIATE_TEST_SUITE_P(DimmedOrNot, DialogueOverlayVeilTest, ::testing::Bool());

TEST_F(DialogueOverlayTest, PortraitsOfOneGroupOverlapTheLaterOnTopAndOnlyTheSpeakerIsOpaque) {
  play({entering("ann", "left"), entering("bo", "left"), entering("cy", "farRight"), entering("empress", "right"),
        overlayLine("Bo speaks.", "bo"), overlayLine("Ann answers.", "ann")});
  EXPECT_EQ(portraitNames(), (std::vector<std::string>{"ann", "bo", "empress"})) << "farRight has no portrait";
  const std::vector<DialoguePortrait*> shown = overlay->portraits();
  EXPECT_EQ(shown[0]->cardGeometry(), shown[1]->cardGeometry());
  // A card is 200 x 300 and stands 20 from its side, so on the right it starts at 1280 - 20 - 200
  // = 1060.
  EXPECT_EQ(shown[0]->cardGeometry(), QRect(20, 220, 200, 300));
  EXPECT_EQ(shown[2]->cardGeometry(), QRect(1060, 220, 200, 300));
  const QObjectList& order = overlay->children();
  EXPECT_LT(order.indexOf(shown[0]), order.indexOf(shown[1])) << "bo, later on stage, lies on top";
  EXPECT_EQ(shown[1]->shownOpacity(), 1.0);
  EXPECT_EQ(shown[0]->shownOpacity(), DialoguePortrait::kQuietOpacity);
  EXPECT_EQ(shown[2]->shownOpacity(), DialoguePortrait::kQuietOpacity);
  EXPECT_EQ(shown[2]->shownName(), QStringLiteral("Empress"));

  // The line has no typewriter effect and is whole at once, so a single tap advances from bo to
  // ann.
  overlay->dialogueBox()->_handleTap();
  settle();
  ASSERT_EQ(shownText(), QStringLiteral("Ann answers."));
  ASSERT_EQ(overlay->portraits()[0], shown[0]) << "the portraits stay for the next line";
  scheduler.advanceBy(100);
  // Halfway through 200 ms between 1.0 and the quiet 0.7: (1.0 + 0.7) / 2 = 0.85. Ann's portrait
  // rises while bo's falls.
  EXPECT_NEAR(shown[0]->shownOpacity(), 0.85, 1e-9);
  EXPECT_NEAR(shown[1]->shownOpacity(), 0.85, 1e-9);
  scheduler.advanceBy(100);
  EXPECT_EQ(shown[0]->shownOpacity(), 1.0);
  EXPECT_EQ(shown[1]->shownOpacity(), DialoguePortrait::kQuietOpacity);
}

TEST_F(DialogueOverlayTest, AChoiceBeatShowsTheChoicePanelAndAPickGoesToTheController) {
  StoryBeat choice{.type = BeatType::choice};
  choice.text = "Which door?";
  choice.choices = std::vector<StoryChoice>{StoryChoice{.text = "Left", .setFlag = "went_left"},
                                            StoryChoice{.text = "Right", .setFlag = "went_right"}};
  play({choice, overlayLine("Onward.")});
  ASSERT_EQ(overlay->area(), DialogueArea::choicePanel);
  ChoicePanel* panel = overlay->choicePanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->promptText(), QStringLiteral("Which door?"));
  ChoiceButton* right = panel->buttons()[1];
  tapAt(right->mapTo(stage.get(), right->rect().center()));
  // Only the second choice sets this flag, so it proves that the right index arrived.
  EXPECT_TRUE(controller->storyState().hasFlag("went_right"));
  EXPECT_EQ(overlay->area(), DialogueArea::dialogueBox);
  EXPECT_EQ(shownText(), QStringLiteral("Onward."));
}

TEST_F(DialogueOverlayTest, RaisedItTakesItsPanelAlongAndDisposedItShowsNothing) {
  play({overlayLine("Stay on top.", "eris"), overlayLine("Unseen.")});
  // A child added later lies over the earlier ones, so the cover hides the overlay and its box
  // until raise() brings them up.
  auto* cover = new QWidget(stage.get());
  cover->setGeometry(stage->rect());
  cover->show();
  overlay->raise();
  const QObjectList& order = stage->children();
  // The area is a sibling of the overlay on the stage and not its child, so raise() has to move
  // both and keep the area just above.
  EXPECT_EQ(order.indexOf(overlay->dialogueArea()), order.indexOf(overlay) + 1);
  EXPECT_EQ(stage->childAt(overlay->dialogueBox()->mapTo(stage.get(), overlay->dialogueBox()->panelRect().center())),
            overlay->dialogueBox());

  overlay->dispose();
  EXPECT_EQ(overlay->area(), DialogueArea::none);
  EXPECT_EQ(overlay->dialogueArea(), nullptr);
  // Moves the script on from its first line; an overlay still listening would put up a box for the
  // second.
  controller->advanceDialogue();
  settle();
  EXPECT_EQ(overlay->dialogueArea(), nullptr) << "it no longer follows the controller";
}

}  // namespace
}  // namespace zv
