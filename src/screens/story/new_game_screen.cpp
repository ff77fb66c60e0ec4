/*
 * Builds the screen that begins the story again and runs its two coroutines. The constructor lays
 * out a progress ring and a column, shows the ring and spawns _check, which reads the saved state,
 * sets the flags and lets _showContent swap the ring for the column. A tap on the begin button
 * then spawns _beginStory, which asks first if there is progress to lose, resets it and opens the
 * first episode. _isLoading holds that tap off until _check has its answer, and _starting holds
 * off further taps.
 */
#include "screens/story/new_game_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <string>
#include <utility>

#include "game/story/session/story_menu_rules.h"
#include "navigation/nav_ext.h"
#include "navigation/screen_context.h"
#include "screens/match/match_screen_view.h"
#include "screens/story/story_battle_action_panel.h"
#include "screens/story/story_gameplay_screen.h"
#include "screens/story/story_menu_views.h"
#include "screens/story/widgets/question_overlay.h"
#include "services/story_progress_service.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/host_panel_button.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/progress_ring.h"

namespace zv {

namespace {

QLabel* newGameLabel(const QString& text, const QFont& font, QRgb ink, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(ink));
  label->setPalette(palette);
  return label;
}

// The red card that says the autosave will be replaced.
class NewGameWarningCard final : public QWidget {
 public:
  explicit NewGameWarningCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("newGameWarning"));
    auto* row = new QHBoxLayout(this);
    // The left margin of 52 keeps the text clear of the icon that paintEvent draws: centred at 28
    // with size 22, it reaches to about 39.
    row->setContentsMargins(52, 14, 16, 14);
    _text = new QLabel(QStringLiteral("Starting a new game replaces your current autosave."), this);
    _text->setWordWrap(true);
    _text->setFont(weightedFont(14, QFont::Medium));
    QPalette palette = _text->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(0xFFFFCDD2));
    _text->setPalette(palette);
    row->addWidget(_text, 1);
  }
  QString text() const { return _text->text(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor red = QColor::fromRgba(material::kRed);
    painter.setPen(QPen(withAlpha(red, 0.7), 1));
    painter.setBrush(withAlpha(red, 0.18));
    // Moving each edge in by half a pixel puts the one-pixel outline on pixel centres, so it stays
    // sharp and is not cut off at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    IconFont::instance().paint(painter, "warning", QPointF(28, height() / 2.0), 22, QColor::fromRgba(0xFFEF9A9A));
  }

 private:
  QLabel* _text;
};

}  // namespace

NewGameScreen::NewGameScreen(ScreenContext& context, QWidget* parent)
    : QWidget(parent), _context(context), _progressService(StoryProgressService::instance()) {
  setObjectName(QStringLiteral("newGameScreen"));
  // Qt no longer clears the background before painting, so paintEvent has to cover the whole
  // widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _topBar = new story_menu::MenuTopBar(QStringLiteral("New Game"), this);
  connect(_topBar->backButton(), &TapArea::tapped, this, [this] {
    if (Navigator* navigator = findNavigator(this); navigator != nullptr && navigator->canPop()) navigator->pop();
  });
  layout->addWidget(_topBar);

  auto* body = new QWidget(this);
  auto* centre = new QHBoxLayout(body);
  centre->setContentsMargins(24, 24, 24, 24);
  _ring = new ProgressRing(context.frames, 40, QColor::fromRgba(story_menu::kMenuAccent), body);
  centre->addWidget(_ring, 0, Qt::AlignCenter);
  _column = new QWidget(body);
  _column->setObjectName(QStringLiteral("newGameColumn"));
  // The column takes the row's free width up to this limit; in a narrower window it shrinks and
  // its labels wrap.
  _column->setMaximumWidth(kColumnWidth);
  auto* column = new QVBoxLayout(_column);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  auto* icon = new QLabel(_column);
  icon->setPixmap(
      IconFont::instance().pixmap("auto_stories", 72, QColor::fromRgba(story_menu::kMenuAccent), devicePixelRatioF()));
  icon->setAlignment(Qt::AlignCenter);
  column->addWidget(icon);
  column->addWidget(
      newGameLabel(QStringLiteral("Begin Your Journey"), weightedFont(28, QFont::Bold), story_menu::kMenuInk, _column));
  column->addWidget(newGameLabel(
      QStringLiteral("Step onto the platform at the Zephyn Academy and take up the number 0. The choices you make "
                     "and the bonds you form will be your own."),
      weightedFont(15), story_menu::kMenuMutedInk, _column));
  _warning = new NewGameWarningCard(_column);
  column->addWidget(_warning);
  _begin = new HostPanelButton(QStringLiteral("Begin Story"), "play_arrow", QColor::fromRgba(material::kDeepPurple),
                               HostPanelButton::Style::filled, _column);
  _begin->setObjectName(QStringLiteral("beginStory"));
  _begin->setTextSize(16);
  _begin->setMinimumHeight(52);
  _begin->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  column->addWidget(_begin);
  column->addWidget(newGameLabel(QStringLiteral("Future setup (difficulty, name, \u2026) will live here."),
                                 weightedFont(12), material::kGrey600, _column));
  centre->addWidget(_column, 1, Qt::AlignVCenter);
  layout->addWidget(body, 1);
  connect(_begin, &TapArea::tapped, this, [this] {
    // The flag goes up before the coroutine starts, so a second tap cannot bring up a second
    // question or another reset. It comes down when the question is declined; after a yes it stays
    // up while the reset runs and the episode opens.
    if (_starting || _isLoading) return;
    _starting = true;
    _tasks.spawn(_beginStory(), "new game begin");
  });
  // With _isLoading still true this shows the ring; the column waits for _check to finish.
  _showContent();
  _tasks.spawn(_check(), "new game check");
}

