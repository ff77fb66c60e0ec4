/*
 * Shows a searchable list of scenarios and starts the one that is tapped. Changes to the query,
 * category or tags are stored in `_filter` and then go through `_rebuild`, which reads the sources
 * again and brings chips, count, cards and empty view into line. The constructor builds the
 * widgets and shows what the sources already hold; loading the battle files waits in a queue that
 * `paintEvent` drives. Once they are loaded the list is rebuilt and, if the build settings name a
 * scenario, that one starts without a tap. Starting a scenario pushes a route that builds the
 * gameplay screen.
 */
#include "screens/match/scenario_test_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

#include "config/build_settings.h"
#include "core/log/log.h"
#include "navigation/nav_ext.h"
#include "navigation/page_route.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "scenarios/definitions/scenario_definitions.h"
#include "screens/match/scenario_browser_views.h"
#include "screens/settings/settings_views.h"
#include "services/qt/qt_text.h"
#include "widgets/after_frame_queue.h"
#include "widgets/dialogs/message_dialog.h"
#include "widgets/fullscreen_handler.h"
#include "widgets/host_panel_button.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr int kBrowserInset = 16;
constexpr int kBrowserListWidth = 1100;
// These colours are 0xAARRGGBB with full alpha. Style sheets below take the six RGB digits, so the
// alpha byte is masked off there.
constexpr QRgb kBrowserSection = 0xFF16131F;
constexpr QRgb kBrowserField = 0xFF24202F;
constexpr int kSearchHeight = 46;

// Colours the text through the palette rather than a style sheet. The parent owns the label, so
// callers need not delete it.
QLabel* browserLabel(QWidget* parent, const QFont& font, QColor ink, const QString& text = {}) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ink);
  label->setPalette(palette);
  return label;
}

// A row of chips that scrolls sideways, by its slim bar or the wheel, when it is wider than the
// screen; it is as high as its chips and its bar.
class ChipRowArea final : public QScrollArea {
 public:
  // The 10 pixels beyond the chip height leave room for the horizontal bar, so the row keeps its
  // height whether or not the bar shows.
  static constexpr int kHeight = ScenarioFilterChip::kHeight + 10;

  explicit ChipRowArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setFixedHeight(kHeight);
  }

  // A width of 0 keeps a long row of chips from dictating how wide the screen must be; the layout
  // stretches the area and the surplus scrolls.
  QSize sizeHint() const override { return {0, kHeight}; }
  QSize minimumSizeHint() const override { return {0, kHeight}; }

 protected:
  void wheelEvent(QWheelEvent* event) override {
    const QPoint delta = event->angleDelta();
    QScrollBar* bar = horizontalScrollBar();
    // A sideways delta wins; otherwise the vertical wheel moves the row sideways. One notch down
    // gives y = -120, so the value grows by 120 and later chips come into view. The bar clamps the
    // value to its range, so no check is needed at the ends.
    bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()));
    event->accept();
  }
};

