/*
 * Shows the story's episodes as a scrolling list of cards and lets the player start one, choose
 * options for it or open the saves. A loading coroutine fills the episode list and the story
 * state, and _rebuild then draws a fresh page from whatever view() reports. Opening an episode or
 * the saves holds _opening until the opened screen's future completes, then reads the progress
 * again and redraws. The card, retry and footer pointers belong to the current page and are
 * renewed by _rebuild. Demo mode narrows the episodes and adds notes around them.
 */
#include "screens/story/story_mode_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>
#include <utility>

#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/log/log.h"
#include "game/story/session/story_menu_rules.h"
#include "game/story/story_variables.h"
#include "navigation/nav_ext.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/match/match_screen_view.h"
#include "screens/story/save_slots_screen.h"
#include "screens/story/story_battle_action_panel.h"
#include "screens/story/story_gameplay_screen.h"
#include "screens/story/story_menu_views.h"
#include "screens/story/widgets/question_overlay.h"
#include "services/localization.h"
#include "services/management_log.h"
#include "services/story_progress_service.h"
#include "widgets/dialogs/bottom_sheet.h"
#include "widgets/fullscreen_handler.h"
#include "widgets/host_panel_button.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/progress_ring.h"
#include "widgets/snack_bar.h"

namespace zv {

namespace {

// The developer launch settings apply once per run of the program.
bool& devAutoLaunchDone() {
  // Function-local and returned by reference, so the launch code and the testing reset share one
  // flag that outlives any single screen: a second StoryModeScreen finds it already set.
  static bool done = false;
  return done;
}

constexpr int kEpisodeCardGap = 12;

QLabel* episodeListLabel(const QString& text, const QFont& font, QColor ink, QWidget* parent,
                         Qt::Alignment alignment = Qt::AlignLeft) {
  // The parent owns the label. The colour goes into WindowText, the palette role a QLabel draws
  // its text with, and the edited copy has to be set back to take effect.
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  label->setWordWrap(true);
  label->setAlignment(alignment);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ink);
  label->setPalette(palette);
  return label;
}

QLabel* episodeListIcon(std::string_view icon, int size, QColor color, QWidget* parent) {
  auto* label = new QLabel(parent);
  // The pixmap follows the parent's device pixel ratio while the label is sized in logical pixels:
  // a 24 icon on a ratio 2 screen covers 48 device pixels but takes 24 in the layout. The parent
  // is dereferenced here, so it must not be null.
  label->setPixmap(IconFont::instance().pixmap(icon, size, color, parent->devicePixelRatioF()));
  label->setFixedSize(size, size);
  return label;
}

// A rounded, tinted box that the demo's notes stand in.
class EpisodeListBox final : public QWidget {
 public:
  EpisodeListBox(QColor tint, QWidget* parent) : QWidget(parent), _tint(tint) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withAlpha(_tint, 0.55), 1));
    painter.setBrush(withAlpha(_tint, 0.12));
    // A pen of width 1 is centred on its path, so the half-pixel inset keeps the whole border
    // inside the widget. A 200 by 60 box gets a path from 0.5 to 199.5 across, and its stroke
    // covers 0 to 200.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  }

 private:
  QColor _tint;
};

// One line of a footer box: an icon and a text.
QWidget* footerItem(std::string_view icon, const QString& text, QColor tint, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 2, 0, 2);
  layout->setSpacing(10);
  layout->addWidget(episodeListIcon(icon, 18, tint, row));
  // The stretch of 1 gives the text all the width the icon leaves, so a long line wraps inside the
  // box.
  layout->addWidget(episodeListLabel(text, weightedFont(13.5), QColor::fromRgba(story_menu::kMenuInk), row), 1);
  return row;
}

}  // namespace

