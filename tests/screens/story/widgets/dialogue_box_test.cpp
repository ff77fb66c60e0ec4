/*
 * Checks how a DialogueBox reveals its text, reacts to clicks and keys, and settles its colours,
 * name tab and focus. The fixture's show puts a box at the bottom of a stage that records the keys
 * the box lets through, and the box's callback counts into advances. A click, Space or Enter has
 * two meanings, depending on isTyping: while the text is being revealed it finishes the text,
 * afterwards it advances. Tests of the reveal therefore set the time with the scheduler first and
 * then act. The stage owns the box, so loops delete it before showing another.
 */
#include "screens/story/widgets/dialogue_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/screen_fixture.h"
#include "support/shown_widget.h"

namespace zv {
namespace {

StoryBeat boxBeat(BeatType type, std::optional<std::string> text, std::optional<std::string> speaker = std::nullopt,
                  std::optional<std::string> effect = std::nullopt) {
  StoryBeat beat{.type = type, .speaker = std::move(speaker)};
  beat.text = std::move(text);
  beat.textEffect = std::move(effect);
  return beat;
}

// Where the box stands: it records the keys the box passes on and leaves them unhandled, so that
// a key comes back accepted only when the box took it.
class BoxKeyRecorder final : public QWidget {
 public:
  int presses = 0;
  int releases = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Key events arrive marked as accepted, so without ignore() a key that the box had passed on
    // would look as if the box had taken it.
    ++presses;
    event->ignore();
  }
  void keyReleaseEvent(QKeyEvent* event) override {
    ++releases;
    event->ignore();
  }
};

// A box at the bottom of a 1280 x 720 scene, counting its advances.
class DialogueBoxTest : public test::ScreenFixture {
 protected:
  DialogueBox& show(StoryBeat beat, Json variables = Json::object()) {
    stage.resize(1280, 720);
    box = new DialogueBox(
        std::move(beat), [this] { ++advances; }, frames, std::move(variables), true, DialogueBox::kCharacterDelayMs,
        &stage);
    box->setGeometry(0, 720 - box->heightForWidth(1280), 1280, box->heightForWidth(1280));
    test::showExposed(stage);
    return *box;
  }
  void click(QPoint at) { QTest::mouseClick(box, Qt::LeftButton, {}, at); }
  void clickPanel() { click(box->panelRect().center()); }
  // Sends a key to the box as the window delivers it: an ignored key goes on to the stage.
  bool sendKey(QEvent::Type type, int key, bool autoRepeat = false) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(box, &event);
    return event.isAccepted();
  }

  BoxKeyRecorder stage;
  DialogueBox* box = nullptr;
  int advances = 0;
};

TEST_F(DialogueBoxTest, TheTypewriterRevealsALetterEvery30MsAndTheMarkShowsWhenTypingHasEnded) {
  show(boxBeat(BeatType::dialogue, "Hello", "eris", "typewriter"));
  EXPECT_TRUE(box->isTyping());
  EXPECT_EQ(box->displayedText(), QString());
  // One letter per 30 ms tick, checked 1 ms before the tick and at it: at 29 ms nothing shows, at
  // 30 ms "H", at 150 ms "Hello".
  const char* shown[] = {"H", "He", "Hel", "Hell", "Hello"};
  for (int tick = 0; tick < 5; ++tick) {
    scheduler.advanceBy(29);
    EXPECT_EQ(box->revealedCount(), tick) << "just before tick " << tick + 1;
    scheduler.advanceBy(1);
    EXPECT_EQ(box->displayedText(), QString::fromLatin1(shown[tick])) << "at " << (tick + 1) * 30 << " ms";
  }
  EXPECT_TRUE(box->isTyping()) << "all five letters show at 150 ms; typing ends on the sixth tick";
  EXPECT_EQ(box->continueOpacity(), 0.0);
  // The sixth tick, at 180 ms, finds no letter left and ends the typing, and with that the mark
  // appears. Reaching the end by itself must not advance the story.
  scheduler.advanceBy(30);
  EXPECT_FALSE(box->isTyping());
  EXPECT_GT(box->continueOpacity(), 0.0);
  EXPECT_EQ(advances, 0);
}

TEST_F(DialogueBoxTest, AClickWhileTypingShowsTheWholeTextAndOnlyTheNextClickAdvances) {
  show(boxBeat(BeatType::dialogue, "Hello {name}", "eris", "typewriter"), Json{{"player_name", "Ann"}});
  // Two ticks, so the click comes in the middle of the reveal.
  scheduler.advanceBy(60);
  ASSERT_EQ(box->displayedText(), QStringLiteral("He"));
  clickPanel();
  EXPECT_EQ(box->displayedText(), QStringLiteral("Hello Ann"));
  EXPECT_FALSE(box->isTyping());
  EXPECT_EQ(advances, 0);
  // Time for ten more ticks, to catch a reveal that went on after the click.
  scheduler.advanceBy(300);
  EXPECT_EQ(box->displayedText(), QStringLiteral("Hello Ann")) << "the reveal has stopped";
  click(box->nameTabRect().center());
  EXPECT_EQ(advances, 1) << "the name tab advances like the panel";
}