// Returns the scroll area and hands its inner row back through `row`, because chips are added to
// the row, not to the area. The area owns the row once `setWidget` has been called.
QScrollArea* chipRowArea(QWidget* parent, QWidget*& row) {
  auto* area = new ChipRowArea(parent);
  row = new QWidget();
  row->setObjectName(QStringLiteral("scenarioChipRow"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  // This stretch must stay the last item: it packs the chips to the left, and both `clearChipRow`
  // and `addToChipRow` count on it being there.
  layout->addStretch(1);
  area->setWidget(row);
  settings_views::makeScrollAreaSeeThrough(*area);
  return area;
}

// Empties a chip row but for its closing stretch.
void clearChipRow(QWidget* row) {
  // The cast is unchecked, so `row` has to be one made by `chipRowArea`, which gives it a
  // QHBoxLayout.
  auto* layout = static_cast<QHBoxLayout*>(row->layout());
  while (layout->count() > 1) {
    QLayoutItem* item = layout->takeAt(0);
    if (QWidget* chip = item->widget()) {
      // A chip may be removed while its own tap is still being handled, since a tap leads to
      // `_rebuild`. Deletion therefore waits for the event loop, and hiding takes the chip off the
      // screen until then.
      chip->hide();
      chip->deleteLater();
    }
    // `takeAt` passes ownership of the layout item to the caller. Deleting the item does not
    // delete the widget it held.
    delete item;
  }
}

void addToChipRow(QWidget* row, QWidget* chip) {
  auto* layout = static_cast<QHBoxLayout*>(row->layout());
  // Inserts just before the closing stretch. With only the stretch the count is 1 and the chip
  // goes to index 0; with three chips the count is 4 and the new one goes to index 3, so chips
  // keep the order in which they are added.
  layout->insertWidget(layout->count() - 1, chip);
}

// Builds the help text as a widget without a parent, for `openHelp` to hand to the dialog. The tag
// part is generated from `kScenarioTags`, so it follows that list without an edit here.
QWidget* helpBody() {
  auto* body = new QWidget();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 8, 0);
  column->setSpacing(6);
  const QColor ink = QColor::fromRgba(settings_views::kTitleInk);
  const QColor dim = QColor::fromRgba(settings_views::kSubtitleInk);
  const auto line = [&](const QString& text, const QFont& font, QColor color) {
    QLabel* label = browserLabel(body, font, color, text);
    label->setWordWrap(true);
    column->addWidget(label);
  };
  const auto heading = [&](const QString& text) {
    column->addSpacing(8);
    line(text, weightedFont(15, QFont::Bold), ink);
  };
  line(QStringLiteral("Scenarios are pre-configured game states for testing specific mechanics."), weightedFont(14),
       ink);
  heading(QStringLiteral("Search & Filter:"));
  line(QStringLiteral("• Use the search bar to find scenarios by name or description"), weightedFont(13), dim);
  line(QStringLiteral("• Filter by category (exclusive) or tags (multiple)"), weightedFont(13), dim);
  line(QStringLiteral("• Tag filters use AND logic (must match all)"), weightedFont(13), dim);
  heading(QStringLiteral("Tags:"));
  for (ScenarioTag tag : kScenarioTags) {
    const ScenarioBadgeStyle style = scenarioTagStyle(tag);
    // Dark tag colours are brightened to stay readable as text. For example, 0x2040A0 has
    // lightness (160 + 32) / 2 = 96, below 110, so its HSV value is raised by half, from 160 to
    // 240; a colour at 110 or above is used unchanged.
    const QColor color = QColor::fromRgba(style.color).lightness() < 110 ? QColor::fromRgba(style.color).lighter(150)
                                                                         : QColor::fromRgba(style.color);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    auto* icon = new QLabel(body);
    icon->setPixmap(IconFont::instance().pixmap(style.icon, 18, color, body->devicePixelRatioF()));
    icon->setFixedSize(20, 20);
    row->addWidget(icon);
    row->addWidget(browserLabel(body, weightedFont(13, QFont::DemiBold), color, toQString(scenarioTagLabel(tag))), 1);
    column->addLayout(row);
  }
  heading(QStringLiteral("Adding Scenarios:"));
  line(QStringLiteral("Edit files in scenarios/definitions/ to add new test scenarios."), weightedFont(13), dim);
  column->addStretch(1);
  return body;
}

}  // namespace

// --- Sources ---------------------------------------------------------------------------------------

ScenarioBrowserSources ScenarioBrowserSources::shipped() {
  // The functions ask the library anew at each call, so a rebuild after loading sees what was
  // added. `scenarios` returns by value, so callers hold their own copy of the list.
  ScenarioBrowserSources sources;
  sources.loadBattles = [] { return ScenarioLibrary::loadJsonBattles(); };
  sources.scenarios = [] { return *ScenarioLibrary::scenarios(); };
  sources.categories = [] { return ScenarioLibrary::categories(); };
  return sources;
}

// --- The screen ------------------------------------------------------------------------------------