StoryModeScreen::StoryModeScreen(ScreenContext& context, QWidget* parent)
    : QWidget(parent), _context(context), _texts(context.texts), _progressService(StoryProgressService::instance()) {
  setObjectName(QStringLiteral("storyModeScreen"));
  // Tells Qt not to erase the background first, which holds because paintEvent covers the whole
  // rectangle. A paintEvent that left gaps would show stale pixels there.
  setAttribute(Qt::WA_OpaquePaintEvent);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _topBar = new story_menu::MenuTopBar(_text(AppModeConfig::isDemo() ? "story.demo_title" : "story.title"), this);
  connect(_topBar->backButton(), &TapArea::tapped, this, [this] { backOrFallback(this, kMainMenuRoute); });
  connect(_topBar->addAction("save", QStringLiteral("Story saves")), &TapArea::tapped, this, [this] {
    if (_opening) return;
    // Set before the task is spawned, so a second tap does nothing until _openSaves clears it.
    _opening = true;
    _tasks.spawn(_openSaves(), "episode list saves");
  });
  layout->addWidget(_topBar);
  _scroll = new QScrollArea(this);
  _scroll->setObjectName(QStringLiteral("episodeList"));
  // Lets the page grow to the viewport, which the wrapping labels and the stretches in _rebuild
  // rely on.
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layout->addWidget(_scroll, 1);
  _notice = new SnackBar(this, context.scheduler);
  _fullscreenAware = std::make_unique<FullscreenAware>(this, context.settings);
  _rebuild();
  // Comes last because the coroutine uses _scroll and _notice, and the page built just above gives
  // the player something to look at while it waits.
  _tasks.spawn(_loadData(), "episode list load");
}

StoryModeScreen::~StoryModeScreen() {
  // Released while this widget and the other members still exist. The tasks are cancelled next,
  // since their coroutines go on using this screen's members after an await.
  _fullscreenAware.reset();
  _tasks.cancelAll();
}

void StoryModeScreen::registerRoute(RouteTable& routes, ScreenContext& context) {
  // The factory keeps a reference to the context, so the context must outlive the route table's
  // use of it. A visit that runs the factory gets a new screen, which loads its episodes afresh.
  routes.add(std::string(kRoute), [&context] { return std::make_unique<StoryModeScreen>(context); });
}

void StoryModeScreen::resetDevAutoLaunchForTesting() { devAutoLaunchDone() = false; }

QString StoryModeScreen::_text(std::string_view key) const { return QString::fromStdString(_texts.text(key)); }

StoryModeScreen::View StoryModeScreen::view() const {
  // The order decides which view wins: loading hides an older error, and an error hides episodes
  // from an earlier load. An unset list and an empty one both count as empty.
  if (_isLoading) return View::loading;
  if (_error) return View::error;
  if (!_episodes || _episodes->empty()) return View::empty;
  return View::list;
}

std::vector<std::string> StoryModeScreen::episodeIds() const {
  // Ids come in list order, and the result is empty until a load has succeeded.
  std::vector<std::string> ids;
  if (_episodes)
    for (const auto& episode : *_episodes) ids.push_back(episode->id);
  return ids;
}

story_menu::EpisodeCard* StoryModeScreen::card(std::string_view episodeId) const {
  // Gives null for an unknown id or when the list view is not showing. The pointer is good only
  // until the next _rebuild, which replaces the cards.
  for (story_menu::EpisodeCard* card : _cards)
    if (card->episodeId() == episodeId) return card;
  return nullptr;
}

StoryEpisodeRef StoryModeScreen::_episode(std::string_view id) const {
  if (_episodes)
    for (const auto& episode : *_episodes)
      if (episode->id == id) return episode;
  return nullptr;
}

void StoryModeScreen::paintEvent(QPaintEvent*) { story_menu::paintMenuGround(*this); }

// --- Loading -------------------------------------------------------------------------------------