// Once the text is out the box repaints only its blinking mark: the window must keep showing what
// the box draws afresh.
TEST_F(DialogueBoxTest, WhileTheMarkBlinksTheWindowShowsWhatTheBoxDrawsAfresh) {
  show(boxBeat(BeatType::dialogue, "Hello", "eris", "typewriter"));
  // Frames are run singly with Qt's events after each, so that pending partial repaints reach the
  // window. The pictures are compared after frames 29, 59 and 89.
  for (int frame = 0; frame < 90; ++frame) {
    scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
    QApplication::processEvents();
    if (frame % 30 != 29) continue;
    const test::PictureDifference difference = test::differenceOf(test::shownOnScreen(stage), test::drawnAfresh(stage));
    EXPECT_EQ(difference.pixels, 0) << "after frame " << frame << ", by up to " << difference.largest;
  }
  EXPECT_FALSE(box->isTyping());
}

TEST_F(DialogueBoxTest, WithoutTheTypewriterEffectTheTextShowsWholeAndTheFirstClickAdvances) {
  // The effect has to match "typewriter" exactly: another name, or the same word with a capital,
  // counts as no effect.
  for (const std::optional<std::string>& effect :
       {std::optional<std::string>{}, std::optional<std::string>{"fade"}, std::optional<std::string>{"Typewriter"}}) {
    advances = 0;
    show(boxBeat(BeatType::dialogue, "At once.", "eris", effect));
    EXPECT_FALSE(box->isTyping()) << effect.value_or("(none)");
    EXPECT_EQ(box->displayedText(), QStringLiteral("At once."));
    clickPanel();
    EXPECT_EQ(advances, 1) << effect.value_or("(none)");
    delete box;
  }
}

TEST_F(DialogueBoxTest, ABeatWithoutTextIsAnEmptyPanelWithTheMarkThatStillAdvances) {
  for (const std::optional<std::string>& text : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
    advances = 0;
    show(boxBeat(BeatType::dialogue, text, std::nullopt, "typewriter"));
    EXPECT_FALSE(box->isTyping());
    EXPECT_EQ(box->displayedText(), QString());
    // The panel keeps more height than its two inner paddings, so there is still something to
    // click on.
    EXPECT_GT(box->panelRect().height(), 2 * DialogueBox::kInnerPadding);
    scheduler.advanceBy(250);
    EXPECT_GT(box->continueOpacity(), 0.0);
    clickPanel();
    EXPECT_EQ(advances, 1);
    delete box;
  }
}

TEST_F(DialogueBoxTest, OnlyTheKeyDownOfSpaceOrEnterActsAndIsConsumed) {
  show(boxBeat(BeatType::dialogue, "Hold the key.", "eris", "typewriter"));
  scheduler.advanceBy(30);
  EXPECT_TRUE(sendKey(QEvent::KeyPress, Qt::Key_Space));
  EXPECT_FALSE(box->isTyping()) << "the first key-down finishes the text";
  EXPECT_EQ(advances, 0);
  // Holding the key down must not skip lines: only the first press counts, so the repeats come
  // back unaccepted.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(sendKey(QEvent::KeyPress, Qt::Key_Space, true));
  EXPECT_FALSE(sendKey(QEvent::KeyRelease, Qt::Key_Space));
  EXPECT_FALSE(sendKey(QEvent::KeyPress, Qt::Key_A));
  EXPECT_FALSE(sendKey(QEvent::KeyPress, Qt::Key_Escape));
  EXPECT_EQ(advances, 0) << "repeats, the key-up and other keys do nothing";
  // Three repeats, A and Escape make five.
  EXPECT_EQ(stage.presses, 5) << "they go on to what holds the box";
  EXPECT_EQ(stage.releases, 1);
  // The text is already whole, so both presses advance.
  EXPECT_TRUE(sendKey(QEvent::KeyPress, Qt::Key_Return));
  EXPECT_TRUE(sendKey(QEvent::KeyPress, Qt::Key_Enter));
  EXPECT_EQ(advances, 2);
  EXPECT_EQ(stage.presses, 5);
}

