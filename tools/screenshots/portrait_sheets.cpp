/*
 * Builds four picture sheets of avatars, opponent portraits and portrait frames, and offers them
 * to the caller as a list of named scenes. Each builder makes a page sized by the context, fills
 * rows with captioned samples and hands the page over by unique pointer. Loadouts pass through one
 * checked helper and personalities come from the asset bundle, so an item id or personality that
 * cannot be found ends the tool with status 1 instead of giving a faulty picture. The avatar
 * configuration and catalogue are shared by the builders and loaded once, on first use. The
 * widgets take the context's frame source or scheduler.
 */
#include "portrait_sheets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/json/json.h"
#include "game/ai/ai_personality.h"
#include "game/ai/ai_personality_manager.h"
#include "models/avatar_config.h"
#include "models/avatar_item.h"
#include "models/avatar_loadout.h"
#include "services/avatar_item_loader.h"
#include "services/qt/qt_text.h"
#include "widgets/ai_character_portrait.h"
#include "widgets/avatar_renderer.h"
#include "widgets/player_portrait_frame.h"

namespace zv::screenshots {

namespace {

// The avatar builder's backdrop.
const QColor kBuilderBackdrop(0xFF1A1A2E);

// The shipped avatar configuration and catalogue, read the way start-up reads them; the tool stops
// when they cannot be read, since every picture after would be wrong.
const AvatarConfig& avatarConfig() {
  // The lambda runs on the first call only, since the result is a function-local static. Later
  // calls return a reference to the same object, which lasts for the rest of the run.
  static const AvatarConfig config = [] {
    // The loader's work is asynchronous, so a scheduler local to this lambda drives it to its end
    // before the function goes on. It is separate from the context's scheduler, so loading does
    // not advance the scene's own time.
    VirtualScheduler reading;
    AvatarConfig read = runToCompletion(reading, AvatarItemLoader().loadConfig());
    // Failure is recognised by the result being equal to the built-in default. It follows that a
    // shipped configuration identical to that default would stop the tool as well.
    if (read == AvatarConfig::builtInDefault()) {
      std::cerr << "no avatar configuration\n";
      std::exit(1);
    }
    return read;
  }();
  return config;
}

// The catalogue is read against the configuration, so the first call here also triggers the
// configuration's load and its check. No caller has to ask for the two in a set order.
const AvatarItemCatalogue& avatarItems() {
  static const AvatarItemCatalogue items = [] {
    VirtualScheduler reading;
    return runToCompletion(reading, AvatarItemLoader().loadAllItems(avatarConfig()));
  }();
  return items;
}

// Starts from an empty loadout of the given body and equips the pairs one after another. An empty
// list gives the bare body, which the dolls sheet uses for its first and last figures.
AvatarLoadout wearing(AvatarBodyType body, std::initializer_list<std::pair<AvatarSlot, const char*>> worn) {
  AvatarLoadout loadout = AvatarLoadout{}.withBodyType(body);
  for (const auto& [slot, id] : worn) {
    // Checked before equipping, so a misspelt or removed id is named on the error stream and stops
    // the run instead of showing up as a figure with something missing.
    if (!avatarItems().contains(id)) {
      std::cerr << "no avatar item " << id << "\n";
      std::exit(1);
    }
    // withEquipped returns a new loadout, so the result has to be assigned back; without the
    // assignment the item would be lost.
    loadout = loadout.withEquipped(slot, id);
  }
  return loadout;
}

// Fills two accessory slots, the first and the third, beside the clothes and the tail. A new
// loadout is returned on each call, so a caller may alter its copy, as the crops sheet does.
AvatarLoadout wanderer() {
  return wearing(AvatarBodyType::male, {{AvatarSlot::background, "background_twilight_meadow"},
                                        {AvatarSlot::tail, "tail_ember_fox"},
                                        {AvatarSlot::hair, "hair_short_tousled"},
                                        {AvatarSlot::eyes, "eyes_bright"},
                                        {AvatarSlot::mouth, "mouth_smile"},
                                        {AvatarSlot::top, "top_travellers_tunic"},
                                        {AvatarSlot::bottom, "bottom_trail_trousers"},
                                        {AvatarSlot::shoes, "shoes_trail_boots"},
                                        {AvatarSlot::accessory1, "accessory_sun_amulet"},
                                        {AvatarSlot::accessory3, "accessory_wanderers_satchel"}});
}

// The crops sheet takes this loadout for its face crop, so a change to the hair, eyes, mouth, hat
// or spectacles shows there and on the frames sheet too.
AvatarLoadout stargazer() {
  return wearing(AvatarBodyType::female, {{AvatarSlot::background, "background_moon_window"},
                                          {AvatarSlot::wings, "wings_dawn_feathers"},
                                          {AvatarSlot::hair, "hair_long_braid"},
                                          {AvatarSlot::eyes, "eyes_starry"},
                                          {AvatarSlot::mouth, "mouth_smirk"},
                                          {AvatarSlot::top, "top_arcanist_coat"},
                                          {AvatarSlot::bottom, "bottom_midnight_skirt"},
                                          {AvatarSlot::shoes, "shoes_festival_slippers"},
                                          {AvatarSlot::hat, "hat_star_sewn"},
                                          {AvatarSlot::accessory2, "accessory_round_spectacles"}});
}

// Hair stays equipped under the helm on purpose: the dolls sheet uses this figure to show the helm
// hiding it, and without the hair item there would be nothing to hide. The order of the pairs is
// not the order of drawing, which goes by each item's depth.
AvatarLoadout knight() {
  return wearing(AvatarBodyType::male, {{AvatarSlot::background, "background_castle_hall"},
                                        {AvatarSlot::back, "back_crimson_cape"},
                                        {AvatarSlot::hair, "hair_silver_bob"},
                                        {AvatarSlot::eyes, "eyes_dreamy"},
                                        {AvatarSlot::mouth, "mouth_grin"},
                                        {AvatarSlot::hat, "hat_knight_helm"},
                                        {AvatarSlot::top, "top_arcanist_coat"},
                                        {AvatarSlot::bottom, "bottom_trail_trousers"},
                                        {AvatarSlot::shoes, "shoes_trail_boots"}});
}

// The one dressed figure with no background item, so the colour given to the renderer is what
// stands behind it. Adding a background here would take that case off the sheets.
AvatarLoadout nightFlyer() {
  return wearing(AvatarBodyType::female, {{AvatarSlot::wings, "wings_night_bat"},
                                          {AvatarSlot::hair, "hair_silver_bob"},
                                          {AvatarSlot::eyes, "eyes_bright"},
                                          {AvatarSlot::mouth, "mouth_grin"},
                                          {AvatarSlot::hat, "hat_meadow_crown"},
                                          {AvatarSlot::top, "top_travellers_tunic"},
                                          {AvatarSlot::bottom, "bottom_midnight_skirt"},
                                          {AvatarSlot::shoes, "shoes_trail_boots"}});
}

// The view is created without a parent, so the caller must put it into a layout or pass it to a
// widget. Callers that name no backdrop get the builder's colour; the frames sheet passes nullopt
// to have none.
AvatarRenderer* avatar(SceneContext& context, AvatarLoadout loadout, AvatarDisplayMode mode, QSize size,
                       std::optional<QColor> backdrop = kBuilderBackdrop) {
  auto* view = new AvatarRenderer(std::move(loadout), avatarItems(), avatarConfig(), mode, backdrop, context.frames);
  // The fixed size keeps the layouts from stretching or squeezing the view, so each sample has
  // exactly the shape its caption speaks of.
  view->setFixedSize(size);
  return view;
}

// Every call parses the personality into a new object of its own. The pointer is to const, so
// those sharing it cannot change it; altered samples go through variantOf.
AIPersonalityRef shippedPersonality(std::string_view id) {
  const auto text = AssetBundle::instance().loadText(AIPersonalityManager::assetPath(id));
  if (!text) {
    std::cerr << "no shipped personality " << id << "\n";
    std::exit(1);
  }
  return std::make_shared<const AIPersonality>(AIPersonality::fromJson(parseJson(*text)));
}

// Gives a sample a state that its shipped personality does not have. The change is made to a copy,
// which becomes const again once it is wrapped.
AIPersonalityRef variantOf(std::string_view id, const std::function<void(AIPersonality&)>& change) {
  AIPersonality personality = *shippedPersonality(id);
  change(personality);
  return std::make_shared<const AIPersonality>(std::move(personality));
}

// One sample with its caption and a detail line beneath it, centred in a column.
QWidget* portraitSheetsCaptioned(QWidget* sample, const QString& caption, const QString& detail, const SheetPage& page,
                                 int room = 0) {
  auto* cell = new QWidget;
  auto* layout = new QVBoxLayout(cell);
  layout->setContentsMargins(room, room, room, 0);
  layout->setSpacing(page.px(3));
  // The cell's layout is already installed, so adding the sample makes the cell its parent and
  // owner. Centre alignment leaves the sample at its own width when the caption below is wider.
  layout->addWidget(sample, 0, Qt::AlignHCenter);
  layout->addSpacing(page.px(room > 0 ? 4 + room : 4));
  layout->addWidget(makeCaption(caption, page.textPx(15), kInk, true), 0, Qt::AlignHCenter);
  // An empty detail adds no label at all, so no blank line is left under the caption.
  if (!detail.isEmpty()) layout->addWidget(makeCaption(detail, page.textPx(13), kMuted), 0, Qt::AlignHCenter);
  return cell;
}

// Only the leading stretch is added here. The caller must add a matching one after the last cell,
// or the row is pushed to the right instead of being centred. The layout has no parent yet and
// must be added to the page's body for its cells to be shown.
QHBoxLayout* row(const SheetPage& page) {
  auto* line = new QHBoxLayout;
  line->setSpacing(page.px(22));
  line->setContentsMargins(0, 0, 0, 0);
  line->addStretch(1);
  return line;
}

// ---------------------------------------------------------------------------------------------
// Avatars

std::unique_ptr<QWidget> buildDollsSheet(SceneContext& context) {
  // The page stays in a unique pointer while it is filled, so it and the widgets already attached
  // to it are freed if anything below throws.
  auto page = std::make_unique<SheetPage>(
      QStringLiteral("Avatars: both bodies dressed"),
      QStringLiteral("The paper doll as the avatar builder shows it: the body, then every worn item by its depth. "
                     "Backdrops, wings, tails and capes stand behind the figure; a helm hides the hair beneath it."),
      context.size);
  const double s = page->scale();
  // Sizes are written for a scale of 1 and cut down to whole pixels. At a scale of 1.5 the doll is
  // 405 by 810; at 0.75 it is 202 by 405, the half pixel being dropped.
  const QSize size(static_cast<int>(270 * s), static_cast<int>(540 * s));
  auto* dolls = row(*page);
  dolls->addWidget(
      portraitSheetsCaptioned(avatar(context, wearing(AvatarBodyType::male, {}), AvatarDisplayMode::fullBody, size),
                              QStringLiteral("Male body"), QStringLiteral("nothing worn"), *page));
  dolls->addWidget(portraitSheetsCaptioned(avatar(context, wanderer(), AvatarDisplayMode::fullBody, size),
                                           QStringLiteral("Wanderer"), QStringLiteral("meadow, fox tail, satchel"),
                                           *page));
  dolls->addWidget(portraitSheetsCaptioned(avatar(context, stargazer(), AvatarDisplayMode::fullBody, size),
                                           QStringLiteral("Stargazer"), QStringLiteral("masked moon window, wings"),
                                           *page));
  dolls->addWidget(portraitSheetsCaptioned(avatar(context, knight(), AvatarDisplayMode::fullBody, size),
                                           QStringLiteral("Knight"), QStringLiteral("the helm hides the hair"), *page));
  dolls->addWidget(portraitSheetsCaptioned(avatar(context, nightFlyer(), AvatarDisplayMode::fullBody, size),
                                           QStringLiteral("Night flyer"), QStringLiteral("bat wings, no backdrop"),
                                           *page));
  dolls->addWidget(
      portraitSheetsCaptioned(avatar(context, wearing(AvatarBodyType::female, {}), AvatarDisplayMode::fullBody, size),
                              QStringLiteral("Female body"), QStringLiteral("nothing worn"), *page));
  dolls->addStretch(1);
  // This stretch and the one after the row share the spare height equally, so the dolls stand in
  // the middle of the page.
  page->body()->addStretch(1);
  page->body()->addLayout(dolls);
  page->body()->addStretch(1);
  return page;
}

std::unique_ptr<QWidget> buildAvatarCropsSheet(SceneContext& context) {
  auto page = std::make_unique<SheetPage>(
      QStringLiteral("Avatars: portraits and crops"),
      QStringLiteral("The portrait shows the top 40 % of the canvas, fitted and centred; a custom crop shows the part "
                     "the player chose. Wider spaces leave even bands of the backdrop colour at the sides."),
      context.size);
  const double s = page->scale();
  // One size serves both rows, so the portraits and the custom crops can be compared directly.
  // Despite the name it is wider than high: 300 by 240 at a scale of 1.
  const QSize square(static_cast<int>(300 * s), static_cast<int>(240 * s));
  page->body()->addWidget(heading(QStringLiteral("Portrait, as the match screen shows it"), *page));
  auto* portraits = row(*page);
  // The list holds loadouts built for this loop alone. Its elements are const, so each renderer
  // receives a copy.
  for (const auto& [loadout, name] :
       {std::pair{wanderer(), QStringLiteral("Wanderer")}, std::pair{stargazer(), QStringLiteral("Stargazer")},
        std::pair{knight(), QStringLiteral("Knight")}, std::pair{nightFlyer(), QStringLiteral("Night flyer")}})
    portraits->addWidget(portraitSheetsCaptioned(avatar(context, loadout, AvatarDisplayMode::portrait, square), name,
                                                 QStringLiteral("portrait"), *page));
  portraits->addStretch(1);
  page->body()->addLayout(portraits);

  page->body()->addWidget(heading(QStringLiteral("Crops and fitting"), *page));
  auto* crops = row(*page);
  AvatarLoadout face = stargazer();
  // The edges are fractions, not pixels: from 0.2 to 0.8 across and 0.06 to 0.36 down, which is
  // 0.6 of the width and 0.3 of the height. The crop is kept in the loadout, while the display
  // mode passed to avatar() is what asks for it, so both must be set.
  face.customCrop = AvatarCropRect{.left = 0.2, .top = 0.06, .right = 0.8, .bottom = 0.36};
  crops->addWidget(portraitSheetsCaptioned(avatar(context, face, AvatarDisplayMode::customCrop, square),
                                           QStringLiteral("Custom crop"), QStringLiteral("the face"), *page));
  AvatarLoadout boots = wanderer();
  // A bottom of 1.0 reaches the lower edge, so this crop tests the end of the range. It covers 0.7
  // of the width and the last 0.28 of the height.
  boots.customCrop = AvatarCropRect{.left = 0.15, .top = 0.72, .right = 0.85, .bottom = 1.0};
  crops->addWidget(portraitSheetsCaptioned(avatar(context, boots, AvatarDisplayMode::customCrop, square),
                                           QStringLiteral("Custom crop"), QStringLiteral("the boots"), *page));
  // The height stays as in the row above and only the width doubles, to 600 by 240 at a scale of
  // 1. The extra width therefore has to appear as bands beside the figure.
  const QSize wide(static_cast<int>(2 * 300 * s), static_cast<int>(240 * s));
  crops->addWidget(portraitSheetsCaptioned(avatar(context, knight(), AvatarDisplayMode::portrait, wide),
                                           QStringLiteral("Twice as wide"), QStringLiteral("centred, even bands"),
                                           *page));
  crops->addStretch(1);
  page->body()->addLayout(crops);
  page->body()->addStretch(1);
  return page;
}

// ---------------------------------------------------------------------------------------------
// Opponent portraits

std::unique_ptr<QWidget> buildOpponentsSheet(SceneContext& context) {
  // All samples are gathered into one list first and laid out afterwards, so the special cases
  // follow the shipped opponents in the same grid and a new personality id needs no change here.
  auto page = std::make_unique<SheetPage>(
      QStringLiteral("Opponent portraits"),
      QStringLiteral("Every shipped opponent in its own colours before its arcana's motif, framed in its primary "
                     "colour; then the robot placeholder, the colour tile of a character without a picture, and "
                     "temporary art under its ribbon."),
      context.size);
  const double s = page->scale();
  // Kept as a double because the portrait takes it unrounded; only the holder's size below is cut
  // to whole pixels.
  const double side = 140 * s;
  const int room = page->px(8);
  std::vector<std::pair<AIPersonalityRef, QString>> samples;
  for (const std::string_view id : AIPersonalityManager::kPersonalityIds) {
    const AIPersonalityRef personality = shippedPersonality(id);
    samples.emplace_back(personality, toQString(personality->character.title));
  }
  // A null personality is a valid sample, the one that brings up the robot placeholder. The loop
  // below therefore tests the pointer before it reads a name.
  samples.emplace_back(nullptr, QStringLiteral("No personality"));
  // The variants keep their character's name, which becomes the caption, while the text given here
  // takes the place of the title in the detail line.
  samples.emplace_back(
      variantOf("arcana_16_the_tower", [](AIPersonality& p) { p.character.appearance.portraitPath.clear(); }),
      QStringLiteral("No picture"));
  samples.emplace_back(variantOf("arcana_17_the_star", [](AIPersonality& p) { p.character.appearance.isTemp = true; }),
                       QStringLiteral("Temporary art"));
  constexpr int kColumns = 9;
  QHBoxLayout* line = nullptr;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // A new row begins at indexes 0, 9, 18 and so on, and the row before it is closed first. At
    // index 0 there is no earlier row, hence the null check.
    if (i % kColumns == 0) {
      if (line != nullptr) {
        line->addStretch(1);
        page->body()->addLayout(line);
      }
      line = row(*page);
      // Replaces the wider gap set by row() so that nine columns take less width. In unscaled
      // units, nine holders of 156 and eight gaps of 10 need 1484, against 1580 with gaps of 22.
      line->setSpacing(page->px(10));
    }
    const auto& [personality, caption] = samples[i];
    auto* holder = new QWidget;
    // The margin is added on both sides of each axis: a side of 140 with a room of 8 gives a
    // holder of 156. The portrait must then be moved by the same room to sit in the middle.
    holder->setFixedSize(static_cast<int>(side) + 2 * room, static_cast<int>(side) + 2 * room);
    // The holder is the parent and has no layout, so it owns the portrait but does not place it;
    // the move on the next line does.
    auto* portrait = new AICharacterPortrait(personality, side, true, context.scheduler, holder);
    portrait->move(room, room);
    const QString name = personality ? toQString(personality->character.name) : QStringLiteral("Robot");
    line->addWidget(portraitSheetsCaptioned(holder, name, caption, *page));
  }
  // The loop closes a row only when the next one begins, so the last is closed here. The pointer
  // cannot be null, since three samples are added whatever the id list holds. A row that is not
  // full is centred by its two stretches.
  line->addStretch(1);
  page->body()->addLayout(line);
  page->body()->addStretch(1);
  return page;
}

// ---------------------------------------------------------------------------------------------
// Portrait frames

std::unique_ptr<QWidget> buildFramesSheet(SceneContext& context) {
  // The blue and red rows differ only in the looks they pass. Fields that a look does not name
  // keep their defaults, so a frame without isCurrentTurn is the waiting one and a frame without
  // isOpponent belongs to the local side.
  auto page = std::make_unique<SheetPage>(
      QStringLiteral("Player portrait frames"),
      QStringLiteral("The player panels' frames: blue for the local side, red for the opponent, tinted by a computer "
                     "opponent's colours. The acting side glows in its accent with a TURN badge; a label names "
                     "the side."),
      context.size);
  const double s = page->scale();
  const double h = 180 * s;
  const int room = page->px(16);
  // Wraps a frame in a holder with a margin all round, as the opponents sheet does for its
  // portraits. The look is taken by value because its height is filled in here; callers leave that
  // field out, and a value they gave would be overwritten.
  const auto frame = [&](PlayerPortraitFrameLook look, QWidget* avatarView) {
    look.height = h;
    auto* holder = new QWidget;
    // The size has to be worked out after the height is set and before the look is moved into the
    // frame, as the moved-from look can no longer be relied on.
    const QSizeF size = PlayerPortraitFramePainter::frameSize(look);
    holder->setFixedSize(static_cast<int>(size.width()) + 2 * room, static_cast<int>(size.height()) + 2 * room);
    auto* view = new PlayerPortraitFrame(std::move(look), avatarView, context.scheduler, holder);
    view->move(room, room);
    return holder;
  };
  // Four to three against the frame's height: 240 by 180 at a scale of 1. The factors must stay
  // floating-point, since 4 / 3 in integers is 1 and would make the avatar square.
  const QSize avatarSize(static_cast<int>(4.0 / 3.0 * h), static_cast<int>(h));

  page->body()->addWidget(heading(QStringLiteral("Blue: the local side"), *page));
  auto* blue = row(*page);
  blue->addWidget(portraitSheetsCaptioned(
      frame({.playerName = "Ada", .isCurrentTurn = true, .label = "P1"},
            avatar(context, stargazer(), AvatarDisplayMode::portrait, avatarSize, std::nullopt)),
      QStringLiteral("Avatar, acting"), QStringLiteral("accent border, TURN badge"), *page));
  blue->addWidget(
      portraitSheetsCaptioned(frame({.playerName = "Bartholomew the Unready", .label = "P1"},
                                    avatar(context, wanderer(), AvatarDisplayMode::portrait, avatarSize, std::nullopt)),
                              QStringLiteral("Avatar, waiting"), QStringLiteral("long name cut short"), *page));
  // Neither an avatar view nor a personality is given, which is the case that leaves the frame
  // with its placeholder.
  blue->addWidget(portraitSheetsCaptioned(frame({.playerName = "Guest", .label = "P1"}, nullptr),
                                          QStringLiteral("No avatar"), QStringLiteral("the person placeholder"),
                                          *page));
  // A personality without isOpponent: the character's tint is shown on the local side's frame, so
  // the tint and the side can be seen to be independent.
  blue->addWidget(portraitSheetsCaptioned(
      frame({.personality = shippedPersonality("arcana_21_the_world"), .isCurrentTurn = true, .label = "P1"}, nullptr),
      QStringLiteral("Computer ally"), QStringLiteral("tinted green, acting"), *page));
  blue->addStretch(1);
  page->body()->addLayout(blue);

  page->body()->addWidget(heading(QStringLiteral("Red: the opponent"), *page));
  auto* red = row(*page);
  red->addWidget(portraitSheetsCaptioned(frame({.personality = shippedPersonality("arcana_01_the_magician"),
                                                .isOpponent = true,
                                                .isCurrentTurn = true,
                                                .label = "P2"},
                                               nullptr),
                                         QStringLiteral("Opponent, acting"), QStringLiteral("its own accent"), *page));
  red->addWidget(portraitSheetsCaptioned(
      frame({.personality = shippedPersonality("arcana_15_the_devil"), .isOpponent = true, .label = "P2"}, nullptr),
      QStringLiteral("Opponent, waiting"), QStringLiteral("its primary, 60 %"), *page));
  red->addWidget(
      portraitSheetsCaptioned(frame({.personality = variantOf("arcana_13_death",
                                                              [](AIPersonality& p) {
                                                                // Both colours are replaced on the copy only, so the
                                                                // frame has neither of the character's own to use
                                                                // and the sheet shows the red theme's in their
                                                                // place.
                                                                p.character.appearance.primaryColor = "crimson";
                                                                p.character.appearance.accentColor = "";
                                                              }),
                                     .isOpponent = true,
                                     .label = "P2"},
                                    nullptr),
                              QStringLiteral("Unreadable colours"), QStringLiteral("the red theme's own"), *page));
  // The counterpart of the computer opponents above: an avatar and a player name instead of a
  // personality, so the frame has no character colours to be tinted by.
  red->addWidget(
      portraitSheetsCaptioned(frame({.playerName = "Rival", .isOpponent = true, .isCurrentTurn = true, .label = "P2"},
                                    avatar(context, knight(), AvatarDisplayMode::portrait, avatarSize, std::nullopt)),
                              QStringLiteral("Human opponent"), QStringLiteral("their avatar, red theme"), *page));
  red->addStretch(1);
  page->body()->addLayout(red);
  page->body()->addStretch(1);
  return page;
}

}  // namespace

// The builders are listed as functions and not called here. Assets are therefore read only when a
// scene is built, and a missing one stops the tool at that point, not while the list is put
// together.
std::vector<Scene> portraitScenes() {
  return {
      Scene{"avatar_dolls", buildDollsSheet, 0},
      Scene{"avatar_crops", buildAvatarCropsSheet, 0},
      Scene{"opponent_portraits", buildOpponentsSheet, 0},
      Scene{"portrait_frames", buildFramesSheet, 0},
  };
}

}  // namespace zv::screenshots
