/*
 * Supplies the match screen body with its overlay layers and derives what they show from the match
 * controller. install() registers parts with the body: a build that makes the widget, and where
 * given a key that identifies its contents and a place that computes its rectangle. Most of these
 * functions ask view() for a MatchOverlayView when they run, so what they report follows the match
 * as it stands. matchOverlayViewOf fills such a view from a controller, and matchOverlayActionsFor
 * makes the callbacks that carry the player's taps back to it. Values a widget takes when it is
 * built belong in its key if a change must be shown.
 */
#include "screens/match/widgets/match_overlay_stack.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "config/animation_config.h"
#include "config/ui_settings.h"
#include "game/chain/response_manager.h"
#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "game/orchestration/turn_manager.h"
#include "game/unified/game_mode_config.h"
#include "game/unified/unified_game_controller.h"
#include "screens/match/widgets/card_activation_announcement.h"
#include "screens/match/widgets/phase_announcement_overlay.h"
#include "screens/match/widgets/ui_settings_overlay.h"
#include "screens/match/widgets/unified_game_screen_body.h"
#include "widgets/frame_ticker.h"
#include "widgets/local_avatar.h"

namespace zv {

namespace {

QString stackText(const std::string& text) { return QString::fromStdString(text); }

// A key that changes whenever one of the values does, so the layer is made afresh.
template <typename... Values>
std::string stackKey(const Values&... values) {
  // The bar after each value keeps neighbours apart: (1, 11) gives "1|11|" while (11, 1) gives
  // "11|1|". Without it both would read "111" and the change would go unnoticed.
  std::string key;
  ((key += fmt::format("{}|", values)), ...);
  return key;
}

std::string stackKeyText(const QString& text) { return text.toStdString(); }
// The leading sign tells a missing text from an empty one: no value gives "-", an empty string
// gives "+", and "Ann" gives "+Ann".
std::string stackKeyText(const std::optional<QString>& text) { return text ? "+" + text->toStdString() : "-"; }

}  // namespace

// The stack is a Qt child of the body and is deleted with it. The functions handed over in
// install() capture this stack and the body by pointer, so both must exist whenever one of them
// runs.
MatchOverlayStack::MatchOverlayStack(UnifiedGameScreenBody& body, Services services,
                                     std::function<MatchOverlayView()> view, MatchOverlayActions actions)
    : QObject(&body), _body(body), _services(services), _view(std::move(view)), _actions(std::move(actions)) {
  // The default avatar builder is filled in before install(), so the intro's build finds one even
  // when the caller supplied none.
  if (!_services.buildLocalAvatar) _services.buildLocalAvatar = localAvatarBuilder(_services.frames);
  install();
}

// The intro keeps the addresses of the two player states rather than copies, so they must outlive
// the configuration and whatever is built from it.
void MatchOverlayStack::fillIntroSides(PreBattleOverlayConfig& intro, const GameModeConfig& config,
                                       const PlayerState& player1, const PlayerState& player2) {
  intro.player1State = &player1;
  intro.player2State = &player2;
  intro.player1Personality = config.player1Personality;
  intro.player2Personality = config.player2Personality;
  // The order of the tests decides the name. A networked match uses the state's own name for both
  // sides, even the local one. Otherwise a human is "You", then comes the personality's character
  // name, and the fallback serves a side with no personality or one whose character name is empty.
  const auto nameOf = [&config](const PlayerState& state, bool human, const AIPersonalityRef& personality,
                                const char* fallback) {
    if (config.isNetworked()) return stackText(state.name);
    if (human) return QStringLiteral("You");
    if (personality != nullptr && !personality->character.name.empty()) return stackText(personality->character.name);
    return QString::fromLatin1(fallback);
  };
  intro.player1Name = nameOf(player1, config.player1IsHuman, config.player1Personality, "Sun Player");
  intro.player2Name = nameOf(player2, config.player2IsHuman, config.player2Personality, "Moon Player");
  // Over the network the far side counts as a person even when its human flag is false. For
  // example, with player1 local, player2 is a person whatever player2IsHuman says, while player1
  // still depends on its own flag.
  const auto isPerson = [&config](Player side, bool human) {
    if (human) return true;
    return config.isNetworked() && side != config.localPlayer;
  };
  intro.player1IsPerson = isPerson(Player::player1, config.player1IsHuman);
  intro.player2IsPerson = isPerson(Player::player2, config.player2IsHuman);
  // In a networked match exactly the localPlayer side is local, whatever the human flags say.
  // Elsewhere each human side is, so two humans at one device are both local.
  const auto isLocal = [&config](Player side, bool human) {
    return config.isNetworked() ? side == config.localPlayer : human;
  };
  intro.player1IsLocal = isLocal(Player::player1, config.player1IsHuman);
  intro.player2IsLocal = isLocal(Player::player2, config.player2IsHuman);
}

void MatchOverlayStack::install() {
  // A plain pointer to the body, so that functions needing only the body can capture it without
  // capturing the stack.
  UnifiedGameScreenBody* body = &_body;
  const auto full = [](QSize size) { return QRect(QPoint(0, 0), size); };

  // The intro, alone on black.
  body->setPreBattleIntro(MatchLayerPart{.build = [this](QWidget* parent) -> QWidget* {
                                           // The configuration is taken from a fresh view each
                                           // time. The avatar builder is added here because it
                                           // belongs to the services and fillIntroSides does not
                                           // set it.
                                           PreBattleOverlayConfig intro = view().intro;
                                           intro.buildLocalAvatar = _services.buildLocalAvatar;
                                           return new PreBattleOverlay(_services.frames, std::move(intro),
                                                                       _actions.onPreBattleIntroComplete, parent);
                                         },
                                         .key = [] { return std::string("pre_battle_intro"); },
                                         .place = {}});

  // 2. Set-up.
  body->setLayer(MatchLayer::setupBanner,
                 MatchLayerPart{.build = [this](QWidget* parent) -> QWidget* {
                                  const MatchOverlayView v = view();
                                  return new CenteredPhaseBanner(
                                      setupBannerContent(v.waitingForRemoteSetup, v.placingChampion), parent);
                                },
                                .key =
                                    [this] {
                                      const MatchOverlayView v = view();
                                      // Both flags go into setupBannerContent, so both must be in
                                      // the key: moving from one set-up step to the next then
                                      // replaces the banner.
                                      return stackKey(v.waitingForRemoteSetup, v.placingChampion);
                                    },
                                .place = {}});

  // 3. Mulligan.
  body->setLayer(MatchLayer::mulliganBanner,
                 MatchLayerPart{.build = [this](QWidget* parent) -> QWidget* {
                                  const MatchOverlayView v = view();
                                  return new MulliganBanner(MulliganBannerState{.waiting = v.mulliganWaiting,
                                                                                .mulliganUsed = v.mulliganUsed,
                                                                                .affordable = v.mulliganAffordable,
                                                                                .onKeepHand = _actions.endMulliganPhase,
                                                                                .onMulligan = _actions.doMulligan},
                                                            parent);
                                },
                                .key =
                                    [this] {
                                      const MatchOverlayView v = view();
                                      // The three values that shape the banner form the key. The
                                      // two callbacks are left out because they are copied from
                                      // _actions, which does not depend on the view.
                                      return stackKey(v.mulliganWaiting, v.mulliganUsed, v.mulliganAffordable);
                                    },
                                .place = {}});

  // 4. The battle unit, in the quarter away from it.
  body->setLayer(MatchLayer::battlePhaseBanner,
                 MatchLayerPart{.build = [this](QWidget* parent) -> QWidget* {
                                  const MatchOverlayView v = view();
                                  // The unit can be gone by the time the build runs, and
                                  // dereferencing the empty optional below would be undefined, so
                                  // no widget is made. The other builds that need an optional
                                  // value guard it the same way.
                                  if (!v.battleUnit) return nullptr;
                                  return new BattlePhaseBanner(*v.battleUnit, parent);
                                },
                                .key =
                                    [this] {
                                      const MatchOverlayView v = view();
                                      if (!v.battleUnit) return std::string("-");
                                      const BattleBannerContent& b = *v.battleUnit;
                                      // Each field that matchOverlayViewOf sets on the battle
                                      // content is here, the cell included. A field added to the
                                      // content needs adding here too, or a change in it alone
                                      // would leave the old banner up.
                                      return stackKey(b.index, b.count, stackKeyText(b.unitName),
                                                      stackKeyText(b.ownerChip), b.own, b.hidden, b.speed,
                                                      b.position.row, b.position.col);
                                    },
                                .place =
                                    [this, body](QSize size) {
                                      const MatchOverlayView v = view();
                                      if (!v.battleUnit) return QRect();
                                      // A temporary banner without a parent is made just to
                                      // measure the content, because the place function has no
                                      // access to the widget on screen. It is destroyed at the end
                                      // of the statement.
                                      const QSize hint = BattlePhaseBanner(*v.battleUnit).sizeHint();
                                      // The rectangle depends on the unit's cell, the hand and
                                      // game area proportions and the action panel's width, so it
                                      // has to be worked out again when one of these changes, not
                                      // just when the window is resized.
                                      return BattlePhaseBanner::placement(
                                          size, hint, v.battleUnit->position, _services.settings.handAreaFlex(),
                                          _services.settings.gameAreaFlex(), body->effectiveActionPanelWidth());
                                    }});

  // 5. A remote unit acting.
  body->setLayer(MatchLayer::remoteActingBanner,
                 MatchLayerPart{.build = [this](QWidget* parent) -> QWidget* {
                                  const MatchOverlayView v = view();
                                  if (!v.remoteActing) return nullptr;
                                  return new CenteredPhaseBanner(
                                      remoteActingBannerContent(v.remoteActing->first, v.remoteActing->second), parent);
                                },
                                .key =
                                    [this] {
                                      const MatchOverlayView v = view();
                                      if (!v.remoteActing) return std::string("-");
                                      // The pair's two texts are both part of the key, so a change
                                      // in either one gives a new banner. With no remote unit
                                      // acting the key is the bare "-".
                                      return stackKey(stackKeyText(v.remoteActing->first),
                                                      stackKeyText(v.remoteActing->second));
                                    },
                                .place = {}});

  // 6. A unit waiting for its cell.
  body->setLayer(MatchLayer::unitPlacementBanner,
                 MatchLayerPart{.build = [this](QWidget* parent) -> QWidget* {
                                  const MatchOverlayView v = view();
                                  if (!v.placementCardName) return nullptr;
                                  return new CenteredPhaseBanner(unitPlacementBannerContent(*v.placementCardName),
                                                                 parent);
                                },
                                .key = [this] { return stackKeyText(view().placementCardName); },
                                .place = {}});

  // 7 and 8. The targeting strips along the top, clear of the action panel.
  const auto stripPlace = [body](QSize size) {
    // The width leaves the action panel free and is held at zero when the panel is wider than the
    // area: a size 1000 wide with a panel of 300 gives a strip 700 wide. The height is still asked
    // for the full 1000, the same input promptPlace uses, so the prompts start below the strip.
    return QRect(0, 0, std::max(0, size.width() - body->effectiveActionPanelWidth()),
                 TargetingStrip::heightFor(size.width()));
  };
  body->setLayer(
      MatchLayer::spellTargetingStrip,
      MatchLayerPart{.build = [this, body](QWidget* parent) -> QWidget* {
                       const MatchOverlayView v = view();
                       if (!v.spellTargetName) return nullptr;
                       return new TargetingStrip(spellTargetingStripContent(*v.spellTargetName, v.spellTargetCount,
                                                                            _actions.cancelSpellTargeting),
                                                 body->width(), parent);
                     },
                     .key =
                         [this, body] {
                           const MatchOverlayView v = view();
                           // The body's width is in the key because the strip receives it when it
                           // is built. A resize therefore makes a new strip, where moving the old
                           // one would leave it laid out for the former width.
                           return stackKey(stackKeyText(v.spellTargetName), v.spellTargetCount, body->width());
                         },
                     .place = stripPlace});
  body->setLayer(
      MatchLayer::battleAbilityStrip,
      MatchLayerPart{.build = [this, body](QWidget* parent) -> QWidget* {
                       const MatchOverlayView v = view();
                       if (!v.battleAbilityName) return nullptr;
                       return new TargetingStrip(battleAbilityStripContent(*v.battleAbilityName, v.battleAbilityCount,
                                                                           _actions.cancelBattleAbilityTargeting),
                                                 body->width(), parent);
                     },
                     .key =
                         [this, body] {
                           const MatchOverlayView v = view();
                           // As with the spell strip, the target count and the body's width are
                           // fixed at construction, so both belong in the key beside the ability's
                           // name.
                           return stackKey(stackKeyText(v.battleAbilityName), v.battleAbilityCount, body->width());
                         },
                     .place = stripPlace});

  // The response and standby prompts, centred over the game area under the strips.
  const auto promptPlace = [body](QSize size, QSize hint) {
    // Either strip pushes the prompt down. The place depends on which layers are present at the
    // moment it is asked, so it must be asked again after a strip comes or goes.
    const bool strip =
        body->isLayerPresent(MatchLayer::spellTargetingStrip) || body->isLayerPresent(MatchLayer::battleAbilityStrip);
    const int top = (strip ? TargetingStrip::heightFor(size.width()) : 0) + 8;
    const int area = std::max(0, size.width() - body->effectiveActionPanelWidth());
    // Keeps 8 pixels free on each side of the game area. With a size 1000 wide and a panel of 300
    // the area is 700: a hint of 400 stays 400 and starts at x 150, while a hint of 900 is cut to
    // 684 and starts at x 8. The inner limit keeps the width from going negative when the area is
    // under 16.
    const int w = std::min(hint.width(), std::max(0, area - 16));
    return QRect((area - w) / 2, top, w, hint.height());
  };
  body->setLayer(
      MatchLayer::responsePrompt,
      MatchLayerPart{.build = [this](QWidget* parent) -> QWidget* {
                       const MatchOverlayView v = view();
                       // An empty list of offers means there is nothing to answer, so no prompt is
                       // made even while a response window has given a heading.
                       if (v.responseOffers.empty()) return nullptr;
                       return new ResponsePrompt(ResponsePromptContent{.heading = v.responseHeading,
                                                                       .offers = v.responseOffers,
                                                                       .onActivate = _actions.activateResponse,
                                                                       .onPass = _actions.passResponse},
                                                 parent);
                     },
                     .key =
                         [this] {
                           const MatchOverlayView v = view();
                           // The heading and the texts of each offer, in order, make the key. The
                           // prompt reports a tap by index, so the list on screen has to be
                           // replaced when the offers change, or an index could point at a
                           // different effect.
                           std::string key = stackKeyText(v.responseHeading);
                           for (const ResponseOfferView& offer : v.responseOffers)
                             key += stackKey(stackKeyText(offer.cardName), stackKeyText(offer.effectName));
                           return key;
                         },
                     .place =
                         [this, promptPlace](QSize size) {
                           const MatchOverlayView v = view();
                           // The size comes from a temporary prompt holding the offers without
                           // heading or callbacks, which is destroyed once it has been measured.
                           return promptPlace(
                               size, ResponsePrompt(ResponsePromptContent{.offers = v.responseOffers}).sizeHint());
                         }});
  body->setLayer(
      MatchLayer::standbyPrompt,
      MatchLayerPart{
          .build = [this](QWidget* parent) -> QWidget* { return new StandbyPrompt(_actions.endStandby, parent); },
          .key = {},
          .place = [promptPlace](
                       QSize size) { return promptPlace(size, StandbyPrompt(std::function<void()>()).sizeHint()); }});

  // 10. The shift: its entrance runs once from the moment it is made.
  body->setLayer(MatchLayer::shiftOverlay, MatchLayerPart{.build = [this](QWidget* parent) -> QWidget* {
                                                            const MatchOverlayView v = view();
                                                            // A view without a shift direction is shown as a
                                                            // shift into the sun, and the key falls back to the
                                                            // same value so that the two agree.
                                                            return new ZephynShiftOverlay(_services.frames,
                                                                                          v.shiftIntoSun.value_or(true),
                                                                                          v.turnNumber, parent);
                                                          },
                                                          .key =
                                                              [this] {
                                                                const MatchOverlayView v = view();
                                                                // The turn number is shown but kept out of the key
                                                                // on purpose of the entrance: a change of turn alone
                                                                // does not make the overlay afresh and so does not
                                                                // run its entrance again.
                                                                return stackKey(v.shiftIntoSun.value_or(true));
                                                              },
                                                          .place = full});

  // 11. The phase announcement, afresh for every phase and player.
  body->setLayer(
      MatchLayer::phaseAnnouncement,
      MatchLayerPart{.build = [this](QWidget* parent) -> QWidget* {
                       const MatchOverlayView v = view();
                       if (!v.announcingPhase) return nullptr;
                       PhaseAnnouncement announcement{.phase = *v.announcingPhase};
                       // Only the main phase names the player and carries the sun or moon side.
                       // The other phases leave these fields at their defaults.
                       if (*v.announcingPhase == GamePhase::mainPhase) {
                         announcement.playerName = v.announcingPlayerName;
                         announcement.announcedPlayer = v.currentPlayer;
                         // Turns run in cycles of six, three under the sun and three not. Turn 3
                         // gives (3 - 1) % 6 = 2, which is sun; turn 4 gives 3, which is not; turn
                         // 7 gives 0 and starts over. The lower limit of 1 makes turn 0 count as
                         // turn 1, since a negative remainder would also pass the test.
                         announcement.isSunPhase = ((std::max(1, v.turnNumber) - 1) % 6) < 3;
                       }
                       return new PhaseAnnouncementOverlay(_services.frames, _services.speed, std::move(announcement),
                                                           _actions.onAnnouncementComplete, parent);
                     },
                     .key =
                         [this] {
                           const MatchOverlayView v = view();
                           // No phase is written as -1, which keeps it apart from a phase whose
                           // enum value is 0. The name is part of the key, so the same phase
                           // announced for the other player makes a new overlay.
                           return "phase_" +
                                  std::to_string(v.announcingPhase ? static_cast<int>(*v.announcingPhase) : -1) + "_" +
                                  stackKeyText(v.announcingPlayerName);
                         },
                     .place = full});

  // 12. The card activation, afresh for every activation; the controller ends it.
  body->setLayer(
      MatchLayer::cardActivation,
      MatchLayerPart{
          .build = [this](QWidget* parent) -> QWidget* {
            const MatchOverlayView v = view();
            if (!v.activation) return nullptr;
            // The multiplier stretches the time rather than the rate: 0.5 gives 1500 and 2.0 gives
            // 6000. Rounding avoids losing a unit to a product that falls just below a whole
            // number.
            const auto duration = static_cast<std::int64_t>(std::llround(3000.0 * _services.speed.speedMultiplier()));
            // Its end releases the match's wait for the display, unless
            // another activation has taken its place meanwhile.
            auto done = [view = _view, complete = _actions.onActivationDisplayComplete, key = v.activationKey] {
              // The callback holds copies of the view function, the completion action and the key
              // from build time, not the stack itself, so it can still run after the stack is
              // gone. When it runs it compares that key with the current one: if A's display ends
              // after B has begun, the keys differ and B's wait is left alone.
              if (complete && view && view().activationKey == key) complete();
            };
            return new CardActivationAnnouncement(_services.frames, *v.activation, v.activationPlayerName, duration,
                                                  std::move(done), parent);
          },
          .key = [this] { return view().activationKey; },
          .place = full});

  // 13. The result banner: full over a veil, or the pill alone.
  auto resultBanner = std::make_shared<QPointer<GameResultBanner>>();
  body->setLayer(MatchLayer::resultBanner,
                 MatchLayerPart{.build = [this, body, resultBanner](QWidget* parent) -> QWidget* {
                                  const MatchOverlayView v = view();
                                  GameResultBannerConfig config;
                                  config.resultType = v.resultType;
                                  config.winnerName = v.winnerName;
                                  config.reason = v.gameOverReason;
                                  config.turnCount = v.turnNumber;
                                  config.isMinimized = v.resultMinimized;
                                  config.onToggleMinimize = _actions.toggleResultMinimized;
                                  // These two callbacks come from the body's options when the
                                  // banner is built and are not in the key, so replacing the
                                  // options does not by itself update a banner already shown.
                                  config.onNewGame = body->options().onNewGame;
                                  config.onBack = body->options().onBack;
                                  config.countdownSeconds = v.autoRestartCountdown;
                                  config.onCancelCountdown = _actions.cancelAutoRestartCountdown;
                                  config.isSpectator = v.isSpectator;
                                  config.battleLogLines = v.battleLogLines;
                                  config.eloChangeInfo = v.eloChange;
                                  // The banner belongs to its Qt parent. The shared QPointer just
                                  // lets the place function find it, and it turns null by itself
                                  // when the banner is deleted, so a rebuilt layer leaves no
                                  // dangling pointer.
                                  auto* banner = new GameResultBanner(std::move(config), _services.notices, parent);
                                  *resultBanner = banner;
                                  return banner;
                                },
                                .key =
                                    [this] {
                                      const MatchOverlayView v = view();
                                      return stackKey(static_cast<int>(v.resultType), stackKeyText(v.winnerName),
                                                      stackKeyText(v.gameOverReason), v.turnNumber, v.resultMinimized,
                                                      v.autoRestartCountdown.value_or(-1), v.isSpectator,
                                                      v.battleLogLines ? v.battleLogLines->size() : 0,
                                                      v.eloChange ? v.eloChange->newElo : -1,
                                                      v.eloChange ? v.eloChange->change : 0);
                                    },
                                .place =
                                    [resultBanner](QSize size) {
                                      const QPointer<GameResultBanner>& banner = *resultBanner;
                                      // The minimised banner takes just the pill's rectangle,
                                      // rounded outwards to whole pixels so that no edge is cut
                                      // off. Before a banner has been built, or after it is
                                      // deleted, the full size is the answer.
                                      if (banner != nullptr && banner->config().isMinimized)
                                        return banner->pillRect().toAlignedRect();
                                      return QRect(QPoint(0, 0), size);
                                    }});

  // 14 and 15. The layout settings button and overlay.
  body->setLayer(MatchLayer::layoutSettingsButton,
                 MatchLayerPart{.build = [body](QWidget* parent) -> QWidget* {
                                  return new UISettingsButton([body] { body->openLayoutSettings(); }, parent);
                                },
                                .key = {},
                                .place = [](QSize) { return UISettingsButton::kPlace; }});
  body->setLayer(MatchLayer::layoutSettingsOverlay,
                 MatchLayerPart{.build = [this, body](QWidget* parent) -> QWidget* {
                                  // The overlay works on the same settings object that the battle
                                  // banner's placement reads, so the proportions are shared
                                  // between the two and not copied.
                                  return new UISettingsOverlay(
                                      _services.settings, _services.frames.scheduler(), _services.notices,
                                      [body] { body->closeLayoutSettings(); }, parent);
                                },
                                .key = {},
                                .place = full});
}

// --- Over the match controller ---------------------------------------------------------------------------

namespace {

QString responseHeadingOf(const ResponseWindow& window) {
  // The switch has no default, which lets the compiler point out a newly added trigger. The plain
  // heading after it serves a value that matches no case. The start and the end of a phase share
  // one heading.
  switch (window.trigger) {
    case ResponseTrigger::phaseStart:
    case ResponseTrigger::phaseEnd:
      return QStringLiteral("RESPONSE WINDOW: PHASE");
    case ResponseTrigger::summon:
      return QStringLiteral("RESPONSE WINDOW: SUMMON");
    case ResponseTrigger::attack:
      return QStringLiteral("RESPONSE WINDOW: ATTACK");
    case ResponseTrigger::spell:
      return QStringLiteral("RESPONSE WINDOW: SPELL");
    case ResponseTrigger::damage:
      return QStringLiteral("RESPONSE WINDOW: DAMAGE");
    case ResponseTrigger::death:
      return QStringLiteral("RESPONSE WINDOW: DEATH");
  }
  return QStringLiteral("RESPONSE WINDOW");
}

}  // namespace

// Takes a snapshot by value, with texts converted to QString, but v.intro still points into the
// match's player states. The view must therefore not be kept beyond the life of the match.
MatchOverlayView matchOverlayViewOf(const UnifiedGameController& controller) {
  MatchOverlayView v;
  const GameManager* manager = controller.gameManager.get();
  const GameState* match = manager != nullptr ? manager->gameState.get() : nullptr;
  const MatchGameplayState* selection = controller.state.get();
  // Without a match the default view is returned. Past this line the manager is known to exist
  // too, since match was read through it, which is why it is used below without a test.
  if (match == nullptr) return v;
  const GameModeConfig& config = controller.config;
  // The selection state decides whose eyes the view is for when there is one. The controller's
  // local player is the fallback.
  const Player human = selection != nullptr ? selection->humanPlayer : controller.localPlayer();

  MatchOverlayStack::fillIntroSides(v.intro, config, match->getPlayerState(Player::player1),
                                    match->getPlayerState(Player::player2));

  if (match->phase == GamePhase::setup) {
    v.waitingForRemoteSetup = manager->isWaitingForRemoteSetup();
    v.placingChampion = manager->setupSubPhase() == SetupSubPhase::placeChampion;
  }
  const PlayerState& local = match->getPlayerState(controller.localPlayer());
  v.mulliganUsed = local.hasUsedMulligan;
  // Just a networked match has to wait after the local mulligan is used.
  v.mulliganWaiting = local.hasUsedMulligan && config.isNetworked();
  v.mulliganAffordable = local.flow >= 1;

  if (match->phase == GamePhase::battlePhase && controller.battleTurnUnit != nullptr) {
    const UnitOnBoard& unit = *controller.battleTurnUnit;
    BattleBannerContent b;
    // The manager counts from 0 and the banner from 1: index 0 in an order of five units becomes 1
    // of 5.
    b.index = manager->currentBattleIndex() + 1;
    b.count = static_cast<int>(manager->battleOrder().size());
    // The owner is optional, and an empty one equals no player, so a neutral unit is never the
    // viewer's own.
    b.own = unit.owner == human;
    // An empty vision player means that no side's sight limits the view, and then nothing is
    // hidden. For a named viewer, another side's unit is hidden when its cell is out of sight or
    // when the unit itself is concealed.
    const std::optional<Player> viewer = selection != nullptr ? selection->visionPlayer() : std::optional(human);
    b.hidden = !b.own && viewer.has_value() &&
               (!match->isVisibleTo(unit.position, *viewer) || match->isUnitConcealed(unit, *viewer));
    // The real name is replaced here, before it enters the view, so the banner and its key do not
    // carry the name of a unit the viewer cannot see.
    b.unitName = b.hidden ? QStringLiteral("Enemy Unit") : stackText(unit.card->name);
    // Hidden is tested before the owner. A concealed neutral unit thus reads "Enemy" like the
    // rest, and the chip does not give away whose it is.
    if (b.own)
      b.ownerChip = stackText(manager->getPlayerName(human));
    else if (b.hidden)
      b.ownerChip = QStringLiteral("Enemy");
    else if (unit.owner.has_value())
      b.ownerChip = stackText(manager->getPlayerName(*unit.owner));
    else
      b.ownerChip = QStringLiteral("Neutral");
    // A card without stats, or with stats that have no speed, counts as speed 0.
    b.speed = unit.card->stats.has_value() ? static_cast<int>(unit.card->stats->speed.value_or(0)) : 0;
    b.position = unit.position;
    v.battleUnit = b;
  }
  if (controller.remoteActingBanner)
    v.remoteActing =
        std::pair(stackText(controller.remoteActingBanner->first), stackText(controller.remoteActingBanner->second));
  if (controller.pendingPlacementCard != nullptr)
    v.placementCardName = stackText(controller.pendingPlacementCard->name);
  if (selection != nullptr) {
    if (selection->spellTargetingCard != nullptr) {
      v.spellTargetName = stackText(selection->spellTargetingCard->name);
      v.spellTargetCount = static_cast<int>(selection->validSpellTargets.size());
    }
    // The strip stays away while the choice of the ability's cost is open, although the ability's
    // unit is already set.
    if (selection->battleAbilityUnit != nullptr && !selection->abilityCostSelectionOpen) {
      v.battleAbilityName = stackText(selection->battleAbilityUnit->card->name);
      // An ability aims either at units or at cells, and the flag tells which of the two lists
      // holds the valid targets to count.
      v.battleAbilityCount =
          static_cast<int>(selection->isBattleAbilityUnitTargeting ? selection->battleAbilityTargets.size()
                                                                   : selection->battleAbilityPositions.size());
    }
    v.isSpectator = selection->spectatorMode;
  }

  // The offers keep the controller's order, since the index the prompt reports is looked up in
  // that same list by activateResponse. An effect without a source card is listed under its own
  // name, and one without a description shows its name instead.
  for (const ActivatableEffectRef& offer : controller.localResponseOffers()) {
    const QString card = offer->sourceCard != nullptr ? stackText(offer->sourceCard->name) : stackText(offer->name);
    v.responseOffers.push_back(
        ResponseOfferView{card, stackText(offer->description.empty() ? offer->name : offer->description)});
  }
  if (const std::shared_ptr<ResponseWindow>& window = manager->responseManager->activeWindow())
    v.responseHeading = responseHeadingOf(*window);
  v.waitingOnStandby = controller.isWaitingOnLocalStandby();

  v.turnNumber = match->turnNumber;
  v.shiftIntoSun = controller.showingZephynShift;
  v.announcingPhase = controller.announcingPhase;
  if (controller.announcingPlayerName) v.announcingPlayerName = stackText(*controller.announcingPlayerName);
  v.currentPlayer = match->currentPlayer;
  // Both conditions are needed: an activation may be current while its overlay is not to be shown.
  // The view then has no activation and its key stays at the default.
  if (controller.currentActivation && controller.showActivationOverlay) {
    v.activation = manager->getActivationDisplayInfo(human);
    const CardActivation& activation = *controller.currentActivation;
    v.activationPlayerName = stackText(manager->getPlayerName(activation.player));
    // The key joins the addresses of the activation and its card with the player and the type. It
    // serves just for comparison within the running program, as addresses mean nothing beyond it.
    v.activationKey = fmt::format("{}_{}_{}_{}", static_cast<const void*>(&activation),
                                  static_cast<const void*>(activation.card.get()), static_cast<int>(activation.player),
                                  static_cast<int>(activation.type));
  }

  // A draw is recognised by the winner's name being exactly "Draw"; a missing name does not
  // compare equal. The result type is worked out on each call, whether or not the match has ended.
  v.resultType = gameResultTypeFor(MatchResultSides{.isDraw = controller.winnerName == "Draw",
                                                    .winner = controller.winnerPlayer,
                                                    .player1IsHuman = config.player1IsHuman,
                                                    .player2IsHuman = config.player2IsHuman,
                                                    .humanPlayer = human,
                                                    .networked = config.isNetworked()});
  if (controller.winnerName) v.winnerName = stackText(*controller.winnerName);
  if (controller.gameOverReason) v.gameOverReason = stackText(*controller.gameOverReason);
  v.resultMinimized = controller.resultBannerCollapsed;
  v.autoRestartCountdown = controller.autoRestartCountdown;
  // Only a spectator's view carries the log. It is copied line by line on each call, so the cost
  // of a view grows with the length of the log.
  if (v.isSpectator) {
    std::vector<QString> lines;
    for (const std::string& line : controller.consoleLog) lines.push_back(stackText(line));
    v.battleLogLines = std::move(lines);
  }
  // The rating is shown when both the new value and the change are there. The test is for
  // presence, so a change of 0 still counts.
  if (controller.newElo && controller.eloChange) v.eloChange = EloChangeInfo{*controller.newElo, *controller.eloChange};
  return v;
}

MatchOverlayActions matchOverlayActionsFor(UnifiedGameController& controller) {
  // The callbacks hold the bare controller pointer and do not keep it alive, so the controller
  // must outlive each copy of them, including the copy inside a running activation display.
  UnifiedGameController* c = &controller;
  MatchOverlayActions actions;
  actions.endMulliganPhase = [c] { c->endMulliganPhase(); };
  actions.doMulligan = [c] { c->doMulligan(); };
  actions.cancelSpellTargeting = [c] {
    if (c->state != nullptr) c->state->cancelSpellTargeting();
  };
  actions.cancelBattleAbilityTargeting = [c] {
    if (c->state != nullptr) c->state->cancelBattleAbilityTargeting();
  };
  actions.activateResponse = [c](int index) {
    // The offers are read again: the one at the index is the one the prompt showed.
    const std::vector<ActivatableEffectRef> offers = c->localResponseOffers();
    // The list may have become shorter between the drawing of the prompt and the tap. Index 2 with
    // two offers left is ignored, as is a negative one.
    if (index < 0 || index >= static_cast<int>(offers.size())) return;
    c->activateResponse(offers[static_cast<std::size_t>(index)]);
  };
  actions.passResponse = [c] { c->passResponse(); };
  actions.endStandby = [c] { c->endStandby(); };
  actions.onPreBattleIntroComplete = [c] { c->onPreBattleIntroComplete(); };
  actions.onAnnouncementComplete = [c] { c->onAnnouncementComplete(); };
  actions.onActivationDisplayComplete = [c] {
    // The end of a display can arrive late, when the match is being taken down, so the disposed
    // flag and both managers are tested before the signal is passed on.
    if (!c->isDisposed && c->gameManager != nullptr && c->gameManager->activationManager != nullptr)
      c->gameManager->activationManager->signalDisplayComplete();
  };
  actions.toggleResultMinimized = [c] {
    // The flag is a plain field, so the listeners have to be told by hand; without that call
    // nothing here would announce the new state.
    c->resultBannerCollapsed = !c->resultBannerCollapsed;
    c->notifyListeners();
  };
  actions.cancelAutoRestartCountdown = [c] {
    c->cancelAutoRestartCountdown();
    c->notifyListeners();
  };
  return actions;
}

}  // namespace zv