TEST_F(DialogueBoxTest, TheSpeakerDecidesTheTabTheItalicsAndTheBorder) {
  struct Row {
    BeatType type;
    std::optional<std::string> speaker;
    bool tab;
    const char* tabText;
    QRgb border;
  };
  // The tab needs a dialogue beat with a speaker: "narrator" as the speaker still gets one, while
  // a narrator beat gets none even with "eris" as its speaker. Italics and the narrator border go
  // by the beat's type, not by the speaker's name. In "darkKnight" the id is split at its capital
  // into two words.
  for (const Row& row : {Row{BeatType::dialogue, "PLAYER", true, "You", 0xFF367C39},
                         Row{BeatType::dialogue, "darkKnight", true, "Dark Knight", 0xFF616161},
                         Row{BeatType::dialogue, "narrator", true, "Narrator", 0xFF595959},
                         Row{BeatType::dialogue, std::nullopt, false, "", 0xFF616161},
                         Row{BeatType::narrator, "eris", false, "", DialogueBox::kNarratorBorder},
                         Row{BeatType::narrator, std::nullopt, false, "", DialogueBox::kNarratorBorder}}) {
    show(boxBeat(row.type, "A line.", row.speaker));
    const std::string who = row.speaker.value_or("(nobody)");
    EXPECT_EQ(box->hasNameTab(), row.tab) << who;
    EXPECT_EQ(box->nameTabText(), QString::fromUtf8(row.tabText)) << who;
    EXPECT_EQ(box->borderColor().rgba(), row.border) << who;
    EXPECT_EQ(box->isTextItalic(), row.type == BeatType::narrator) << who;
    if (row.tab) {
      EXPECT_EQ(box->nameTabColor().rgba(), row.border) << who;
      // bottom() is the last row inside the rectangle, so the panel starts one below it with no
      // gap.
      EXPECT_EQ(box->nameTabRect().bottom() + 1, box->panelRect().top()) << "the tab sits on the panel";
    }
    delete box;
  }
}

TEST_F(DialogueBoxTest, OnlyTheTabAndThePanelTakeThePointer) {
  show(boxBeat(BeatType::dialogue, "Click me.", "eris"));
  // childAt returns null where no child takes the point, and a click there goes to the stage
  // itself.
  const QPoint margin = box->mapTo(&stage, QPoint(4, box->height() - 4));
  EXPECT_EQ(stage.childAt(margin), nullptr) << "the margin lets the click through";
  EXPECT_EQ(stage.childAt(box->mapTo(&stage, box->panelRect().center())), box);
  EXPECT_EQ(stage.childAt(box->mapTo(&stage, box->nameTabRect().center())), box);
  const QPoint besideTab = box->mapTo(&stage, QPoint(box->nameTabRect().right() + 20, box->nameTabRect().center().y()));
  EXPECT_EQ(stage.childAt(besideTab), nullptr);
}

TEST_F(DialogueBoxTest, TheBoxTakesFocusAfterItsFirstFrameAndAgainAfterABeatChangeWhenLost) {
  // Created before the stage is shown, so that it is shown along with it; a hidden widget could
  // not take the focus below.
  QWidget other(&stage);
  other.setFocusPolicy(Qt::StrongFocus);
  show(boxBeat(BeatType::dialogue, "First.", "eris", "typewriter"));
  // focusWidget() names a widget of the active window, so the stage has to be active first.
  stage.activateWindow();
  // The focus comes after a frame and not within show, so frames, Qt events and microtasks run
  // before the check.
  runFrames(2);
  QApplication::processEvents();
  scheduler.runMicrotasks();
  EXPECT_EQ(QApplication::focusWidget(), box);

  other.setFocus();
  ASSERT_EQ(QApplication::focusWidget(), &other);
  box->setBeat(boxBeat(BeatType::dialogue, "Second.", "eris", "typewriter"));
  EXPECT_TRUE(box->isTyping()) << "a new beat starts the reveal again";
  EXPECT_EQ(box->displayedText(), QString());
  runFrames(2);
  QApplication::processEvents();
  scheduler.runMicrotasks();
  EXPECT_EQ(QApplication::focusWidget(), box);
}

TEST_F(DialogueBoxTest, NewVariablesKeepTheRevealAndAGoneBoxStopsTyping) {
  show(boxBeat(BeatType::dialogue, "Hi {name}", "eris", "typewriter"), Json{{"player_name", "Ann"}});
  // Two ticks reveal "Hi", so the name has not been reached when the variables change.
  scheduler.advanceBy(60);
  box->setVariables(Json{{"player_name", "Bo"}});
  EXPECT_TRUE(box->isTyping());
  EXPECT_EQ(box->revealedCount(), 2);
  scheduler.advanceBy(300);
  EXPECT_EQ(box->displayedText(), QStringLiteral("Hi Ann")) << "the text being revealed stays as it began";
  box->setBeat(boxBeat(BeatType::dialogue, "Long line", "eris", "typewriter"));
  scheduler.advanceBy(30);
  // One tick after the new beat "L" shows; a tick that still fired after dispose() would add to
  // it.
  box->dispose();
  scheduler.advanceBy(300);
  EXPECT_EQ(box->displayedText(), QStringLiteral("L"));
}

}  // namespace
}  // namespace zv