ScenarioTestScreen::ScenarioTestScreen(ScreenContext& context, ScenarioBrowserSources sources, QWidget* parent)
    : QWidget(parent), _context(context), _sources(std::move(sources)) {
  const ScenarioBrowserSources shipped = ScenarioBrowserSources::shipped();
  // Each source is replaced separately, so a caller can supply one function and keep the shipped
  // ones for the others. This has to come before the first `_rebuild`, which calls `scenarios` and
  // `categories`.
  if (!_sources.loadBattles) _sources.loadBattles = shipped.loadBattles;
  if (!_sources.scenarios) _sources.scenarios = shipped.scenarios;
  if (!_sources.categories) _sources.categories = shipped.categories;

  setObjectName(QStringLiteral("scenarioTestScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  _topBar = new settings_views::TopBar(QStringLiteral("Scenario Test Mode"), this);
  _clearAction = _topBar->addIconAction("filter_alt_off", QStringLiteral("Clear Filters"));
  _clearAction->setObjectName(QStringLiteral("clearFiltersAction"));
  _helpAction = _topBar->addIconAction("help_outline", QStringLiteral("About Scenarios"));
  _helpAction->setObjectName(QStringLiteral("aboutScenariosAction"));
  layout->addWidget(_topBar);

  auto* section = new QWidget(this);
  section->setObjectName(QStringLiteral("scenarioFilterSection"));
  section->setAutoFillBackground(true);
  QPalette sectionPalette = section->palette();
  sectionPalette.setColor(QPalette::Window, QColor::fromRgba(kBrowserSection));
  section->setPalette(sectionPalette);
  auto* sectionColumn = new QVBoxLayout(section);
  sectionColumn->setContentsMargins(kBrowserInset, 12, kBrowserInset, 4);
  sectionColumn->setSpacing(10);

  // The search field: a search icon, the text and, while there is a query, a clear button, in one
  // rounded box.
  auto* searchBox = new QFrame(section);
  searchBox->setObjectName(QStringLiteral("scenarioSearchBox"));
  searchBox->setFixedHeight(kSearchHeight);
  // The mask drops the alpha and the number is padded to six hex digits: 0xFF24202F becomes
  // `24202f`. Without the padding, a colour with a small red part would yield too few digits.
  searchBox->setStyleSheet(
      QStringLiteral("QFrame#scenarioSearchBox { background: #%1; border: 1px solid #%2; border-radius: 10px; }")
          .arg(kBrowserField & 0xFFFFFF, 6, 16, QLatin1Char('0'))
          .arg(settings_views::kCardBorder & 0xFFFFFF, 6, 16, QLatin1Char('0')));
  auto* searchRow = new QHBoxLayout(searchBox);
  searchRow->setContentsMargins(12, 0, 2, 0);
  searchRow->setSpacing(8);
  auto* searchIcon = new QLabel(searchBox);
  searchIcon->setPixmap(
      IconFont::instance().pixmap("search", 20, QColor::fromRgba(settings_views::kSubtitleInk), devicePixelRatioF()));
  searchIcon->setFixedSize(20, 20);
  searchRow->addWidget(searchIcon);
  _search = new QLineEdit(searchBox);
  _search->setObjectName(QStringLiteral("scenarioSearch"));
  _search->setPlaceholderText(QStringLiteral("Search scenarios..."));
  _search->setFont(weightedFont(14));
  _search->setFrame(false);
  _search->setStyleSheet(QStringLiteral("QLineEdit#scenarioSearch { background: transparent; color: #%1; }")
                             .arg(settings_views::kTitleInk & 0xFFFFFF, 6, 16, QLatin1Char('0')));
  searchRow->addWidget(_search, 1);
  _searchClear = new settings_views::IconButton("clear", QStringLiteral("Clear search"),
                                                QColor::fromRgba(settings_views::kSubtitleInk), searchBox);
  _searchClear->setObjectName(QStringLiteral("searchClear"));
  searchRow->addWidget(_searchClear);
  sectionColumn->addWidget(searchBox);

  // The category row stays empty here because its chips depend on the sources;
  // `_rebuildCategoryChips` fills it. The tags are a fixed list, so their chips are made once
  // below.
  sectionColumn->addWidget(chipRowArea(section, _categoryRow));
  sectionColumn->addWidget(chipRowArea(section, _tagRow));
  for (ScenarioTag tag : kScenarioTags) {
    const ScenarioBadgeStyle style = scenarioTagStyle(tag);
    auto* chip = new ScenarioFilterChip(toQString(scenarioTagLabel(tag)), style.icon, QColor::fromRgba(style.color));
    chip->setObjectName(QStringLiteral("tagChip"));
    connect(chip, &TapArea::tapped, this, [this, tag] { toggleTag(tag); });
    addToChipRow(_tagRow, chip);
    // The chips are stored in the order of `kScenarioTags`; `_rebuild` pairs the two by index, so
    // nothing else may be added to this vector.
    _tagChips.push_back(chip);
  }
  layout->addWidget(section);

  auto* countRow = new QHBoxLayout();
  countRow->setContentsMargins(kBrowserInset, 6, kBrowserInset, 2);
  _count = browserLabel(this, weightedFont(13), QColor::fromRgba(settings_views::kSubtitleInk));
  _count->setObjectName(QStringLiteral("scenarioCount"));
  countRow->addWidget(_count, 1);
  _countClear = new HostPanelButton(QStringLiteral("Clear"), {}, QColor::fromRgba(settings_views::kAccent),
                                    HostPanelButton::Style::text, this);
  _countClear->setObjectName(QStringLiteral("countClearButton"));
  _countClear->setFixedHeight(32);
  countRow->addWidget(_countClear);
  layout->addLayout(countRow);

  _list = new QScrollArea(this);
  _list->setObjectName(QStringLiteral("scenarioList"));
  _list->setFrameShape(QFrame::NoFrame);
  _list->setWidgetResizable(true);
  _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _listContent = new QWidget();
  _listContent->setObjectName(QStringLiteral("scenarioListContent"));
  auto* listRow = new QHBoxLayout(_listContent);
  listRow->setContentsMargins(kBrowserInset, 8, kBrowserInset, kBrowserInset);
  listRow->addStretch(1);
  _listColumn = new QWidget(_listContent);
  _listColumn->setMaximumWidth(kBrowserListWidth);
  auto* listColumn = new QVBoxLayout(_listColumn);
  listColumn->setContentsMargins(0, 0, 0, 0);
  listColumn->setSpacing(8);
  // With stretch factors 1, 100 and 1 the column takes nearly the whole width until it reaches its
  // maximum of 1100; beyond that the two side stretches share the surplus and centre it.
  listRow->addWidget(_listColumn, 100);
  listRow->addStretch(1);
  _list->setWidget(_listContent);
  settings_views::makeScrollAreaSeeThrough(*_list);
  layout->addWidget(_list, 1);

  _emptyView = new QWidget(this);
  _emptyView->setObjectName(QStringLiteral("scenarioEmptyView"));
  auto* emptyColumn = new QVBoxLayout(_emptyView);
  emptyColumn->addStretch(1);
  auto* emptyIcon = new QLabel(_emptyView);
  emptyIcon->setPixmap(
      IconFont::instance().pixmap("search", 64, QColor::fromRgba(settings_views::kSubtitleInk), devicePixelRatioF()));
  emptyIcon->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(emptyIcon);
  _emptyTitle =
      browserLabel(_emptyView, weightedFont(20, QFont::DemiBold), QColor::fromRgba(settings_views::kTitleInk));
  _emptyTitle->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(_emptyTitle);
  _emptyHint = browserLabel(_emptyView, weightedFont(14), QColor::fromRgba(settings_views::kSubtitleInk));
  _emptyHint->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(_emptyHint);
  auto* emptyButtonRow = new QHBoxLayout();
  emptyButtonRow->addStretch(1);
  _emptyClear =
      new HostPanelButton(QStringLiteral("Clear Filters"), "filter_alt_off", QColor::fromRgba(material::kDeepPurple),
                          HostPanelButton::Style::filled, _emptyView);
  _emptyClear->setObjectName(QStringLiteral("emptyClearButton"));
  _emptyClear->setFixedSize(200, 44);
  emptyButtonRow->addWidget(_emptyClear);
  emptyButtonRow->addStretch(1);
  emptyColumn->addSpacing(8);
  emptyColumn->addLayout(emptyButtonRow);
  // Twice as much stretch below as above places the message somewhat higher than the middle.
  emptyColumn->addStretch(2);
  layout->addWidget(_emptyView, 1);

  connect(_topBar->backButton(), &TapArea::tapped, this, [this] { back(); });
  connect(_clearAction, &TapArea::tapped, this, [this] { _clearFilters(); });
  connect(_helpAction, &TapArea::tapped, this, [this] { openHelp(); });
  // The field is the entry point for typed text, and `setQuery` also writes to the field; the
  // comparison at its start ends that loop.
  connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) { setQuery(text); });
  connect(_searchClear, &TapArea::tapped, this, [this] { setQuery(QString()); });
  connect(_countClear, &TapArea::tapped, this, [this] { _clearFilters(); });
  connect(_emptyClear, &TapArea::tapped, this, [this] { _clearFilters(); });

  // The queue has to exist before the first paint, because `paintEvent` uses it without a null
  // check. Widgets are not painted during their constructor, so creating it here is early enough.
  _afterFrame = std::make_unique<AfterFrameQueue>(context.scheduler, *this);
  _fullscreen = std::make_unique<FullscreenAware>(this, context.settings, [this] { _rebuild(); });
  // Fills the screen at once with the scenarios already known, so it is not blank while the battle
  // files load.
  _rebuild();
  _afterFrame->schedule([this] { _tasks.spawn(_loadBattles(), "scenario battle files"); });
}

