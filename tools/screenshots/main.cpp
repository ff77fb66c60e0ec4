/*
 * Reads the options, gathers the scenes of the sheets into one list and renders those that the
 * shard and name filters let through, at two sizes each. Failed pictures are counted rather than
 * ending the run, so one run reports them together. With --idle the same list and filters lead to
 * a measurement instead. The exit code is 0 on success, 1 when a picture fails or the icon font is
 * missing, and 2 for a wrong option or when nothing matched.
 */
#include <QApplication>
#include <QStringList>

#include <chrono>
#include <iostream>

#include "ai_vs_ai_sheets.h"
#include "avatar_builder_sheets.h"
#include "board_cell_sheets.h"
#include "board_feedback_sheets.h"
#include "board_layer_sheets.h"
#include "card_view_sheets.h"
#include "component_sheets.h"
#include "core/assets/asset_bundle.h"
#include "deck_builder_screen_sheets.h"
#include "deck_builder_sheets.h"
#include "deck_panel_sheets.h"
#include "gambit_sheets.h"
#include "hand_sheets.h"
#include "info_panel_sheets.h"
#include "lan_sheets.h"
#include "main_menu_sheets.h"
#include "match_host_sheets.h"
#include "match_screen_sheets.h"
#include "networked_match_sheets.h"
#include "online_bot_test_sheets.h"
#include "online_hub_sheets.h"
#include "online_match_sheets.h"
#include "overlay_sheets.h"
#include "overlay_stack_sheets.h"
#include "player_panel_sheets.h"
#include "portrait_sheets.h"
#include "scenario_sheets.h"
#include "screenshot_sheet.h"
#include "selection_popup_sheets.h"
#include "settings_sheets.h"
#include "side_panel_sheets.h"
#include "splash_sheets.h"
#include "story_deck_builder_sheets.h"
#include "story_gameplay_sheets.h"
#include "story_menu_sheets.h"
#include "story_sheets.h"
#include "timed_overlay_sheets.h"
#include "unit_panel_sheets.h"
#include "widgets/painting/icon_font.h"
#include "world_sheets.h"

