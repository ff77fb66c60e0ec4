#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/task.h"
#include "models/card_model.h"
#include "world/world_zone.h"

// What the views over the world show that the world itself works out: which views stand over it
// and in what order, the status bar's money and date, the interaction prompt, and where the menu's
// entries and the HUD's buttons lead. The cards the overlays look up
// (`WorldMapTestScreenState::cardDef`) and the state's overlay handlers are defined with these in
// world_overlays.cpp.
namespace zv::world {

class WorldMapTestScreenState;

// The key of each view over the world. A view keeps its key from one build to the next, and with
// it its own state (a typewriter under way, the inventory's selection).
inline constexpr std::string_view kStatusKey = "w_status";
inline constexpr std::string_view kPromptKey = "w_prompt";
inline constexpr std::string_view kDialogueBarrierKey = "w_dlg_barrier";
inline constexpr std::string_view kDialogueBoxKey = "w_dlg_box";
inline constexpr std::string_view kAcquisitionsKey = "w_acq";
inline constexpr std::string_view kHudKey = "w_hud";
inline constexpr std::string_view kInventoryKey = "w_inv";
inline constexpr std::string_view kCardsKey = "w_cards";
inline constexpr std::string_view kAlchemyKey = "w_alchemy";
inline constexpr std::string_view kPreviewKey = "w_preview";
inline constexpr std::string_view kMenuKey = "w_menu";
inline constexpr std::string_view kSettingsKey = "w_settings";
inline constexpr std::string_view kShopKey = "w_shop";
inline constexpr std::string_view kConfidantsKey = "w_confidants";
inline constexpr std::string_view kDuelResultKey = "w_duelresult";

// The views that stand over the world now, bottom first: the status bar, the prompt, the
// dialogue's barrier and box, the gain notices, the HUD buttons, then the open modal overlays.
std::vector<std::string_view> overlayKeys(const WorldMapTestScreenState& state);
// The open modal overlays, bottom first; several open at once stack in this order.
std::vector<std::string_view> modalOverlayKeys(const WorldMapTestScreenState& state);

// The amount with exactly the zone's number of decimals (none below 0, at most 20), a half rounded
// away from zero: 5 with 2 decimals is "5.00", 7.6 with none is "8". Without the currency symbol.
std::string moneyAmount(const Zone& zone, double value);
// The same with `decimals` digits after the point, for a currency known only by its numbers.
std::string moneyAmount(std::int64_t decimals, double value);
// The zone's currency symbol and the wallet's amount of its currency (0 when there is none):
// "✦120". None without a zone.
std::optional<std::string> moneyDisplay(const WorldMapTestScreenState& state);
// The calendar's weekday and date of today: "Day · Day 1 · Yr 1". None without a zone.
std::optional<std::string> dateDisplay(const WorldMapTestScreenState& state);
// "Space / tap — " and the faced target's label (a person's name); none when nothing is faced.
std::optional<std::string> promptText(const WorldMapTestScreenState& state);

// The entries of the world's menu, top to bottom.
enum class WorldMenuEntry { resume, inventory, cards, equipment, alchemy, confidants, settings, quit };

struct WorldMenuItem {
  WorldMenuEntry entry;
  std::string_view label;
  // The icon's name in the app's icon font.
  std::string_view icon;
};

// "Resume" … "Settings", then "Quit to Main Menu", which the menu sets apart in red.
std::span<const WorldMenuItem> worldMenuItems();

// The HUD's three buttons, top to bottom.
enum class WorldHudAction { inventory, cards, menu };

// A yes-or-no question the world asks the person.
struct WorldQuestion {
  std::string title;
  std::string text;
  std::string confirmLabel;
  std::string cancelLabel = "Cancel";
  // The confirming answer throws something away and shows in red.
  bool destructive = false;
  // The panel's fill, 0xAARRGGBB; unset, the dialog's own.
  std::optional<std::uint32_t> background{};
};

// One row of the world's card collection: a card of the catalogue and the copies owned (at least 1).
struct CollectedCard {
  CardRef card{};
  std::int64_t count = 0;

  bool operator==(const CollectedCard&) const = default;
};

// The screens the world opens over itself.
enum class WorldPushedScreen { equipment, storyDeckBuilder };

// What only the screen that shows the world can do for it. A part left unset answers as a person
// who says nothing: no answer, a screen that closes at once, no leaving.
struct WorldScreenHost {
  // True or false as answered; none when the question is dismissed.
  std::function<Task<std::optional<bool>>(WorldQuestion question)> confirm{};
  // Opens the screen over the world; completes once it has closed.
  std::function<Task<void>(WorldPushedScreen screen)> pushScreen{};
  // Leaves the world: back to the screen below, or to the main menu when there is none.
  std::function<void()> goBack{};
};

// The settings' question before the world is wiped.
WorldQuestion resetWorldQuestion();

}  // namespace zv::world
