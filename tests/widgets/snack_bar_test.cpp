#include "widgets/snack_bar.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "support/screen_fixture.h"
#include "widgets/painting/boxed_text.h"

namespace zv {
namespace {

class SnackBarTest : public test::ScreenFixture {
 protected:
  SnackBarTest() {
    window->resize(1000, 700);
    host->resize(800, 600);
    window->show();
  }

  // The bar lies over a screen inside the window, as the screens' bars do.
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  QWidget* host = new QWidget(window.get());
  SnackBar* bar = new SnackBar(host, scheduler);
};

TEST_F(SnackBarTest, AMessageShowsAlongTheBottomForItsDurationAndLetsClicksThrough) {
  EXPECT_FALSE(bar->isShowing());
  bar->showMessage(QStringLiteral("Settings saved"));
  EXPECT_TRUE(bar->isShowing());
  EXPECT_EQ(bar->geometry().bottom(), 600 - SnackBar::kMargin - 1);
  EXPECT_EQ(bar->geometry().center().x(), host->rect().center().x());
  EXPECT_TRUE(bar->testAttribute(Qt::WA_TransparentForMouseEvents));
  scheduler.advanceBy(SnackBar::kDurationMs - 1);
  EXPECT_TRUE(bar->isShowing());
  scheduler.advanceBy(1);
  EXPECT_FALSE(bar->isShowing());
}

// Each message first clears the one showing, so its full time starts afresh.
TEST_F(SnackBarTest, ANewMessageReplacesTheOneShowingAndRestartsTheClock) {
  bar->showMessage(QStringLiteral("Reset to default layout"));
  scheduler.advanceBy(1500);
  bar->showMessage(QStringLiteral("Failed to save settings"), QColor(0xFFC62828));
  EXPECT_EQ(bar->text(), QStringLiteral("Failed to save settings"));
  EXPECT_EQ(bar->background(), QColor(0xFFC62828));
  scheduler.advanceBy(1000);
  EXPECT_TRUE(bar->isShowing());
  scheduler.advanceBy(1000);
  EXPECT_FALSE(bar->isShowing());
}

TEST_F(SnackBarTest, ItFollowsTheHostsSizeWhileShowing) {
  bar->showMessage(QStringLiteral("Can only play cards during Main Phase"));
  host->resize(400, 300);
  EXPECT_EQ(bar->geometry().bottom(), 300 - SnackBar::kMargin - 1);
  EXPECT_LE(bar->width(), 400 - 2 * SnackBar::kMargin);
}

// A message longer than the bar is wide wraps onto more lines and the bar grows to hold them, so
// nothing of it is cut; only one past three lines ends in an ellipsis.
TEST_F(SnackBarTest, ALongMessageWrapsInsteadOfBeingCut) {
  const QString saved = QStringLiteral("Deck \"Moonlit Court of the Twelve Houses, Second Draft\" saved successfully");
  TextOverflowWatch watch;
  for (const int hostWidth : {1280, 420}) {
    SCOPED_TRACE(hostWidth);
    host->resize(hostWidth, 600);
    bar->showMessage(saved);
    const QStringList lines = bar->shownLines();
    EXPECT_EQ(lines.join(QLatin1Char(' ')), saved);
    EXPECT_GE(bar->height(), lines.size() * 14);
    (void)bar->grab();
  }
  EXPECT_TRUE(watch.overflows().empty()) << watch.lines().front();

  host->resize(200, 600);
  bar->showMessage(saved + saved + saved);
  EXPECT_EQ(bar->shownLines().size(), 3);
  EXPECT_TRUE(bar->shownLines().back().endsWith(QChar(0x2026)));
}

}  // namespace
}  // namespace zv