Task<void> StoryModeScreen::_loadData() {
  std::optional<std::string> failure;
  try {
    // Finishes before the state is requested, so that the state is read with this profile already
    // selected.
    co_await _progressService.useProfile(StorySaveProfile::demo);
    Task<StoryEpisodeListRef> episodesTask = StoryLoaderService::instance().getAllEpisodes();
    Task<StoryState> stateTask = _progressService.getState();
    StoryEpisodeListRef loaded = co_await std::move(episodesTask);
    StoryState state = co_await std::move(stateTask);
    // A null list from the loader becomes an empty one, which leads to the empty view and not to
    // an error.
    std::vector<StoryEpisodeRef> episodes = loaded ? *loaded : std::vector<StoryEpisodeRef>{};
    if (AppModeConfig::isDemo()) {
      episodes = story_menu::demoEpisodes(episodes);
      mirrorToManagement(log::Level::Info, fmt::format("Demo mode: filtered to {} demo episodes", episodes.size()));
    }
    // The members change only after both awaits have succeeded, so a failure while loading leaves
    // the former episodes and state untouched.
    _episodes = std::move(episodes);
    _storyState = std::move(state);
    _isLoading = false;
    _rebuild();
    mirrorToManagement(log::Level::Info, fmt::format("Loaded {} story episodes", _episodes->size()));
    _showLoadWarning();
    // Runs after the list is on screen, yet still inside the try: an exception from the developer
    // launch also ends in the error view, replacing the list just shown.
    Task<void> launched = _maybeDevAutoLaunch();
    co_await std::move(launched);
  } catch (...) {
    failure = errorText(std::current_exception());
  }
  // From here on only the failure path runs. _isLoading has to be cleared along with setting
  // _error, because view() tests loading first and would keep showing the ring.
  if (!failure) co_return;
  _isLoading = false;
  _error = "Failed to load episodes: " + *failure;
  log::error("[StoryMode] Failed to load story episodes: {}", *failure);
  mirrorToManagement(log::Level::Error, "Failed to load story episodes: " + *failure);
  _rebuild();
}

void StoryModeScreen::_showLoadWarning() {
  if (const auto& warning = _progressService.loadWarning()) {
    // The message is read before the warning is dismissed, since the reference may point at the
    // service's own object. Dismissing it keeps a later load from announcing the same warning
    // again.
    _notice->showMessage(QString::fromStdString(warning->message()), QColor(0xFF8E2A2A), kWarningMs);
    _progressService.dismissLoadWarning();
  }
}

Task<void> StoryModeScreen::_refreshProgress() {
  StoryState state = co_await _progressService.getState();
  _storyState = std::move(state);
  // New cards are needed because an EpisodeCard takes its status and play count in its
  // constructor.
  _rebuild();
}

Task<void> StoryModeScreen::_maybeDevAutoLaunch() {
  // Developer inputs: honoured in debug builds only.
  if (devAutoLaunchDone() || !AppModeConfig::isDebug()) co_return;
  const story_menu::DevLaunch launch = story_menu::DevLaunch::fromBuild(BuildSettings::instance());
  // Returns without marking the launch as done, so with no settings given the next load simply
  // checks again.
  if (launch.isEmpty()) co_return;
  // Marked before the first await, so a retry or a second screen does not apply the settings
  // again, even if this attempt fails.
  devAutoLaunchDone() = true;
  log::info("{}", launch.logLine());
  mirrorToManagement(log::Level::Info, launch.logLine());
  std::optional<StoryState> state;
  if (launch.slot) {
    // A slot that cannot be loaded costs a warning, not the launch. With a missing slot and one
    // flag set, the catch logs the line, state stays unset, the current state is fetched below and
    // the flag is applied to that.
    try {
      StoryState loaded = co_await _progressService.loadSaveSlot(*launch.slot);
      state = std::move(loaded);
    } catch (...) {
      const std::string line =
          fmt::format("[StoryDev] slot {} not found: {}", *launch.slot, errorText(std::current_exception()));
      log::warning("{}", line);
      mirrorToManagement(log::Level::Warning, line);
    }
  }
  // This fallback stands outside the catch block because C++ does not allow co_await inside a
  // handler. It also serves a launch that names no slot.
  if (!state) {
    StoryState current = co_await _progressService.getState();
    state = std::move(current);
  }
  if (!launch.flags.empty() || !launch.vars.empty()) {
    StoryVariablesCatalog& catalog = StoryVariablesCatalog::instance();
    // The variables are clamped through the catalog, so it has to be loaded before the lambda
    // below is called. A launch with neither flags nor variables skips this.
    co_await catalog.ensureLoaded();
    state = story_menu::applyLaunchFlagsAndVars(
        *state, launch, [&catalog](std::string_view name, StoryNumber value) { return catalog.clamp(name, value); });
  }
  // The service takes the state first; if that throws, the screen's own copy stays as it was.
  co_await _progressService.replaceState(*state);
  _storyState = *state;
  _rebuild();
}

