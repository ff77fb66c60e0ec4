#include "overlay_stack_sheets.h"

#include <QPainter>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/json/json.h"
#include "game/ai/ai_personality.h"
#include "game/ai/ai_personality_manager.h"
#include "game/core/models/player_state.h"
#include "screens/match/widgets/match_screen_banners.h"
#include "screens/match/widgets/pre_battle_overlay.h"
#include "screens/match/widgets/ui_settings_overlay.h"
#include "services/avatar_item_loader.h"
#include "widgets/avatar_renderer.h"
#include "widgets/frame_ticker.h"

namespace zv::screenshots {

namespace {

// A dark board filling the page, with the action panel's column at the right.
class StackBackdrop : public QWidget {
 public:
  // The size is set here and not left to a layout, because the makers read width(), height() and
  // rect() right after construction.
  explicit StackBackdrop(QSize size) {
    setObjectName(QStringLiteral("stackBackdrop"));
    resize(size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xFF10141C));
    // On a page 1080 px high a cell is 60 px with a pitch of 61, which gives 17 rows. Below 432 px
    // the minimum of 24 takes over.
    const int cell = std::max(24, height() / 18);
    for (int row = 0; (row + 1) * (cell + 1) < height(); ++row)
      for (int col = 0; (col + 1) * (cell + 1) < width() - 200; ++col)
        painter.fillRect(QRect(col * (cell + 1) + 8, row * (cell + 1) + 8, cell, cell),
                         (row + col) % 2 == 0 ? QColor(0xFF1B2431) : QColor(0xFF18202B));
    // Painted last on purpose. The 8 px offset lets the last cell reach up to 6 px past the
    // board's edge, and the column covers that. The width of 200 is repeated in the makers below
    // that keep clear of the column.
    painter.fillRect(QRect(width() - 200, 0, 200, height()), QColor(0xFF1E1A2B));
  }
};

using StackMaker = std::function<void(SceneContext&, StackBackdrop&)>;

// The maker is stored by value in the builder, so it outlives this call and runs only when the
// scene is built.
Scene stackScene(std::string name, std::int64_t atMs, StackMaker make) {
  return Scene{std::move(name),
               [make](SceneContext& context) -> std::unique_ptr<QWidget> {
                 auto page = std::make_unique<StackBackdrop>(context.size);
                 make(context, *page);
                 return page;
               },
               atMs};
}

// Covers the page once and does not follow later resizing. The page takes ownership through the
// parent link.
template <typename Widget>
Widget* fill(Widget* widget, QWidget& page) {
  widget->setParent(&page);
  widget->setGeometry(page.rect());
  return widget;
}

// The sides of the intro: stays alive as long as the page does.
struct IntroSides final : QObject {
  // The owner becomes the QObject parent and deletes this object with itself. The states are moved
  // in, so the caller's own copies must not be read afterwards.
  IntroSides(QObject* owner, PlayerState one, PlayerState two)
      : QObject(owner), player1(std::move(one)), player2(std::move(two)) {}
  PlayerState player1;
  PlayerState player2;
};

// Alternates a unit and a spell, beginning with the unit: a count of 4 gives two of each, and 0
// gives an empty deck.
std::vector<CardRef> stackDeck(int count) {
  std::vector<CardRef> deck;
  for (int i = 0; i < count; ++i) deck.push_back(shippedCard(i % 2 == 0 ? "unit_white_001" : "spell_white_044"));
  return deck;
}

// Works on a copy, so other holders of the same card keep its art. The card must not be null.
CardRef withoutArt(const CardRef& card) {
  auto copy = std::make_shared<CardModel>(*card);
  copy->art.reset();
  return copy;
}

// Returns null when the asset cannot be loaded, which callers must check before reading the name.
// A parsing error is not caught here.
AIPersonalityRef stackPersonality(std::string_view id) {
  const auto text = AssetBundle::instance().loadText(AIPersonalityManager::assetPath(id));
  if (!text) return nullptr;
  return std::make_shared<const AIPersonality>(AIPersonality::fromJson(parseJson(*text)));
}

}  // namespace