ScenarioTestScreen::~ScenarioTestScreen() {
  *_alive = false;
  // Tasks are cancelled first because `_loadBattles` works on members of this screen. The queue
  // and the fullscreen helper follow, since their callbacks also hold `this`.
  _tasks.cancelAll();
  _afterFrame->dispose();
  _fullscreen.reset();
}

void ScenarioTestScreen::registerRoute(RouteTable& routes, ScreenContext& context) {
  // The factory keeps a reference to the context, so the context must outlive the routes
  // registered here.
  routes.add(std::string(kRoute), [&context] { return std::make_unique<ScenarioTestScreen>(context); });
}

Task<void> ScenarioTestScreen::_loadBattles() {
  auto loading = _sources.loadBattles();
  co_await std::move(loading);
  // If the screen is not visible at the moment loading ends, the coroutine stops here: there is no
  // rebuild and no automatic start.
  if (!isVisible()) co_return;
  _battlesLoaded = true;
  _rebuild();

  const std::string& wanted = BuildSettings::instance().scenarioId;
  if (wanted.empty()) co_return;
  // The list is fetched again after loading, so the wanted scenario may also be one from the
  // battle files.
  const std::vector<ScenarioRef> all = _sources.scenarios();
  const ScenarioRef found = findScenario(all, wanted);
  if (found == nullptr) {
    log::write(log::Level::Warning, scenarioNotFoundLine(wanted, all.size()));
    co_return;
  }
  log::write(log::Level::Info, scenarioAutoLaunchLine(*found));
  _launchScenario(found);
}