// Renders every scene at the review sizes into <out>/<width>x<height>/<scene>.png and fails when a
// picture has clipped text, overlapping parts or missing glyphs.
//   zv_screenshots [--out FOLDER] [--only SCENE] [--shard K/N] [--idle]
// --shard renders only every N-th scene from the K-th on (K counts from 0), so ctest can render the
// sheets as a few processes side by side. --idle renders nothing: it leaves each scene alone at
// 1920x1080 once it has settled and prints what it costs then (whether its frame ticker still runs,
// its paints and the CPU time a second of its clock), to find screens that keep drawing while
// nothing on them moves.
int main(int argc, char* argv[]) {
  // Has to come before QApplication, which picks its platform plugin as it is constructed. With
  // offscreen no display is needed; a platform already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Read back from Qt rather than from argv, as QApplication takes its own options, such as
  // -platform, out of the list. Entry 0 is the program, so the loop starts at 1.
  const QStringList args = QApplication::arguments();
  QString out = QApplication::applicationDirPath() + QStringLiteral("/screenshots");
  QString only;
  bool idle = false;
  int shardIndex = 0;
  int shardCount = 1;
  for (qsizetype i = 1; i < args.size(); ++i) {
    // An option that needs a value but comes last fails the i + 1 check and falls through to the
    // usage message. The ++i takes the next word as it stands, so "--out --idle" names a folder
    // --idle.
    if (args[i] == QStringLiteral("--out") && i + 1 < args.size()) {
      out = args[++i];
    } else if (args[i] == QStringLiteral("--only") && i + 1 < args.size()) {
      only = args[++i];
    } else if (args[i] == QStringLiteral("--idle")) {
      idle = true;
    } else if (args[i] == QStringLiteral("--shard") && i + 1 < args.size()) {
      const QStringList parts = args[++i].split(QLatin1Char('/'));
      bool indexRead = false;
      bool countRead = false;
      // 1/4 splits into two parts and is read; 4 or 1/4/2 does not, so both flags stay false and
      // the check below refuses it.
      if (parts.size() == 2) {
        shardIndex = parts[0].toInt(&indexRead);
        shardCount = parts[1].toInt(&countRead);
      }
      // Refusing a count below 1 also keeps the modulo in the scene loop from dividing by zero.
      // With four shards K runs from 0/4 to 3/4; 4/4 would match no scene and is refused.
      if (!indexRead || !countRead || shardCount < 1 || shardIndex < 0 || shardIndex >= shardCount) {
        std::cerr << "--shard takes K/N with 0 <= K < N, not " << args[i].toStdString() << "\n";
        return 2;
      }
    } else {
      std::cerr << "usage: zv_screenshots [--out FOLDER] [--only SCENE] [--shard K/N] [--idle]\n";
      return 2;
    }
  }

  // Checked after QApplication exists, as Qt's fonts need it, and before time is spent on a scene.
  if (!zv::IconFont::instance().isLoaded()) {
    std::cerr << "the icon font did not load; the pictures would lack their icons\n";
    return 1;
  }
  const QSize sizes[] = {{1920, 1080}, {1280, 720}};
  int failures = 0;
  // Counts pictures, so a rendered scene adds two, but a scene measured with --idle adds one.
  int rendered = 0;
  std::vector<zv::screenshots::Scene> scenes = zv::screenshots::componentScenes();
  // The range-for keeps the returned vector alive until its loop ends, so the scenes can be moved
  // out of it. The order of these loops sets a scene's index and with it its shard.
  for (auto& scene : zv::screenshots::cardViewScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::portraitScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::splashScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::overlayScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::boardFeedbackScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::boardCellScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::boardLayerScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::mainMenuScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::matchScreenScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::matchHostScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::aiVsAiScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::scenarioScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::overlayStackScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::infoPanelScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::selectionPopupScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::settingsScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::gambitScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::handScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::playerPanelScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::sidePanelScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::timedOverlayScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::unitPanelScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::deckBuilderScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::storyScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::storyGameplayScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::storyMenuScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::deckPanelScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::onlineBotTestScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::worldScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::deckBuilderScreenScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::networkedMatchScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::avatarBuilderScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::storyDeckBuilderScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::onlineHubScenes()) scenes.push_back(std::move(scene));
  for (auto& scene : zv::screenshots::onlineMatchScenes()) scenes.push_back(std::move(scene));
  // A group added after this one leaves the index, and so the shard, of the scenes before it
  // unchanged.
  for (auto& scene : zv::screenshots::lanScenes()) scenes.push_back(std::move(scene));
  for (std::size_t index = 0; index < scenes.size(); ++index) {
    const auto& scene = scenes[index];
    // Uses the index in the full list, before the name filter: shard 1/4 takes 1, 5, 9 and so on,
    // so the N shards together cover the list with no scene twice.
    if (static_cast<int>(index % static_cast<std::size_t>(shardCount)) != shardIndex) continue;
    // Compares the whole name, case included. Together with --shard, a scene is found only by the
    // shard that holds its index.
    if (!only.isEmpty() && QString::fromStdString(scene.name) != only) continue;
    if (idle) {
      ++rendered;
      const auto figures = zv::screenshots::idleScene(scene, sizes[0]);
      std::cout << "idle " << scene.name << ": " << (figures.tickerRunning ? "ticker running" : "ticker stopped")
                << ", " << figures.frameCallbacks << " frame callbacks, " << figures.paintsPerSecond << " paints/s, "
                << figures.cpuMsPerSecond << " ms cpu/s" << std::endl;
      continue;
    }
    // Each scene's time shows which pictures make a shard slow.
    const auto started = std::chrono::steady_clock::now();
    for (const QSize& size : sizes) {
      ++rendered;
      if (!zv::screenshots::renderScene(scene, size, out)) ++failures;
    }
    // Real time over both sizes, not time on the scene's own clock.
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::cout << "scene " << scene.name << ": " << took.count() << " ms\n";
  }
  // Without this a misspelt --only would render nothing, count no failure and pass. A shard with
  // no matching scene ends here too.
  if (rendered == 0) {
    std::cerr << "no scene named " << only.toStdString() << "\n";
    return 2;
  }
  // Three scenes with one bad picture give 6 rendered and 1 failure: 5 passed, 1 failed, exit code
  // 1.
  std::cout << rendered - failures << " passed, " << failures << " failed\n";
  return failures == 0 ? 0 : 1;
}
