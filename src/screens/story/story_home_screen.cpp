/*
 * Lays out the story menu page as a top bar over a row that holds a spinner and a column of three
 * cards. A card's tap hands a coroutine to _start(), which lets one through at a time; the
 * coroutine opens a screen, waits until it closes and then runs _refresh(). _refresh() fills
 * _storyState and _episodeTitles from the services, and _showContent() turns them into what the
 * cards say and whether the spinner shows.
 */
#include "screens/story/story_home_screen.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <any>
#include <optional>
#include <string>
#include <utility>

#include "game/story/session/story_menu_rules.h"
#include "navigation/nav_ext.h"
#include "navigation/page_route.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/match/match_screen_view.h"
#include "screens/story/new_game_screen.h"
#include "screens/story/save_slots_screen.h"
#include "screens/story/story_battle_action_panel.h"
#include "screens/story/story_gameplay_screen.h"
#include "screens/story/story_menu_views.h"
#include "screens/story/widgets/question_overlay.h"
#include "services/story_loader_service.h"
#include "services/story_progress_service.h"
#include "widgets/frame_ticker.h"
#include "widgets/fullscreen_handler.h"
#include "widgets/painting/material_colors.h"
#include "widgets/progress_ring.h"
#include "widgets/snack_bar.h"

namespace zv {

namespace {

constexpr std::string_view kStoryModeListRoute = "/story-mode";
constexpr int kHomeCardGap = 16;

}  // namespace

StoryHomeScreen::StoryHomeScreen(ScreenContext& context, QWidget* parent)
    : QWidget(parent), _context(context), _progressService(StoryProgressService::instance()) {
  setObjectName(QStringLiteral("storyHomeScreen"));
  // Qt no longer clears the background, so paintEvent() has to cover the full rect, as
  // paintMenuGround() does.
  setAttribute(Qt::WA_OpaquePaintEvent);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _topBar = new story_menu::MenuTopBar(QStringLiteral("Story Mode"), this);
  connect(_topBar->backButton(), &TapArea::tapped, this, [this] { backOrFallback(this, kMainMenuRoute); });
  layout->addWidget(_topBar);

  auto* body = new QWidget(this);
  auto* centre = new QHBoxLayout(body);
  centre->setContentsMargins(24, 24, 24, 24);
  _ring = new ProgressRing(context.frames, 40, QColor::fromRgba(story_menu::kMenuAccent), body);
  // The ring and the cards share this row, and _showContent() shows one of them at a time; a
  // hidden widget takes no room, so the other has the row to itself.
  centre->addWidget(_ring, 0, Qt::AlignCenter);
  _cards = new QWidget(body);
  _cards->setObjectName(QStringLiteral("storyHomeCards"));
  _cards->setMaximumWidth(kColumnWidth);
  auto* column = new QVBoxLayout(_cards);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kHomeCardGap);
  _continueCard = new story_menu::MenuCard("play_circle_filled", QStringLiteral("Continue"), QString(),
                                           QColor::fromRgba(material::kGreen400), _cards);
  _newGameCard =
      new story_menu::MenuCard("auto_stories", QStringLiteral("New Game"), QStringLiteral("Begin a new story"),
                               QColor::fromRgba(material::kAmber400), _cards);
  _loadGameCard =
      new story_menu::MenuCard("folder_open", QStringLiteral("Load Game"), QStringLiteral("Load a saved game"),
                               QColor::fromRgba(material::kBlue300), _cards);
  for (story_menu::MenuCard* card : {_continueCard, _newGameCard, _loadGameCard}) column->addWidget(card);
  centre->addWidget(_cards, 1, Qt::AlignVCenter);
  layout->addWidget(body, 1);
  connect(_continueCard, &TapArea::tapped, this, [this] { _start(_continue(), "story home continue"); });
  connect(_newGameCard, &TapArea::tapped, this, [this] { _start(_newGame(), "story home new game"); });
  connect(_loadGameCard, &TapArea::tapped, this, [this] { _start(_loadGame(), "story home load game"); });

  _notice = new SnackBar(this, context.scheduler);
  _fullscreenAware = std::make_unique<FullscreenAware>(this, context.settings);
  _showContent();
  // Spawned last, because _refresh() uses the ring, the cards and the notice built above.
  _tasks.spawn(_refresh(), "story home refresh");
}