// --- The person's filters --------------------------------------------------------------------------

void ScenarioTestScreen::setQuery(const QString& query) {
  // The first call only updates the field. For `setQuery("sun")` on an empty field, `setText`
  // emits `textChanged`, which calls back with "sun"; now the texts match, the filter is stored
  // and `_rebuild` runs once. Field and filter thus stay equal whether the text was typed or set
  // by code.
  if (_search->text() != query) {
    // Setting the field sends its change back here.
    _search->setText(query);
    return;
  }
  _filter.query = query.toStdString();
  _rebuild();
}

void ScenarioTestScreen::chooseCategory(const std::optional<std::string>& category) {
  // No value means the All chip: it clears the category directly, while a named category goes
  // through the filter's toggle.
  if (!category)
    _filter.category.reset();
  else
    _filter.toggleCategory(category);
  _rebuild();
}

void ScenarioTestScreen::toggleTag(ScenarioTag tag) {
  _filter.toggleTag(tag);
  _rebuild();
}

void ScenarioTestScreen::_clearFilters() {
  _filter.clear();
  // Without the blocker, clearing the field would send `textChanged` to `setQuery` and rebuild a
  // second time. The filter's query has already been emptied above, so nothing is missed.
  const QSignalBlocker quiet(_search);
  _search->clear();
  _rebuild();
}

