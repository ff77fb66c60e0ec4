#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "scenarios/definitions/scenario_base.h"
#include "scenarios/test_mode/scenario_browser.h"
#include "screens/match/scenario_gameplay_screen.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace zv {

class AfterFrameQueue;
class FullscreenAware;
class HostPanelButton;
class MessageDialog;
class RouteTable;
class ScenarioCard;
class ScenarioFilterChip;
class ScenarioGroupHeader;
struct ScreenContext;

namespace settings_views {
class TapPart;
class TopBar;
}  // namespace settings_views

// Where the browser finds its scenarios and with what it opens one: the scenario library and the
// game's sources in the game, fixtures in tests.
struct ScenarioBrowserSources {
  // Reads the battle files afresh into the library.
  std::function<Task<void>()> loadBattles;
  // The library's scenarios as they stand.
  std::function<std::vector<ScenarioRef>()> scenarios;
  // The library's categories as they stand, in order of first appearance.
  std::function<std::vector<std::string>()> categories;
  // Handed to every scenario host the browser opens.
  ScenarioGameplaySources host;

  static ScenarioBrowserSources shipped();
};

// Every scenario of the library grouped by category, narrowed by a search text, one category and
// any number of tags, each opened in the scenario host by a tap. After its first frame it reads the
// battle files again and lists them too; the build may name one scenario to open at once then. The
// filters last as long as the screen, a visit to a scenario included.
class ScenarioTestScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::string_view kRoute = "/scenario-test";

  // Sources left unset are the game's own.
  explicit ScenarioTestScreen(ScreenContext& context, ScenarioBrowserSources sources = {}, QWidget* parent = nullptr);
  ScenarioTestScreen(const ScenarioTestScreen&) = delete;  // its tasks point at it
  ScenarioTestScreen& operator=(const ScenarioTestScreen&) = delete;
  ~ScenarioTestScreen() override;

  // Adds "/scenario-test", which takes no argument.
  static void registerRoute(RouteTable& routes, ScreenContext& context);

  // --- The person's filters and taps ---
  void setQuery(const QString& query);
  // None: "All". Choosing the chosen category again chooses none.
  void chooseCategory(const std::optional<std::string>& category);
  void toggleTag(ScenarioTag tag);
  void _clearFilters();
  // Opens the scenario host over the browser, with the standard transition and no route name.
  void _launchScenario(const ScenarioRef& scenario);
  MessageDialog* openHelp();
  void back();

  // --- What the screen shows ---
  const ScenarioFilter& filter() const { return _filter; }
  std::vector<ScenarioRef> _filterScenarios() const;
  QLineEdit* searchField() const { return _search; }
  settings_views::TapPart* searchClearButton() const { return _searchClear; }
  bool isSearchClearShown() const;
  settings_views::TopBar* topBar() const { return _topBar; }
  settings_views::TapPart* clearFiltersAction() const { return _clearAction; }
  settings_views::TapPart* helpAction() const { return _helpAction; }
  const std::vector<ScenarioFilterChip*>& categoryChips() const { return _categoryChips; }
  const std::vector<ScenarioFilterChip*>& tagChips() const { return _tagChips; }
  QString countText() const;
  HostPanelButton* countClearButton() const { return _countClear; }
  std::vector<ScenarioGroupHeader*> groupHeaders() const;
  std::vector<ScenarioCard*> cards() const;
  // The empty view's lines while it shows, else nothing.
  QStringList emptyTexts() const;
  HostPanelButton* emptyClearButton() const { return _emptyClear; }
  QScrollArea* listArea() const { return _list; }
  // The battle files have been read since the screen opened.
  bool hasLoadedBattles() const { return _battlesLoaded; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Task<void> _loadBattles();
  void _rebuild();
  void _rebuildCategoryChips();
  void _rebuildList(const std::vector<ScenarioRef>& shown);

  ScreenContext& _context;
  ScenarioBrowserSources _sources;
  ScenarioFilter _filter;
  std::vector<std::string> _chipCategories;
  bool _battlesLoaded = false;

  settings_views::TopBar* _topBar = nullptr;
  settings_views::TapPart* _clearAction = nullptr;
  settings_views::TapPart* _helpAction = nullptr;
  QLineEdit* _search = nullptr;
  settings_views::TapPart* _searchClear = nullptr;
  QWidget* _categoryRow = nullptr;
  QWidget* _tagRow = nullptr;
  std::vector<ScenarioFilterChip*> _categoryChips;
  std::vector<ScenarioFilterChip*> _tagChips;
  QLabel* _count = nullptr;
  HostPanelButton* _countClear = nullptr;
  QScrollArea* _list = nullptr;
  QWidget* _listContent = nullptr;
  QWidget* _listColumn = nullptr;
  QWidget* _emptyView = nullptr;
  QLabel* _emptyTitle = nullptr;
  QLabel* _emptyHint = nullptr;
  HostPanelButton* _emptyClear = nullptr;

  std::unique_ptr<FullscreenAware> _fullscreen;
  std::unique_ptr<AfterFrameQueue> _afterFrame;
  TaskScope _tasks;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace zv