StoryHomeScreen::~StoryHomeScreen() {
  _fullscreenAware.reset();
  // The coroutines hold `this`, so they are stopped before the members and child widgets they use
  // are destroyed.
  _tasks.cancelAll();
}

void StoryHomeScreen::registerRoute(RouteTable& routes, ScreenContext& context) {
  // The factory keeps a reference to `context`, which must outlive the route table.
  routes.add(std::string(kRoute), [&context] { return std::make_unique<StoryHomeScreen>(context); });
}

bool StoryHomeScreen::hasProgress() const { return story_menu::homeHasProgress(_storyState); }

void StoryHomeScreen::paintEvent(QPaintEvent*) { story_menu::paintMenuGround(*this); }

void StoryHomeScreen::_start(Task<void> task, const char* what) {
  if (_opening || _isLoading) return;
  // Set before the spawn because the coroutine clears the flag itself; set afterwards, it could
  // stay on for good if the task ended within spawn().
  _opening = true;
  _tasks.spawn(std::move(task), what);
}

void StoryHomeScreen::_showContent() {
  _ring->setVisible(_isLoading);
  _cards->setVisible(!_isLoading);
  _continueCard->setSubtitle(QString::fromStdString(story_menu::continueSubtitle(_storyState, _episodeTitles)));
  _continueCard->setEnabledCard(hasProgress());
}

Task<void> StoryHomeScreen::_refresh() {
  // The service is a shared instance, so the story profile is selected before each read instead of
  // being taken for granted.
  co_await _progressService.useProfile(StorySaveProfile::storyMode);
  StoryState state = co_await _progressService.getState();
  _storyState = std::move(state);
  // The titles are fetched once and kept. A null or empty listing leaves the map empty, so the
  // next refresh asks again.
  if (_episodeTitles.empty()) {
    Task<StoryEpisodeListRef> listing = StoryLoaderService::instance().getAllEpisodes();
    const StoryEpisodeListRef episodes = co_await std::move(listing);
    if (episodes) _episodeTitles = story_menu::titlesOf(*episodes);
  }
  // Nothing sets this back to true, so later refreshes leave the cards on show while they run.
  _isLoading = false;
  _showContent();
  // Dismissed once shown, so that the next refresh does not repeat it; the text is copied out
  // first, as `warning` may refer into the service.
  if (const auto& warning = _progressService.loadWarning()) {
    _notice->showMessage(QString::fromStdString(warning->message()), QColor(0xFF8E2A2A), kWarningMs);
    _progressService.dismissLoadWarning();
  }
}

Task<void> StoryHomeScreen::_continue() {
  std::optional<Future<RouteResult>> opened;
  // With no current position the episode list is pushed instead. If neither can be opened, the
  // code falls through to release the cards and refresh.
  if (const auto& position = _storyState.currentPosition()) {
    opened = StoryGameplayScreen::open(this, _context, position->episodeId);
  } else if (Navigator* navigator = findNavigator(this)) {
    opened = navigator->push(kStoryModeListRoute);
  }
  if (opened) {
    Future<RouteResult> closed = *opened;
    co_await closed;
  }
  // Cleared before the refresh, so the cards take taps again while the autosave is being read.
  _opening = false;
  co_await _refresh();
}

Task<void> StoryHomeScreen::_newGame() {
  std::optional<Future<RouteResult>> opened = NewGameScreen::open(this, _context);
  if (opened) {
    Future<RouteResult> closed = *opened;
    co_await closed;
  }
  _opening = false;
  co_await _refresh();
}

Task<void> StoryHomeScreen::_loadGame() {
  bool loaded = false;
  std::optional<Future<RouteResult>> opened = SaveSlotsScreen::open(this, _context);
  if (opened) {
    Future<RouteResult> closed = *opened;
    RouteResult result = co_await closed;
    loaded = SaveSlotsScreen::loadedSlot(result);
  }
  // Must come before _continue(), which picks the episode from _storyState and would otherwise use
  // the position from before the load. _opening stays set meanwhile, so no tap slips in between.
  co_await _refresh();
  // Also reached when the slots screen could not be opened, since `loaded` then keeps its false.
  // On the other path _continue() clears _opening.
  if (!loaded) {
    _opening = false;
    co_return;
  }
  co_await _continue();
}

}  // namespace zv