// Both coroutines reach members and widgets through this, so they must not go on once the screen
// is gone.
NewGameScreen::~NewGameScreen() { _tasks.cancelAll(); }

std::optional<Future<RouteResult>> NewGameScreen::open(QWidget* from, ScreenContext& context) {
  Navigator* navigator = findNavigator(from);
  if (navigator == nullptr) return std::nullopt;
  // The route's builder holds context by reference, so context has to outlive the route.
  return navigator->pushRoute(std::make_unique<StandardPageRoute>(
      RouteSettings{"story-new-game", {}}, [&context](const RouteArgument&) -> std::unique_ptr<QWidget> {
        return std::make_unique<NewGameScreen>(context);
      }));
}

void NewGameScreen::paintEvent(QPaintEvent*) { story_menu::paintMenuGround(*this); }

// Turns the flags into visibility, so it has to run again after either flag changes. The warning
// sits inside the column and stays unseen while the column is hidden, whatever its own setting.
void NewGameScreen::_showContent() {
  _ring->setVisible(_isLoading);
  _column->setVisible(!_isLoading);
  _warning->setVisible(_hasSavedProgress);
}

Task<void> NewGameScreen::_check() {
  // The profile is chosen before the state is read, so the answer is about the story mode's
  // progress.
  co_await _progressService.useProfile(StorySaveProfile::storyMode);
  StoryState state = co_await _progressService.getState();
  // Both flags are set before _showContent reads them, so the column first appears with the
  // warning already right.
  _hasSavedProgress = story_menu::newGameHasProgress(state);
  _isLoading = false;
  _showContent();
}

// Runs the start as one sequence: question, profile, reset, episode. A declined question leaves
// before the service is called, so saved progress survives a no.
Task<void> NewGameScreen::_beginStory() {
  if (_hasSavedProgress) {
    Future<std::optional<bool>> asked = ConfirmDialog::confirm(
        this, QStringLiteral("Start a new game?"),
        QStringLiteral("This resets your current autosave. If you want to keep it, cancel and save it to a slot "
                       "first (Load Game \u2192 New save)."),
        QStringLiteral("Start new"), DialogButtonStyle::destructiveText);
    const std::optional<bool> answer = co_await asked;
    // A dialog closed without an answer gives an empty optional, which counts as no.
    if (!answer.value_or(false)) {
      _starting = false;
      co_return;
    }
  }
  // Any amount of time can pass while the question is open, so the profile is chosen again right
  // before the reset.
  co_await _progressService.useProfile(StorySaveProfile::storyMode);
  // Awaited before the episode opens, so that the episode does not start while the old progress is
  // still being cleared.
  co_await _progressService.resetAllProgress();
  // Its place goes to the first episode, so leaving the episode comes back below this screen.
  static_cast<void>(StoryGameplayScreen::open(this, _context, std::string(story_menu::kFirstEpisodeId), false, true));
}

}  // namespace zv
