/*
 * Checks the dialog that lists a player's scrap pile: its texts, the drawing limited to tiles in
 * view, wheel scrolling and the taps that close it, along with the karma colours of the card tile
 * painter. The fixture holds the player state and a host window, and a test fills the pile before
 * open(), which shows the dialog and runs pending events before anything is measured or clicked.
 * Click points are in the dialog's own coordinates, the same ones its rectangle getters return.
 */
#include "screens/match/widgets/scrap_pile_dialog.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/core/models/player_state.h"
#include "support/match_builder.h"
#include "support/screen_fixture.h"
#include "widgets/painting/card_tile_painter.h"

namespace zv {
namespace {

using test::unitCard;

class ScrapPileDialogTest : public test::ScreenFixture {
 protected:
  ScrapPileDialogTest() : side(Player::player2, "Mordecai", nullptr, nullptr, {}) {
    window.resize(1280, 720);
    window.show();
  }
  // The QPointer turns null when the dialog has already been destroyed, which makes the delete
  // harmless. The body runs before the members go, so the dialog never outlives the player state
  // or the window.
  ~ScrapPileDialogTest() override { delete dialog.data(); }

  ScrapPileDialog& open() {
    dialog = ScrapPileDialog::show(&window, side);
    QApplication::processEvents();
    return *dialog;
  }
  void click(QPointF point) {
    QTest::mouseClick(dialog.data(), Qt::LeftButton, Qt::NoModifier, point.toPoint());
    QApplication::processEvents();
  }

  PlayerState side;
  QWidget window;
  QPointer<ScrapPileDialog> dialog;
};

TEST_F(ScrapPileDialogTest, AnEmptyPileReadsZeroCards) {
  ScrapPileDialog& d = open();
  EXPECT_EQ(d.titleText(), "Mordecai's Scrap Pile");
  EXPECT_EQ(d.countText(), "0 cards");
  EXPECT_TRUE(d.isEmpty());
  // repaint() paints at once, so the tile count read next belongs to this paint.
  d.repaint();
  EXPECT_EQ(d.paintedTileCount(), 0);
}

TEST_F(ScrapPileDialogTest, TheOpponentsPileListsEveryCardInPileOrderDrawingOnlyThoseInView) {
  for (int i = 0; i < 30; ++i) side.scrapPile.push_back(unitCard("Fallen " + std::to_string(i)).build());
  ScrapPileDialog& d = open();
  EXPECT_EQ(d.countText(), "30 cards");
  d.repaint();
  EXPECT_GT(d.paintedTileCount(), 0);
  EXPECT_LT(d.paintedTileCount(), 30) << "the tiles out of view are not drawn";
  EXPECT_LT(d.tileRect(0).top(), d.tileRect(1).top()) << "the first card of the pile on top";
  EXPECT_TRUE(d.tileRect(29).isNull());
  // One hundred wheel notches of 120 downwards go far beyond 30 cards, so the offset has to stop
  // at its maximum.
  QWheelEvent wheel(d.panelRect().center(), d.mapToGlobal(d.panelRect().center()), QPoint(), QPoint(0, -120 * 100),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&d, &wheel);
  EXPECT_DOUBLE_EQ(d.scrollOffset(), d.maxScrollOffset());
  EXPECT_FALSE(d.tileRect(29).isNull());
}

TEST_F(ScrapPileDialogTest, ATapOnATileDoesNothingWhileTheCloseButtonAndATapBesideCloseIt) {
  side.scrapPile.push_back(unitCard("Fallen").build());
  ScrapPileDialog& d = open();
  QSignalSpy closed(&d, &ScrapPileDialog::closed);
  click(d.tileRect(0).center());
  EXPECT_EQ(closed.count(), 0);
  click(d.closeButtonRect().center());
  EXPECT_EQ(closed.count(), 1);

  ScrapPileDialog& again = open();
  QSignalSpy closedAgain(&again, &ScrapPileDialog::closed);
  // A point by the corner lies beside the panel, not on it.
  click(QPointF(4, 4));
  EXPECT_EQ(closedAgain.count(), 1);
}

TEST(ScrapPileKarma, AnyKarmaButWhiteBlackAndNeutralIsBlue) {
  EXPECT_EQ(CardTilePainter::karmaColor("white"), QColor::fromRgba(0xFFFFC107));
  EXPECT_EQ(CardTilePainter::karmaColor("black"), QColor::fromRgba(0xFF673AB7));
  EXPECT_EQ(CardTilePainter::karmaColor("neutral"), QColor::fromRgba(0xFF9E9E9E));
  EXPECT_EQ(CardTilePainter::karmaColor("purple"), QColor::fromRgba(0xFF2196F3));
}

}  // namespace
}  // namespace zv