// The number after each name is the picture time in milliseconds. It is 0 except for the shifts
// and intros, which are given the frame ticker and need time to get under way.
std::vector<Scene> overlayStackScenes() {
  std::vector<Scene> scenes;
  scenes.push_back(stackScene("stack_banner_setup", 0, [](SceneContext&, StackBackdrop& page) {
    fill(new CenteredPhaseBanner(setupBannerContent(false, true)), page);
  }));
  scenes.push_back(stackScene("stack_banner_remote", 0, [](SceneContext&, StackBackdrop& page) {
    fill(new CenteredPhaseBanner(remoteActingBannerContent(QStringLiteral("Shadow Stalker is acting..."),
                                                           QStringLiteral("Archmage Vessa's Unit"))),
         page);
  }));
  scenes.push_back(stackScene("stack_settings_button", 0, [](SceneContext&, StackBackdrop& page) {
    // The layout settings button in its corner.
    auto* button = new UISettingsButton({}, &page);
    button->move(8, 8);
  }));
  scenes.push_back(stackScene("stack_mulligan", 0, [](SceneContext&, StackBackdrop& page) {
    fill(new MulliganBanner({.affordable = false}), page);
  }));
  scenes.push_back(stackScene("stack_mulligan_compact", 0, [](SceneContext&, StackBackdrop& page) {
    // A narrow window: 480 wide.
    auto* banner = new MulliganBanner({.affordable = true}, &page);
    // Two banners side by side, from 40 to 520 and from 560 to 1040, so the page has to be at
    // least 1040 px wide to show both.
    banner->setGeometry(40, 0, 480, page.height());
    auto* waiting = new MulliganBanner({.waiting = true, .mulliganUsed = true}, &page);
    waiting->setGeometry(560, 0, 480, page.height());
  }));
  scenes.push_back(stackScene("stack_battle_and_strips", 0, [](SceneContext&, StackBackdrop& page) {
    const int panel = 200;
    auto* strip =
        new TargetingStrip(spellTargetingStripContent(QStringLiteral("Chain Lightning"), 4, {}), page.width(), &page);
    // The strip is constructed and measured with the full page width, but its box ends where the
    // panel column begins.
    strip->setGeometry(0, 0, page.width() - panel, TargetingStrip::heightFor(page.width()));
    auto* ability = new TargetingStrip(battleAbilityStripContent(QStringLiteral("Ember Archer"), 7, {}), 480, &page);
    // Here the constructor, the box and heightFor all get the same 480.
    ability->setGeometry(0, 80, 480, TargetingStrip::heightFor(480));
    BattleBannerContent own{.index = 3,
                            .count = 8,
                            .unitName = QStringLiteral("Knight of the Dawn"),
                            .ownerChip = QStringLiteral("Alice"),
                            .own = true,
                            .speed = 4,
                            .position = {3, 10}};
    auto* banner = new BattlePhaseBanner(own, &page);
    // The banner has to exist first, because placement needs its size hint.
    banner->setGeometry(BattlePhaseBanner::placement(page.size(), banner->sizeHint(), own.position, 160, 840, panel));
    // No speed or owner flag is set for the hidden unit, so those fields keep their defaults.
    BattleBannerContent hidden{.index = 4,
                               .count = 8,
                               .unitName = QStringLiteral("Enemy Unit"),
                               .ownerChip = QStringLiteral("Enemy"),
                               .hidden = true,
                               .position = {12, 2}};
    auto* enemy = new BattlePhaseBanner(hidden, &page);
    QRect at = BattlePhaseBanner::placement(page.size(), enemy->sizeHint(), hidden.position, 160, 840, panel);
    // Shifts the box 140 px below the spot placement chose. Its left edge is still placement's own
    // answer, but its height on the picture is not.
    at.translate(0, 140);
    enemy->setGeometry(at);
  }));
  scenes.push_back(stackScene("stack_prompts", 0, [](SceneContext&, StackBackdrop& page) {
    auto* prompt = new ResponsePrompt(
        ResponsePromptContent{
            .heading = QStringLiteral("RESPONSE WINDOW: PHASE"),
            .offers = {{QStringLiteral("Quick Shield"), QStringLiteral("Grant a shield of 3 to an ally")},
                       {QStringLiteral("Ember Trap"),
                        QStringLiteral("Deal 2 damage to a unit that moved this turn, then burn it")}}},
        &page);
    // Both prompts are centred in the area left of the panel column. On a page 1600 px wide that
    // area is 1400, so a prompt 600 px wide starts at 400.
    const QSize hint = prompt->sizeHint();
    const int area = page.width() - 200;
    prompt->setGeometry((area - hint.width()) / 2, 60, hint.width(), hint.height());
    auto* standby = new StandbyPrompt({}, &page);
    const QSize standbyHint = standby->sizeHint();
    // The first prompt ends at 60 plus its height, so this one follows 20 px beneath it however
    // tall the first becomes.
    standby->setGeometry((area - standbyHint.width()) / 2, 80 + hint.height(), standbyHint.width(),
                         standbyHint.height());
  }));
  scenes.push_back(stackScene("stack_shift_moon", 900, [](SceneContext& context, StackBackdrop& page) {
    fill(new ZephynShiftOverlay(context.frames, false, 4), page);
  }));
  scenes.push_back(stackScene("stack_shift_sun", 400, [](SceneContext& context, StackBackdrop& page) {
    fill(new ZephynShiftOverlay(context.frames, true, 7), page);
  }));
  scenes.push_back(stackScene("stack_settings_overlay", 0, [](SceneContext& context, StackBackdrop& page) {
    fill(new UISettingsOverlay(context.settings, context.scheduler, nullptr, {}), page);
  }));
  scenes.push_back(stackScene("stack_settings_unlocked", 0, [](SceneContext& context, StackBackdrop& page) {
    // Changed before the overlay is constructed, so the ratio is already unlocked when the overlay
    // first reads the settings.
    context.settings.setLockAspectRatio(false);
    fill(new UISettingsOverlay(context.settings, context.scheduler, nullptr, {}), page);
  }));
  scenes.push_back(stackScene("intro_pre_battle", 2000, [](SceneContext& context, StackBackdrop& page) {
    PlayerState one(Player::player1, "Alice", shippedCard("hero_king_hearts"), shippedCard("castle_king_hearts"),
                    stackDeck(56));
    one.hand = stackDeck(4);
    one.relicCard = shippedCard("relic_zephyn_wellspring");
    // The second side tests the gaps: a hero without art, no castle and no hand.
    PlayerState two(Player::player2, "Vessa", withoutArt(shippedCard("hero_king_hearts")), nullptr, stackDeck(62));
    // The config below holds only pointers. The locals end with this maker, so the states move
    // into an object owned by the page before their addresses are taken.
    auto* sides = new IntroSides(&page, std::move(one), std::move(two));
    PreBattleOverlayConfig config;
    config.player1State = &sides->player1;
    config.player2State = &sides->player2;
    config.player1Name = QStringLiteral("You");
    config.player1IsPerson = true;
    config.player2Personality = stackPersonality(AIPersonalityManager::kPersonalityIds[1]);
    // Falls back to a fixed name when the personality could not be loaded.
    config.player2Name = config.player2Personality != nullptr
                             ? QString::fromStdString(config.player2Personality->character.name)
                             : QStringLiteral("Moon Player");
    fill(new PreBattleOverlay(context.frames, config, {}), page);
  }));
  scenes.push_back(stackScene("intro_pre_battle_avatar", 2000, [](SceneContext& context, StackBackdrop& page) {
    PlayerState one(Player::player1, "Alice", shippedCard("hero_king_hearts"), shippedCard("castle_king_hearts"),
                    stackDeck(56));
    one.hand = stackDeck(4);
    // Unlike the scene before, this hero keeps its art and the first player has no relic, which
    // leaves the avatar as the main difference.
    PlayerState two(Player::player2, "Vessa", shippedCard("hero_king_hearts"), nullptr, stackDeck(60));
    auto* sides = new IntroSides(&page, std::move(one), std::move(two));
    PreBattleOverlayConfig config;
    config.player1State = &sides->player1;
    config.player2State = &sides->player2;
    config.player1Name = QStringLiteral("You");
    config.player1IsPerson = true;
    config.player1IsLocal = true;
    config.player2Personality = stackPersonality(AIPersonalityManager::kPersonalityIds[1]);
    config.player2Name = config.player2Personality != nullptr
                             ? QString::fromStdString(config.player2Personality->character.name)
                             : QStringLiteral("Moon Player");
    // The player's saved avatar, dressed from the shipped catalogue as the builder saves it.
    VirtualScheduler loading;
    // The configuration must be loaded first because loading the items needs it. Both loads run on
    // a scheduler of their own, so they do not drive the scene's clock.
    const AvatarConfig avatarConfig = runToCompletion(loading, AvatarItemLoader().loadConfig());
    const AvatarItemCatalogue items = runToCompletion(loading, AvatarItemLoader().loadAllItems(avatarConfig));
    const AvatarLoadout saved = AvatarLoadout{}
                                    .withBodyType(AvatarBodyType::female)
                                    .withEquipped(AvatarSlot::background, "background_moon_window")
                                    .withEquipped(AvatarSlot::hair, "hair_silver_bob")
                                    .withEquipped(AvatarSlot::eyes, "eyes_starry")
                                    .withEquipped(AvatarSlot::mouth, "mouth_smile")
                                    .withEquipped(AvatarSlot::face, "face_moon_sigil")
                                    .withEquipped(AvatarSlot::top, "top_arcanist_coat");
    // Taken out of the context so that the factory below refers to the ticker itself and not to
    // the context.
    FrameTicker& frames = context.frames;
    // The overlay may call this after the maker has returned, so the loadout, items and
    // configuration are captured by value. The ticker is held by reference and must outlive the
    // overlay. The new widget has no parent, so the caller has to adopt it.
    config.buildLocalAvatar = [saved, items, avatarConfig, &frames]() -> QWidget* {
      return new AvatarRenderer(saved, items, avatarConfig, AvatarDisplayMode::portrait, std::nullopt, frames);
    };
    fill(new PreBattleOverlay(context.frames, config, {}), page);
  }));
  return scenes;
}

}  // namespace zv::screenshots