void ScenarioTestScreen::_launchScenario(const ScenarioRef& scenario) {
  Navigator* navigator = findNavigator(this);
  if (navigator == nullptr || scenario == nullptr) return;
  // The route's builder captures this reference and copies of the scenario and host sources, not
  // `this`, so building the page does not depend on the browser still existing. Capturing
  // `context` by reference refers to the context itself, not to the local name.
  ScreenContext& context = _context;
  ScenarioGameplaySources host = _sources.host;
  navigator->pushRoute(std::make_unique<StandardPageRoute>(
      RouteSettings{}, [&context, scenario, host](const RouteArgument&) -> std::unique_ptr<QWidget> {
        return std::make_unique<ScenarioGameplayScreen>(context, scenario, host);
      }));
}

MessageDialog* ScenarioTestScreen::openHelp() {
  return MessageDialog::open(this, QStringLiteral("About Scenarios"), helpBody(), QStringLiteral("Got it"));
}

void ScenarioTestScreen::back() { backOrFallback(this, kMainMenuRoute); }

// --- What the screen shows -------------------------------------------------------------------------

std::vector<ScenarioRef> ScenarioTestScreen::_filterScenarios() const {
  // The `zv::` is required: inside the class the plain name finds this member, which takes no
  // arguments and hides the free function.
  return zv::_filterScenarios(_sources.scenarios(), _filter);
}

// `isVisibleTo` tells whether the button would show if the screen were shown, so the answer is
// also right before the screen itself is visible.
bool ScenarioTestScreen::isSearchClearShown() const { return _searchClear->isVisibleTo(this); }

QString ScenarioTestScreen::countText() const { return _count->text(); }

std::vector<ScenarioGroupHeader*> ScenarioTestScreen::groupHeaders() const {
  std::vector<ScenarioGroupHeader*> out;
  // The layout's order is the reading order.
  QLayout* column = _listColumn->layout();
  for (int i = 0; i < column->count(); ++i)
    if (auto* header = dynamic_cast<ScenarioGroupHeader*>(column->itemAt(i)->widget())) out.push_back(header);
  return out;
}

std::vector<ScenarioCard*> ScenarioTestScreen::cards() const {
  std::vector<ScenarioCard*> out;
  QLayout* column = _listColumn->layout();
  for (int i = 0; i < column->count(); ++i)
    if (auto* card = dynamic_cast<ScenarioCard*>(column->itemAt(i)->widget())) out.push_back(card);
  return out;
}

QStringList ScenarioTestScreen::emptyTexts() const {
  // `isHidden` reads the view's own flag, as set by `_rebuild`, and does not depend on whether the
  // screen is on display.
  if (_emptyView->isHidden()) return {};
  return {_emptyTitle->text(), _emptyHint->text()};
}

// Brings the whole screen into line with `_filter` and the sources. It can run at any time after
// construction of the widgets and keeps no partial state, so code that changes the filter just
// calls it afterwards.
void ScenarioTestScreen::_rebuild() {
  const bool active = _filter.isActive();
  _topBar->setActionShown(_clearAction, active);
  _searchClear->setVisible(!_filter.query.empty());

  // Must come before the selection loop, which indexes `_chipCategories` by the chips just made.
  _rebuildCategoryChips();
  for (std::size_t i = 0; i < _categoryChips.size(); ++i) {
    // Chip 0 is All and is selected when no category is set; chip i stands for category i - 1.
    // With two categories there are three chips, and chip 2 is compared with `_chipCategories[1]`.
    // An unset category equals no name, so the others are then unselected.
    const bool selected = i == 0 ? !_filter.category.has_value() : _filter.category == _chipCategories[i - 1];
    _categoryChips[i]->setSelected(selected);
  }
  for (std::size_t i = 0; i < _tagChips.size(); ++i) _tagChips[i]->setSelected(_filter.hasTag(kScenarioTags[i]));

  // Read once, so that the total in the count line and the filtered list come from the same state
  // of the library.
  const std::vector<ScenarioRef> all = _sources.scenarios();
  const std::vector<ScenarioRef> shown = zv::_filterScenarios(all, _filter);
  _count->setText(QString::fromStdString(scenarioCountLine(shown.size(), all.size())));
  _countClear->setVisible(active);

  const bool empty = shown.empty();
  _list->setVisible(!empty);
  _emptyView->setVisible(empty);
  if (empty) {
    // An empty result has two causes: filters that match nothing, which can be cleared, or no
    // scenarios at all, where a clear button would be of no use.
    _emptyTitle->setText(active ? QStringLiteral("No matching scenarios") : QStringLiteral("No scenarios defined"));
    _emptyHint->setText(active ? QStringLiteral("Try adjusting your search or filters")
                               : QStringLiteral("Add scenarios in scenario_definitions"));
    _emptyClear->setVisible(active);
  }
  _rebuildList(shown);
}