// --- Playing -------------------------------------------------------------------------------------

void StoryModeScreen::playEpisode(const std::string& episodeId, bool skipDialogue) {
  StoryEpisodeRef episode = _episode(episodeId);
  // An unknown id, or a tap while another screen is being opened, is dropped silently. The
  // coroutine receives the episode handle rather than the id, because the id may belong to a
  // card's lambda, which goes away with the card.
  if (episode == nullptr || _opening) return;
  _tasks.spawn(_playEpisode(std::move(episode), skipDialogue), "episode list play");
}

void StoryModeScreen::showEpisodeOptions(const std::string& episodeId) {
  StoryEpisodeRef episode = _episode(episodeId);
  if (episode == nullptr || _opening) return;
  // A locked episode gets no sheet and no notice here, whereas playEpisode explains itself with a
  // message.
  if (_storyState.getEpisodeProgress(episodeId).status == EpisodeStatus::locked) return;
  _tasks.spawn(_showEpisodeOptions(std::move(episode)), "episode list options");
}

Task<void> StoryModeScreen::_playEpisode(StoryEpisodeRef episode, bool skipDialogue) {
  // Checked before _opening is set, so a refused episode does not leave the screen blocked for
  // later taps.
  if (_storyState.getEpisodeProgress(episode->id).status == EpisodeStatus::locked) {
    _notice->showMessage(QStringLiteral("This episode is locked"), QColor(0xFF323232), kLockedNoticeMs);
    co_return;
  }
  _opening = true;
  std::optional<Future<RouteResult>> opened = StoryGameplayScreen::open(this, _context, episode->id, skipDialogue);
  // When open gives no future there is nothing to wait for, and the code goes straight on to clear
  // _opening. The route's result itself is not used; the progress is read from the service
  // instead.
  if (opened) {
    Future<RouteResult> closed = *opened;
    co_await closed;
  }
  _opening = false;
  co_await _refreshProgress();
}

Task<void> StoryModeScreen::_showEpisodeOptions(StoryEpisodeRef episode) {
  enum class EpisodeOption { play, skipToBattle };
  const EpisodeStatus status = _storyState.getEpisodeProgress(episode->id).status;
  // QString::fromUtf8 reads a bare pointer up to its terminating null, so playSubtitle has to
  // return null-terminated text such as a literal.
  std::vector<SheetChoice<EpisodeOption>> choices{
      {{"play_arrow", QStringLiteral("Play Episode"), QString::fromUtf8(story_menu::playSubtitle(status).data())},
       EpisodeOption::play}};
  if (story_menu::offersSkipToBattle(episode->id, status))
    choices.push_back({{"skip_next", QStringLiteral("Skip to Battle"),
                        QStringLiteral("Skip dialogue and jump to the battle"), QColor::fromRgba(material::kOrange400)},
                       EpisodeOption::skipToBattle});
  Future<std::optional<EpisodeOption>> picked = BottomSheet::ask<EpisodeOption>(
      this, QString::fromStdString(episode->title), QString::fromStdString(episode->description), std::move(choices),
      DialogLook{QColor(0xFF1E1A2E)});
  const std::optional<EpisodeOption> option = co_await picked;
  // No value means the sheet ended without a choice, so nothing is opened and the list needs no
  // refresh.
  if (!option) co_return;
  // Both choices share one path: "Play Episode" passes false for skipDialogue and "Skip to Battle"
  // passes true. The lock is tested again there against the state as it is after the sheet.
  Task<void> played = _playEpisode(episode, *option == EpisodeOption::skipToBattle);
  co_await std::move(played);
}

