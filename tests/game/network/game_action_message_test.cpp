/*
 * Pins the JSON form of game actions and their results, in both directions. Most tests compare
 * whole encoded strings, which fixes the member names, their order and which members are left out.
 * The others read messages back, covering lenient numbers, missing members and the one member that
 * must be present. The result tests also follow an action into an ActionResultMessage and back,
 * the path an opponent's move takes before it is applied.
 */
#include "game/network/game_action_message.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "game/network/message_format_error.h"

namespace zv {
namespace {

struct FactoryCase {
  std::string name;
  GameActionMessage message;
  // Compared character for character, so a reordered member fails just as a wrong value does.
  std::string encoded;
  friend void PrintTo(const FactoryCase& c, std::ostream* out) { *out << c.name; }
};

class GameActionFactories : public testing::TestWithParam<FactoryCase> {};

// An unset member must be missing from the text altogether; writing it as null would fail the
// comparison.
TEST_P(GameActionFactories, FillExactlyTheirMembersInTableOrder) {
  EXPECT_EQ(GetParam().message.encode(), GetParam().encoded);
}

// The cases also show what counts as unset: a card index of 0 and a face_up of false are written,
// while a target row without a column yields no position at all. Some arguments land under shared
// names: the first target unit of a spell becomes unit_id and its first socket slot becomes
// slot_index, with only the second ones getting names of their own. Castle and champion placements
// fill in card_id themselves. The longest expected text is split into adjacent raw strings, which
// the language joins without a separator.
INSTANTIATE_TEST_SUITE_P(
    Actions, GameActionFactories,
    testing::Values(
        FactoryCase{
            "Summon", GameActionMessage::summon("unit_knight", 2, 12, 7),
            R"({"type":"game_action","action":"summon","card_index":2,"position":{"row":12,"col":7},"card_id":"unit_knight"})"},
        FactoryCase{"Move", GameActionMessage::move("u_3", 4, 5),
                    R"({"type":"game_action","action":"move","unit_id":"u_3","to":{"row":4,"col":5}})"},
        FactoryCase{
            "AttackWithManifest", GameActionMessage::attack("a1", "d1", "fire"),
            R"({"type":"game_action","action":"attack","attacker_id":"a1","defender_id":"d1","attack_type":"fire"})"},
        FactoryCase{"AttackWithoutManifest", GameActionMessage::attack("a1", "d1"),
                    R"({"type":"game_action","action":"attack","attacker_id":"a1","defender_id":"d1"})"},
        FactoryCase{
            "SocketFaceDown", GameActionMessage::socket("sock", 1, false, 3),
            R"({"type":"game_action","action":"socket","card_index":1,"slot_index":3,"card_id":"sock","face_up":false})"},
        FactoryCase{"EndPhase", GameActionMessage::endPhase(), R"({"type":"game_action","action":"end_phase"})"},
        FactoryCase{
            "PlaceCastle", GameActionMessage::placeCastle(13, 7),
            R"({"type":"game_action","action":"place_castle","position":{"row":13,"col":7},"card_id":"castle"})"},
        FactoryCase{
            "PlaceChampion", GameActionMessage::placeChampion(1, 7),
            R"({"type":"game_action","action":"place_champion","position":{"row":1,"col":7},"card_id":"champion"})"},
        FactoryCase{"CastSpellWithoutTargets", GameActionMessage::castSpell("spell_x", 0),
                    R"({"type":"game_action","action":"cast_spell","card_index":0,"card_id":"spell_x"})"},
        FactoryCase{"CastSpellWithARowButNoColumn", GameActionMessage::castSpell("spell_x", 0, {.targetRow = 3}),
                    R"({"type":"game_action","action":"cast_spell","card_index":0,"card_id":"spell_x"})"},
        FactoryCase{"CastSpellWithEveryTarget",
                    GameActionMessage::castSpell("spell_swap", 4,
                                                 {.targetUnitId = "u1",
                                                  .targetRow = 2,
                                                  .targetCol = 3,
                                                  .targetUnitId2 = "u2",
                                                  .targetSocketOwner = Player::player2,
                                                  .targetSocketSlot = 1,
                                                  .targetSocketOwner2 = Player::player1,
                                                  .targetSocketSlot2 = 4,
                                                  .discardedCardIndices = std::vector<int>{0, 5}}),
                    R"({"type":"game_action","action":"cast_spell","card_index":4,"position":{"row":2,"col":3},)"
                    R"("unit_id":"u1","slot_index":1,"card_id":"spell_swap","target_unit_id_2":"u2",)"
                    R"("target_socket_owner":"player2","target_socket_owner_2":"player1","slot_index_2":4,)"
                    R"("discarded_card_indices":[0,5]})"}),
    [](const testing::TestParamInfo<FactoryCase>& info) { return info.param.name; });

TEST(GameActionMessage, CardIndexAndDiscardedIndicesReadLeniently) {
  const auto action = GameActionMessage::fromJson(Json::parse(
      R"({"type":"game_action","action":"cast_spell","card_index":3.0,"discarded_card_indices":[1.9,-0.5,2]})"));
  EXPECT_EQ(action.cardIndex, 3);
  // Fractions are cut toward zero and not rounded down: 1.9 becomes 1, and −0.5 becomes 0 where a
  // floor would give −1.
  EXPECT_EQ(action.discardedCardIndices, (std::vector<std::int64_t>{1, 0, 2}));
}

TEST(GameActionMessage, APositionKeepsEveryMemberAsAnInteger) {
  const auto action = GameActionMessage::fromJson(
      Json::parse(R"({"type":"game_action","action":"summon","position":{"row":3.7,"col":4,"layer":2.0}})"));
  ASSERT_TRUE(action.position.has_value());
  EXPECT_EQ(action.position->row(), 3);
  EXPECT_EQ(action.position->col(), 4);
  // A member other than row and col is kept under its own name, so it survives decoding and
  // encoding; 2.0 comes back as the integer 2.
  EXPECT_EQ(action.position->member("layer"), 2);
  EXPECT_EQ(action.position->cell(), (Position{3, 4}));
  EXPECT_EQ(action.encode(), R"({"type":"game_action","action":"summon","position":{"row":3,"col":4,"layer":2}})");
}

TEST(GameActionMessage, APositionWithoutARowOrOutsideTheBoardRangeHasNoCell) {
  const auto noRow =
      GameActionMessage::fromJson(Json::parse(R"({"type":"game_action","action":"place_trap","position":{"col":4}})"));
  // The position itself is present even though the row is missing; only cell(), which needs both
  // coordinates, has no answer.
  ASSERT_TRUE(noRow.position.has_value());
  EXPECT_EQ(noRow.position->row(), std::nullopt);
  EXPECT_EQ(noRow.position->cell(), std::nullopt);
  // The wire form holds 64-bit numbers. Five billion is beyond a 32-bit int, so a narrowing
  // conversion could wrap it into a different row; cell() must give nothing instead.
  EXPECT_EQ(WirePosition(5'000'000'000, 1).cell(), std::nullopt);
}

// Written as a number, a fingerprint above 2^53 would reach a peer that reads numbers as doubles
// with its low bits gone; as decimal text every bit arrives.
TEST(GameActionMessage, TheFingerprintTravelsAsDecimalTextAndAnOlderMessageHasNone) {
  GameActionMessage stamped = GameActionMessage::move("u_3", 4, 5);
  // This is 2^53 + 1, the smallest positive integer a double cannot hold: it would round to
  // 9007199254740992, so a detour through a double shows up at once.
  stamped.fingerprint = 9007199254740993u;
  EXPECT_EQ(
      stamped.encode(),
      R"({"type":"game_action","action":"move","unit_id":"u_3","to":{"row":4,"col":5},"fingerprint":"9007199254740993"})");
  EXPECT_EQ(GameActionMessage::fromJson(stamped.toJson()).fingerprint, 9007199254740993u);
  const GameActionMessage older = GameActionMessage::fromJson(
      Json::parse(R"({"type":"game_action","action":"move","unit_id":"u_3","to":{"row":4,"col":5}})"));
  // A missing fingerprint reads as no value and not as 0, which could be mistaken for a real one.
  EXPECT_EQ(older.fingerprint, std::nullopt);
  EXPECT_EQ(older, GameActionMessage::move("u_3", 4, 5));
}

TEST(GameActionMessage, ActionAloneIsRequired) {
  // The type is right and another member is present, so the exception can only be due to the
  // missing action.
  EXPECT_THROW(GameActionMessage::fromJson(Json::parse(R"({"type":"game_action","card_index":1})")),
               MessageFormatError);
  const auto pass = GameActionMessage::fromJson(Json::parse(R"({"type":"game_action","action":"pass"})"));
  EXPECT_EQ(pass, GameActionMessage({.action = "pass"}));
}

// This text is for people and leaves things out: neither the card id "c" nor the attack type
// "slash" appears in it. It cannot stand in for encode().
TEST(GameActionMessage, ToStringNamesTheMainMembersAndPrintsMissingOnesAsNull) {
  EXPECT_EQ(GameActionMessage::summon("c", 2, 3, 4).toString(),
            "GameActionMessage(action: summon, cardIndex: 2, position: {row: 3, col: 4}, unitId: null, to: null, "
            "attackerId: null, defenderId: null)");
  EXPECT_EQ(GameActionMessage::attack("a", "d", "slash").toString(),
            "GameActionMessage(action: attack, cardIndex: null, position: null, unitId: null, to: null, attackerId: a, "
            "defenderId: d)");
}

// Results have a member order of their own, with slot_index_2 straight after the result when
// nothing between them is set. The initializers must follow the struct's declaration order, as C++
// demands of designated initializers.
TEST(ActionResultMessage, WritesItsMembersInTheResultOrder) {
  ActionResultMessage result({.player = 1,
                              .action = "attack",
                              .result = "success",
                              .slotIndex2 = 2,
                              .instanceId = "i",
                              .damage = 4,
                              .targetDestroyed = false,
                              .faceUp = true,
                              .discardedCardIndices = std::vector<std::int64_t>{1}});
  EXPECT_EQ(result.encode(),
            R"({"type":"action_result","player":1,"action":"attack","result":"success","slot_index_2":2,)"
            R"("instance_id":"i","damage":4,"target_destroyed":false,"face_up":true,"discarded_card_indices":[1]})");
}

// Slot 0 and the second socket are the parts most easily lost on the way, so the cast carries
// both.
TEST(ActionResultMessage, ASecondSocketTargetSurvivesEncodingDecodingAndTheWayBackToAnAction) {
  const auto cast = GameActionMessage::castSpell("spell_socket_swap", 1,
                                                 {.targetSocketOwner = Player::player1,
                                                  .targetSocketSlot = 0,
                                                  .targetSocketOwner2 = Player::player2,
                                                  .targetSocketSlot2 = 3});
  const auto sent = ActionResultMessage::success(Player::player2, cast);
  // Goes through the encoded text and not just the Json object, so a member that encode() omitted
  // would be missing here.
  const auto received = ActionResultMessage::fromJson(Json::parse(sent.encode()));
  // The side is kept as its wire text after decoding, although the factory took a Player.
  EXPECT_EQ(received.targetSocketOwner2, "player2");
  EXPECT_EQ(received.slotIndex2, 3);
  EXPECT_EQ(received, sent);
  const auto back = GameActionMessage::fromActionResult(received);
  EXPECT_EQ(back.targetSocketOwner2, "player2");
  EXPECT_EQ(back.slotIndex2, 3);
  // Comparing the whole message catches the loss of members not checked one by one above.
  EXPECT_EQ(back, cast);
}

// Player, result, reason, instance id, damage and the destroyed flag describe an outcome, and none
// of them may reach the game action; only the attacker and the defender are carried over.
TEST(ActionResultMessage, TheWayBackToAnActionDropsTheResultsOwnMembers) {
  const ActionResultMessage result({.player = 2,
                                    .action = "attack",
                                    .result = "success",
                                    .reason = "r",
                                    .attackerId = "a",
                                    .defenderId = "d",
                                    .instanceId = "i",
                                    .damage = 5,
                                    .targetDestroyed = true});
  EXPECT_EQ(GameActionMessage::fromActionResult(result).encode(),
            R"({"type":"game_action","action":"attack","attacker_id":"a","defender_id":"d"})");
}

// The refusal is built from the action's name alone, so the receiver learns what was refused and
// why, but not which card or unit it concerned.
TEST(ActionResultMessage, ARefusalCarriesTheReasonAndNoActionMember) {
  const auto refusal = ActionResultMessage::invalid(Player::player1, "summon", "Not enough Flow");
  EXPECT_TRUE(refusal.isInvalid());
  EXPECT_EQ(refusal.encode(),
            R"({"type":"action_result","player":1,"action":"summon","result":"invalid","reason":"Not enough Flow"})");
  EXPECT_FALSE(ActionResultMessage::success(Player::player1, GameActionMessage::endPhase()).isInvalid());
}

}  // namespace
}  // namespace zv
