#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/log/log_capture.h"
#include "core/random/random.h"
#include "game/ai/controller/ai_controller.h"
#include "support/ai_controller_match.h"

// Spell cards and a match for the computer opponent's spell step: the side is player 1, every
// activation started and every action reported is kept, and the default personality (which casts a
// priority-10 spell on any draw) plays unless a test edits it.
//
//   match.hand(Player::player1, {spellCard("Bolt", {onPlay("damage", "target_enemy_unit", 3)})});
//   playTurn();
//   ASSERT_EQ(messages.size(), 1u);
namespace zv::test {

// An effect played when the card is cast.
inline CardEffect onPlay(std::string keyword, std::optional<std::string> target = std::nullopt,
                         std::optional<std::int64_t> value = std::nullopt) {
  CardEffect effect;
  effect.trigger = "on_play";
  effect.effect = std::move(keyword);
  effect.target = std::move(target);
  effect.intValue = value;
  return effect;
}

// A spell of cost 1 with its AI role and priority.
inline CardBuilder spellCard(std::string name, std::vector<CardEffect> effects, int priority = 10,
                             std::string role = "attacker") {
  CardModel card;
  card.id = "spell_" + name;
  card.name = std::move(name);
  card.type = "spell";
  card.cost = 1;
  card.rarity = "common";
  card.effects = std::move(effects);
  // A timing of its own, so that no effect makes it reactive and held.
  card.aiTags = AITags{.role = std::move(role), .priority = priority, .castTiming = "any"};
  return CardBuilder(std::move(card));
}

// A unit card of the threat level.
inline CardBuilder threatUnit(std::string name, int threat, int hp = 10) {
  CardBuilder card = unitCard(std::move(name));
  card.hp(hp).card([threat](CardModel& model) { model.aiTags = AITags{.threatLevel = threat}; });
  return card;
}

// Public, so that a case table's set-up can reach the match and the controller.
class AISpellTest : public ::testing::Test {
 public:
  void SetUp() override {
    match.manager().activationManager->onActivationStarted = [this](const CardActivationRef& activation) {
      activations.push_back(activation);
      match.manager().activationManager->signalDisplayComplete();
    };
  }

  PlayerState& own() { return match.player(Player::player1); }

  // A controller of player 1: in the mode with the default personality, or in basic mode with
  // the default personality as edited.
  AIController& controller(AIMode mode = AIMode::basic, const std::function<void(AIPersonality&)>& edit = nullptr) {
    AIConfig config = AIConfig::controllerDefaults();
    config.mode = mode;
    AIPersonalityRef personality;
    if (edit) {
      AIPersonality edited = AIPersonality::defaultPersonality();
      edit(edited);
      personality = std::make_shared<const AIPersonality>(std::move(edited));
    }
    _controller = std::make_unique<AIController>(Player::player1, match.manager(), config, personality);
    _controller->onActionTaken = [this](const GameActionMessage& message) { messages.push_back(message); };
    return *_controller;
  }

  // Plays player 1's main phase (the controller built with the defaults when none was) and answers
  // how long it took.
  std::int64_t playTurn() {
    if (!_controller) controller();
    match.seesEverything(Player::player1);
    return match.run(_controller->processTurn());
  }

  Random& aiRandom() { return match.state().context().generators().ai[Player::player1]; }

  // Moves the side's generator on until its next draw satisfies the test.
  void nextDrawSuch(const std::function<bool(double)>& wanted) {
    for (int skipped = 0; skipped < 10000; ++skipped) {
      Random probe = aiRandom();
      if (wanted(probe.nextDouble())) return;
      aiRandom().nextDouble();
    }
    FAIL() << "no draw of the generator fits";
  }

  // The spells the step considered, in order.
  std::vector<std::string> considered() const {
    std::vector<std::string> names;
    const std::string marker = "[AIController] Considering ";
    for (const std::string& line : spellLines())
      if (line.rfind(marker, 0) == 0) names.push_back(line.substr(marker.size(), line.find(" (cost") - marker.size()));
    return names;
  }

  // The spell step's lines, from the first after its banner to "Spell phase complete".
  std::vector<std::string> spellLines() const {
    std::vector<std::string> lines;
    bool inside = false;
    for (const std::string& line : capture.texts()) {
      if (line.find("--- Spell Phase Start ---") != std::string::npos) {
        inside = true;
        continue;
      }
      if (line.find("--- Item Phase Start ---") != std::string::npos) break;
      if (inside) lines.push_back(line);
    }
    return lines;
  }

  AIControllerMatch match;
  log::ScopedCapture capture;
  std::vector<CardActivationRef> activations;
  std::vector<GameActionMessage> messages;

 private:
  std::unique_ptr<AIController> _controller;
};

}  // namespace zv::test
