/*
 * Renders a widget to an image before and after a change, and compares the result with a second
 * widget built directly in the changed state. Each test drives this with two callables, one that
 * makes the widget and one that changes it. Both capture the same `changed` flag by reference, so
 * the maker yields the starting state on its first call and the changed state on its second. Each
 * case gets its own match, so no change carries over into the next.
 */
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "game/game_state.h"
#include "screens/match/widgets/flow_display.h"
#include "screens/match/widgets/game_status_panel.h"
#include "support/match_builder.h"
#include "support/screen_fixture.h"

namespace zv {
namespace {

// An opaque ground the widget stands on, as the panels' backgrounds are.
class KeptPictureGround final : public QWidget {
 public:
  // The width holds the widest boxes used below: the flow display ends at x = 20 + 200 = 220, the
  // status panel at 10 + 240 = 250.
  KeptPictureGround() { resize(260, 170); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0xFF1B2433)); }
};

// The ground with the widget on it, rendered into an image as a window repaint does.
QImage renderGround(QWidget& ground) {
  QImage image(ground.size(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels; filling it makes the comparison depend on painting alone.
  image.fill(Qt::black);
  ground.render(&image);
  return image;
}

// A widget that keeps its last picture, once painted and repainted unchanged, then changed,
// must look as one made afresh in the changed state.
class KeptWidgetPictures : public test::ScreenFixture {
 protected:
  // Calls `make`, `change`, then `make` again, in that order. `make` must parent its widget to the
  // given ground, which then deletes it.
  template <typename Make, typename Change>
  void expectFreshLook(const char* what, Make make, Change change) {
    SCOPED_TRACE(what);
    KeptPictureGround keptGround;
    QWidget* kept = make(keptGround);
    // Shown only after the child exists, because a child added to a visible parent stays hidden
    // until shown itself.
    keptGround.show();
    const QImage before = renderGround(keptGround);
    EXPECT_EQ(renderGround(keptGround), before) << "an unchanged repaint is the same picture";
    change(*kept);
    const QImage changed = renderGround(keptGround);

    KeptPictureGround freshGround;
    make(freshGround);
    freshGround.show();
    const QImage fresh = renderGround(freshGround);
    // Guards the case itself: if the change altered no pixel, the comparison below would pass even
    // for a stale picture.
    EXPECT_NE(fresh, before) << "the change shows in the picture";
    EXPECT_EQ(changed, fresh);
  }
};

TEST_F(KeptWidgetPictures, TheFlowDisplayShowsEachChangeOfItsPlayerAndBox) {
  struct Case {
    const char* what;
    std::function<void(PlayerState&)> changePlayer;
    QRect box;
    bool isPlayer2 = false;
  };
  const QRect box(20, 30, 200, 64);
  const Case cases[] = {
      {"flow spent", [](PlayerState& p) { p.flow = 2; }, box},
      {"more maximum flow", [](PlayerState& p) { p.maxFlow = 7; }, box},
      {"gold gained", [](PlayerState& p) { p.addGold(3); }, box},
      {"a narrower box", nullptr, QRect(20, 30, 140, 64)},
      {"a lower box", nullptr, QRect(20, 30, 200, 30)},
      {"the other side", nullptr, box, true},
  };
  for (const Case& c : cases) {
    test::TestMatch match;
    PlayerState& player = match.player(Player::player1);
    player.flow = 4;
    player.maxFlow = 5;
    player.addGold(2);
    // The change runs before the second make reassigns this, so it still points at the kept widget
    // then.
    FlowDisplay* shown = nullptr;
    bool changed = false;
    expectFreshLook(
        c.what,
        [&](QWidget& ground) {
          auto* display = new FlowDisplay(player, false, changed && c.isPlayer2, false, &ground);
          display->setGeometry(changed ? c.box : box);
          shown = display;
          return display;
        },
        [&](QWidget&) {
          changed = true;
          // Empty in the cases that change only the box or the side; calling an empty
          // std::function would throw.
          if (c.changePlayer) c.changePlayer(player);
          shown->setInputs(player, false, c.isPlayer2, false);
          shown->setGeometry(c.box);
        });
  }
}

TEST_F(KeptWidgetPictures, TheStatusPanelAndItsBarShowEachChangeOfTheMatchAndItsInputs) {
  struct Case {
    const char* what;
    std::function<void(GameState&)> changeMatch;
    GameStatusInputs changedInputs;
    // Equals the starting width, so a case that names no width keeps its size.
    int width = 240;
  };
  const Case cases[] = {
      {"the next turn", [](GameState& s) { s.turnNumber = 2; }, {}},
      {"a new cycle", [](GameState& s) { s.turnNumber = 7; }, {}},
      {"the Moon half", [](GameState& s) { s.turnNumber = 4; }, {}},
      {"the next phase", [](GameState& s) { s.phase = GamePhase::battlePhase; }, {}},
      {"compact", nullptr, {.compact = true}},
      {"smaller", nullptr, {.scale = 0.7}},
      {"a story match", nullptr, {.mode = GameStatusMode::storyMode}},
      {"a narrower box", nullptr, {}, 180},
  };
  for (const Case& c : cases) {
    test::TestMatch match;
    match->turnNumber = 1;
    match->phase = GamePhase::mainPhase;
    GameStatusPanel* shown = nullptr;
    bool changed = false;
    const auto inputs = [&] {
      GameStatusInputs in = changed ? c.changedInputs : GameStatusInputs{};
      // Set last, since the cases are built before this iteration's match exists.
      in.gameState = &match.state();
      return in;
    };
    const auto place = [&](GameStatusPanel& panel) {
      const int width = changed ? c.width : 240;
      panel.setGeometry(10, 10, width, panel.heightForWidth(width));
    };
    expectFreshLook(
        c.what,
        [&](QWidget& ground) {
          auto* panel = new GameStatusPanel(frames, inputs(), &ground);
          place(*panel);
          shown = panel;
          return panel;
        },
        [&](QWidget&) {
          changed = true;
          if (c.changeMatch) c.changeMatch(match.state());
          shown->setInputs(inputs());
          // Placed after the new inputs, as the height is asked of the panel itself; the fresh
          // panel also has its inputs before it is placed.
          place(*shown);
        });
  }
}

}  // namespace
}  // namespace zv