Task<void> StoryModeScreen::_openSaves() {
  std::optional<Future<RouteResult>> opened = SaveSlotsScreen::open(this, _context);
  if (opened) {
    Future<RouteResult> closed = *opened;
    co_await closed;
  }
  // Ends the hold that the save button's handler began before spawning this task. The refresh
  // follows because a visit to the saves may leave a different state current.
  _opening = false;
  co_await _refreshProgress();
}

// --- Views ---------------------------------------------------------------------------------------

QWidget* StoryModeScreen::_buildStatusPage(std::string_view icon, const QString& title, const QString& text,
                                           QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* column = new QVBoxLayout(page);
  column->setSpacing(12);
  // Only the upper stretch is added here. The caller adds the lower one after any rows of its own,
  // such as the retry button, and the two equal stretches centre the whole group vertically.
  // Callers cast the page's layout to QVBoxLayout, so its type must stay the same.
  column->addStretch(1);
  column->addWidget(episodeListIcon(icon, 64, QColor::fromRgba(story_menu::kMenuMutedInk), page), 0, Qt::AlignHCenter);
  column->addWidget(episodeListLabel(title, weightedFont(20, QFont::DemiBold), QColor::fromRgba(story_menu::kMenuInk),
                                     page, Qt::AlignCenter));
  if (!text.isEmpty())
    column->addWidget(
        episodeListLabel(text, weightedFont(14), QColor::fromRgba(story_menu::kMenuMutedInk), page, Qt::AlignCenter));
  return page;
}