void ScenarioTestScreen::_rebuildCategoryChips() {
  std::vector<std::string> categories = _sources.categories();
  // Unchanged categories keep their chips, so an ordinary filter change does not recreate the row.
  // The test for existing chips matters on the first run: with no categories both lists are empty
  // and equal, yet the All chip must still be made.
  if (!_categoryChips.empty() && categories == _chipCategories) return;
  _chipCategories = std::move(categories);
  clearChipRow(_categoryRow);
  // The old chips are about to be deleted, so their pointers must go before new ones are added;
  // otherwise `_rebuild` would index into dead widgets.
  _categoryChips.clear();
  auto* all = new ScenarioFilterChip(QStringLiteral("All"), {}, QColor::fromRgba(material::kDeepPurple));
  all->setObjectName(QStringLiteral("categoryChip"));
  connect(all, &TapArea::tapped, this, [this] { chooseCategory(std::nullopt); });
  addToChipRow(_categoryRow, all);
  _categoryChips.push_back(all);
  for (const std::string& category : _chipCategories) {
    const ScenarioBadgeStyle style = scenarioCategoryStyle(category);
    auto* chip = new ScenarioFilterChip(QString::fromStdString(category), style.icon, QColor::fromRgba(style.color));
    chip->setObjectName(QStringLiteral("categoryChip"));
    // The name is captured by value, because the loop variable refers into `_chipCategories`,
    // which is replaced when the categories change.
    connect(chip, &TapArea::tapped, this, [this, category] { chooseCategory(category); });
    addToChipRow(_categoryRow, chip);
    _categoryChips.push_back(chip);
  }
}

void ScenarioTestScreen::_rebuildList(const std::vector<ScenarioRef>& shown) {
  auto* column = static_cast<QVBoxLayout*>(_listColumn->layout());
  // Empties the column completely, closing stretch included, until `takeAt` returns null; the
  // stretch is added again at the end.
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // Until the event loop deletes them, old cards are still children of `_listColumn`; hiding
      // keeps them from showing among the new ones.
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  bool first = true;
  for (const ScenarioGroup& group : groupScenarios(shown)) {
    // The extra gap goes between groups, so the first one gets none above it.
    if (!first) column->addSpacing(12);
    first = false;
    auto* header = new ScenarioGroupHeader(QString::fromStdString(group.category),
                                           static_cast<int>(group.scenarios.size()), _listColumn);
    column->addWidget(header);
    for (const ScenarioRef& scenario : group.scenarios) {
      auto* card = new ScenarioCard(scenario, _listColumn);
      // The lambda holds its own copy of the reference, since `shown` and the groups are gone by
      // the time a card is tapped.
      connect(card, &TapArea::tapped, this, [this, scenario] { _launchScenario(scenario); });
      column->addWidget(card);
    }
  }
  // Takes up the spare height, so a short list stays at the top instead of spreading its cards.
  column->addStretch(1);
}

void ScenarioTestScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The gradient is rebuilt for the current height at each paint, so it spans the screen after a
  // resize.
  QLinearGradient sky(0, 0, 0, height());
  sky.setColorAt(0, QColor::fromRgba(settings_views::kScreenTop));
  sky.setColorAt(1, QColor::fromRgba(settings_views::kScreenBottom));
  painter.fillRect(rect(), sky);
  // Tells the queue that a frame was painted. The loading of the battle files was scheduled on
  // this queue in the constructor, so dropping this call would leave it without its signal.
  _afterFrame->framePainted();
}

}  // namespace zv
