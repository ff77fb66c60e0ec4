/*
 * Checks the search for shown widgets whose text needs more room than they have. A table of single
 * Qt widgets, each placed on a 300 x 120 page, runs through one loop: build the page, show it,
 * start a watch, report the page's overflows and read what the watch collected. Two further tests
 * cover scrolled content and trees that are not shown. A report needs both a shown tree and a
 * living watch to list anything, so the order of showing, watching and reporting matters in each
 * test.
 */
#include "widgets/widget_text_fit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

#include "support/screen_fixture.h"
#include "support/shown_widget.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/text_painting.h"

namespace zv {
namespace {

// The cases rely on this text being wider than 160 pixels in the probe's font but narrower than
// 400, and on the short one fitting in 120.
const QString kLong = QStringLiteral("Deck saved successfully to the shared folder");
const QString kShort = QStringLiteral("Saved");

// One widget of Qt's own placed on a page 300 x 120, at `geometry`.
struct WidgetCase {
  const char* what;
  // The widget must be made as a child of the page, which then owns it.
  std::function<QWidget*(QWidget& page)> make;
  QRect geometry;
  // Whether the watch should hold one overflow for this widget, or none.
  bool listed;
  // Set when the text fits its widget but the page cuts it: a label 400 wide placed at x 200 shows
  // only its first 100 pixels on a page of 300. It is compared only for listed cases.
  bool pastView = false;
};

template <typename W>
W* named(W* widget) {
  // An overflow's view is compared with this name, so each widget under test in the table must
  // pass through here.
  widget->setObjectName(QStringLiteral("probe"));
  widget->setFont(viewFont(14));
  return widget;
}

QLabel* label(QWidget& page, const QString& text) { return named(new QLabel(text, &page)); }

class WidgetTextFitTest : public test::ScreenFixture {};

TEST_F(WidgetTextFitTest, ListsEachShownWidgetWhoseTextNeedsMoreRoomThanItHas) {
  const WidgetCase cases[] = {
      {"label that fits", [](QWidget& p) { return label(p, kShort); }, {0, 0, 200, 30}, false},
      {"label too narrow", [](QWidget& p) { return label(p, kLong); }, {0, 0, 120, 30}, true},
      {"label too low", [](QWidget& p) { return label(p, kShort); }, {0, 0, 200, 6}, true},
      {"label its margin squeezes",
       [](QWidget& p) {
         // A margin of 45 on each side leaves 30 x 10 of the 120 x 100 label, too little even for
         // the short text.
         QLabel* l = label(p, kShort);
         l->setMargin(45);
         return l;
       },
       {0, 0, 120, 100},
       true},
      {"word-wrapped label lays itself out",
       [](QWidget& p) {
         QLabel* l = label(p, kLong);
         // The same text in the same 120 x 30 is listed without word wrap.
         l->setWordWrap(true);
         return l;
       },
       {0, 0, 120, 30},
       false},
      {"rich-text label lays itself out",
       [](QWidget& p) { return label(p, QStringLiteral("<b>") + kLong); },
       {0, 0, 120, 30},
       false},
      {"label shortened with an ellipsis",
       [](QWidget& p) {
         QLabel* l = label(p, QString());
         // The label is made empty first so that its own font measures the text. The limit of 120
         // must match the width in the geometry below.
         l->setText(l->fontMetrics().elidedText(kLong, Qt::ElideRight, 120));
         return l;
       },
       {0, 0, 120, 30},
       false},
      {"hidden label",
       [](QWidget& p) {
         QLabel* l = label(p, kLong);
         // A child hidden explicitly stays hidden when its page is shown.
         l->hide();
         return l;
       },
       {0, 0, 120, 30},
       false},
      {"label that fits but its page cuts", [](QWidget& p) { return label(p, kLong); }, {200, 0, 400, 30}, true, true},
      {"push button too narrow", [](QWidget& p) { return named(new QPushButton(kLong, &p)); }, {0, 0, 120, 30}, true},
      {"push button that fits", [](QWidget& p) { return named(new QPushButton(kShort, &p)); }, {0, 0, 120, 30}, false},
      {"check box whose text runs past it",
       [](QWidget& p) { return named(new QCheckBox(kLong, &p)); },
       {0, 0, 160, 30},
       true},
      {"tool button too narrow",
       [](QWidget& p) {
         auto* b = named(new QToolButton(&p));
         b->setText(kLong);
         return b;
       },
       {0, 0, 120, 30},
       true},
      {"line edit placeholder too long",
       [](QWidget& p) {
         auto* e = named(new QLineEdit(&p));
         // The field is empty, so the placeholder is what it displays and what must fit.
         e->setPlaceholderText(kLong);
         return e;
       },
       {0, 0, 160, 30},
       true},
      {"line edit placeholder shortened with its whole text on hover",
       [](QWidget& p) {
         auto* e = named(new QLineEdit(&p));
         e->setPlaceholderText(kLong);
         // This tooltip is the only difference from the case before: with the whole text on hover,
         // a placeholder that does not fit is accepted.
         e->setToolTip(kLong);
         return e;
       },
       {0, 0, 160, 30},
       false},
      {"line edit text that fits",
       [](QWidget& p) {
         // The field has text of its own, so its long placeholder is not displayed and must not
         // count.
         auto* e = named(new QLineEdit(kShort, &p));
         e->setPlaceholderText(kLong);
         return e;
       },
       {0, 0, 160, 30},
       false},
      {"combo box choice too long",
       [](QWidget& p) {
         auto* c = named(new QComboBox(&p));
         // The first item added to an empty combo box becomes its current one, so here the long
         // text is the choice on display.
         c->addItems({kLong, kShort});
         return c;
       },
       {0, 0, 160, 30},
       true},
      {"combo box that shortens its own choice",
       [](QWidget& p) {
         auto* c = named(new QComboBox(&p));
         c->addItems({kLong, kShort});
         // The same box and choice as in the case before; this mark alone keeps it off the list.
         markElidesItsText(*c);
         return c;
       },
       {0, 0, 160, 30},
       false},
      {"combo box choice that fits",
       [](QWidget& p) {
         auto* c = named(new QComboBox(&p));
         // With the order turned round the short text is current. The long one waits in the list
         // and does not count.
         c->addItems({kShort, kLong});
         return c;
       },
       {0, 0, 160, 30},
       false},
  };
  for (const WidgetCase& each : cases) {
    SCOPED_TRACE(each.what);
    QWidget page;
    page.resize(300, 120);
    QWidget* probe = each.make(page);
    // The page has no layout, so this geometry holds after the page is shown.
    probe->setGeometry(each.geometry);
    ASSERT_TRUE(test::showExposed(page));
    TextOverflowWatch watch;
    reportWidgetTextOverflows(page);
    reportWidgetTextOverflows(page);
    // A wrong count has to stop the test here, because front() below needs a list that is not
    // empty.
    ASSERT_EQ(watch.overflows().size(), each.listed ? 1u : 0u) << "a widget is listed once however often it is checked";
    if (!each.listed) continue;
    EXPECT_EQ(watch.overflows().front().view, QStringLiteral("probe"));
    EXPECT_EQ(watch.overflows().front().pastView, each.pastView);
  }
}

TEST_F(WidgetTextFitTest, ATextScrolledOutOfSightIsNotCutButOneTooLongForItsRowIs) {
  QScrollArea area;
  area.resize(200, 80);
  auto* content = new QWidget;
  content->resize(180, 400);
  // At y 300 this label lies far below the 80 pixel high area. Scrolling can bring it into view,
  // so it does not count as cut.
  QLabel* below = label(*content, kShort);
  below->setGeometry(0, 300, 180, 30);
  QLabel* cut = label(*content, kLong);
  // This one is in sight but only 100 wide, and no scrolling would show the rest of its text.
  cut->setGeometry(0, 0, 100, 30);
  // The content is created without a parent; the scroll area takes ownership of it here.
  area.setWidget(content);
  ASSERT_TRUE(test::showExposed(area));
  TextOverflowWatch watch;
  reportWidgetTextOverflows(area);
  ASSERT_EQ(watch.overflows().size(), 1u);
  EXPECT_EQ(watch.overflows().front().text, kLong);
}

TEST_F(WidgetTextFitTest, AHiddenTreeOrNoWatchListsNothing) {
  QWidget page;
  page.resize(100, 30);
  label(page, kLong)->setGeometry(0, 0, 60, 30);
  // Neither a shown page nor a watch exists yet, and the call must still be harmless.
  reportWidgetTextOverflows(page);
  TextOverflowWatch watch;
  reportWidgetTextOverflows(page);
  EXPECT_TRUE(watch.overflows().empty()) << "a tree nobody shows is drawn nowhere";
  // The same tree is listed once shown, which proves that the empty list above was due to its
  // being hidden and not to a text that fits.
  ASSERT_TRUE(test::showExposed(page));
  reportWidgetTextOverflows(page);
  EXPECT_EQ(watch.overflows().size(), 1u);
}

}  // namespace
}  // namespace zv