void StoryModeScreen::_rebuild() {
  // These point into the page about to be discarded, so they are cleared before it goes.
  _cards.clear();
  _retry = nullptr;
  _footer = nullptr;
  // takeWidget hands the old page to this code, which must then dispose of it. Deletion is
  // deferred because _rebuild can run from the retry button's own tapped signal, and deleting the
  // page at once would destroy the button while it is still emitting.
  if (QWidget* old = _scroll->takeWidget()) old->deleteLater();
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("episodeListPage"));
  page->setAutoFillBackground(false);
  auto* outer = new QHBoxLayout(page);
  outer->setContentsMargins(24, 24, 24, 32);
  auto* column = new QWidget(page);
  // On a wide window the column stops growing at this width and the layout splits the spare space
  // between both sides, which keeps it centred.
  column->setMaximumWidth(kColumnWidth);
  auto* rows = new QVBoxLayout(column);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(kEpisodeCardGap);
  outer->addWidget(column);

  switch (view()) {
    case View::loading: {
      rows->addStretch(1);
      rows->addWidget(new ProgressRing(_context.frames, 40, QColor::fromRgba(story_menu::kMenuAccent), column), 0,
                      Qt::AlignHCenter);
      rows->addWidget(episodeListLabel(QStringLiteral("Loading episodes..."), weightedFont(14),
                                       QColor::fromRgba(story_menu::kMenuMutedInk), column, Qt::AlignCenter));
      rows->addStretch(1);
      break;
    }
    case View::error: {
      // view() reports an error only when _error holds a value, so it can be dereferenced here.
      QWidget* status = _buildStatusPage("error_outline", QString::fromStdString(*_error), QString(), column);
      _retry = new HostPanelButton(_text("common.retry"), "replay", QColor::fromRgba(material::kDeepPurple),
                                   HostPanelButton::Style::filled, status);
      _retry->setObjectName(QStringLiteral("episodeListRetry"));
      static_cast<QVBoxLayout*>(status->layout())->addWidget(_retry, 0, Qt::AlignHCenter);
      static_cast<QVBoxLayout*>(status->layout())->addStretch(1);
      connect(_retry, &TapArea::tapped, this, [this] {
        // The old button lives on until its deferred deletion, so a further tap may still arrive;
        // this stops it from starting a second load.
        if (_isLoading) return;
        // Loading is switched on and the error cleared before _rebuild, so the player sees the
        // ring at once. The load then ends in the list, the empty view or a new error.
        _isLoading = true;
        _error.reset();
        _rebuild();
        _tasks.spawn(_loadData(), "episode list retry");
      });
      rows->addWidget(status, 1);
      break;
    }
    case View::empty: {
      QWidget* status = _buildStatusPage("menu_book", QStringLiteral("No Episodes Available"),
                                         QStringLiteral("Story episodes are coming soon!"), column);
      static_cast<QVBoxLayout*>(status->layout())->addStretch(1);
      rows->addWidget(status, 1);
      break;
    }
    case View::list: {
      rows->addWidget(_buildHeader(column));
      for (const auto& episode : *_episodes) {
        const EpisodeProgress progress = _storyState.getEpisodeProgress(episode->id);
        auto* card = new story_menu::EpisodeCard(
            _context.scheduler, episode->id, QString::fromStdString(episode->title),
            QString::fromStdString(episode->description), progress.status, progress.playCount, column);
        // The lambdas hold their own copy of the id, as the loop's reference to the episode ends
        // with the loop and a later load replaces the list.
        const std::string id = episode->id;
        connect(card, &story_menu::EpisodeCard::tapped, this, [this, id] { playEpisode(id); });
        connect(card, &story_menu::EpisodeCard::longPressed, this, [this, id] { showEpisodeOptions(id); });
        rows->addWidget(card);
        _cards.push_back(card);
      }
      if (AppModeConfig::isDemo()) {
        rows->addSpacing(12);
        _footer = _buildDemoFooter(column);
        rows->addWidget(_footer);
      }
      // Takes up the spare height when the cards do not fill the viewport, so they stay at the top
      // instead of spreading apart.
      rows->addStretch(1);
      break;
    }
  }
  // The scroll area becomes the page's owner. It is set once its layout is filled, since Qt does
  // not show a page properly whose layout comes later. Setting a page also returns the scroll
  // position to the top.
  _scroll->setWidget(page);
  // Has to follow setWidget, which turns on the page's background fill and would otherwise cover
  // the painted ground.
  story_menu::makeMenuScrollSeeThrough(*_scroll);
}

QWidget* StoryModeScreen::_buildHeader(QWidget* parent) {
  // The one flag picks the demo or the full wording for the title and description, and decides
  // whether the coming-soon box is added below them.
  const bool demo = AppModeConfig::isDemo();
  auto* header = new QWidget(parent);
  header->setObjectName(QStringLiteral("episodeListHeader"));
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(0, 0, 0, 12);
  column->setSpacing(8);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(14);
  titleRow->addWidget(episodeListIcon("auto_stories", 36, QColor::fromRgba(story_menu::kMenuAccent), header));
  titleRow->addWidget(episodeListLabel(_text(demo ? "story.demo_title" : "story.title"), weightedFont(26, QFont::Bold),
                                       QColor::fromRgba(story_menu::kMenuInk), header),
                      1);
  // The row is created without a parent; adding it to the column passes ownership along, and its
  // labels already belong to the header.
  column->addLayout(titleRow);
  column->addWidget(episodeListLabel(_text(demo ? "story.demo_description" : "story.description"), weightedFont(14.5),
                                     QColor::fromRgba(story_menu::kMenuMutedInk), header));
  if (demo) {
    auto* box = new EpisodeListBox(QColor::fromRgba(material::kBlue300), header);
    box->setObjectName(QStringLiteral("episodeListComingSoon"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    row->addWidget(episodeListIcon("info_outline", 20, QColor::fromRgba(material::kBlue300), box));
    row->addWidget(episodeListLabel(_text("story.demo_coming_soon"), weightedFont(13.5),
                                    QColor::fromRgba(story_menu::kMenuInk), box),
                   1);
    column->addWidget(box);
  }
  return header;
}

QWidget* StoryModeScreen::_buildDemoFooter(QWidget* parent) {
  // Stacks two tinted boxes, one about going online and one about the full story. Headings and
  // messages come from the localized texts, while the item lines are fixed English strings.
  auto* footer = new QWidget(parent);
  footer->setObjectName(QStringLiteral("episodeListDemoFooter"));
  auto* column = new QVBoxLayout(footer);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  const QColor teal = QColor::fromRgba(material::kCyan300);
  auto* online = new EpisodeListBox(teal, footer);
  online->setObjectName(QStringLiteral("demoOnlineBox"));
  auto* onlineColumn = new QVBoxLayout(online);
  onlineColumn->setContentsMargins(18, 16, 18, 16);
  onlineColumn->setSpacing(8);
  auto* icons = new QHBoxLayout;
  icons->setSpacing(8);
  icons->addWidget(episodeListIcon("wifi_off", 24, QColor::fromRgba(material::kGrey400), online));
  icons->addWidget(episodeListIcon("arrow_forward", 18, QColor::fromRgba(story_menu::kMenuMutedInk), online));
  icons->addWidget(episodeListIcon("wifi", 24, teal, online));
  // Pushes the three icons to the left; without it the row would share its spare width among them.
  icons->addStretch(1);
  onlineColumn->addLayout(icons);
  onlineColumn->addWidget(episodeListLabel(_text("story.demo_offline_title"), weightedFont(17, QFont::DemiBold),
                                           QColor::fromRgba(story_menu::kMenuInk), online));
  onlineColumn->addWidget(episodeListLabel(_text("story.demo_offline_message"), weightedFont(13.5),
                                           QColor::fromRgba(story_menu::kMenuMutedInk), online));
  onlineColumn->addWidget(footerItem("card_giftcard", QStringLiteral("Earn bonus cards and rewards"), teal, online));
  onlineColumn->addWidget(footerItem("sync", QStringLiteral("Sync progress across devices"), teal, online));
  onlineColumn->addWidget(footerItem("leaderboard", QStringLiteral("Compete on global leaderboards"), teal, online));
  column->addWidget(online);

  // The same gold colours the banner's border and fill, its star and its item icons, so changing
  // it here recolours the box as a whole.
  const QColor gold = QColor::fromRgba(material::kAmber400);
  auto* banner = new EpisodeListBox(gold, footer);
  banner->setObjectName(QStringLiteral("demoBanner"));
  auto* bannerColumn = new QVBoxLayout(banner);
  bannerColumn->setContentsMargins(18, 16, 18, 16);
  bannerColumn->setSpacing(8);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(10);
  titleRow->addWidget(episodeListIcon("star", 26, gold, banner));
  titleRow->addWidget(episodeListLabel(_text("story.demo_banner_title"), weightedFont(17, QFont::DemiBold),
                                       QColor::fromRgba(story_menu::kMenuInk), banner),
                      1);
  bannerColumn->addLayout(titleRow);
  bannerColumn->addWidget(episodeListLabel(_text("story.demo_banner_message"), weightedFont(13.5),
                                           QColor::fromRgba(story_menu::kMenuMutedInk), banner));
  bannerColumn->addWidget(
      footerItem("emoji_events", QStringLiteral("21 Major Arcana opponents to battle"), gold, banner));
  bannerColumn->addWidget(footerItem("public", QStringLiteral("Epic campaign across the cosmos"), gold, banner));
  bannerColumn->addWidget(footerItem("bolt", QStringLiteral("Unlock powerful cards and abilities"), gold, banner));
  bannerColumn->addWidget(footerItem("forum", QStringLiteral("Branching storylines and choices"), gold, banner));
  column->addWidget(banner);
  return footer;
}

}  // namespace zv
