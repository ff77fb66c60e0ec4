/*
 * Checks how network messages become compact JSON text and how text becomes typed records again,
 * comparing exact strings so that a change in wire format or error wording shows up as a failure.
 * Most tests go through GameMessage::decode, which picks the record by its "type" member; a few
 * start from an already parsed Json value to reach cases that text cannot express. Two tables
 * drive the parameterised tests: sample records that must survive encoding and decoding, and texts
 * paired with the error they must raise. Refusals are expected as MessageFormatError, whose text
 * and member path are both checked.
 */
#include "game/network/game_message.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "game/network/game_action_message.h"
#include "game/network/match_messages.h"
#include "game/network/message_format_error.h"
#include "game/network/setup_messages.h"

namespace zv {
namespace {

// The error a decoding raises, or "" when the text decodes.
std::string decodeError(std::string_view text) {
  // Catches just MessageFormatError, so an exception of another type leaves the helper and fails
  // the calling test. That is how these tests also pin the error type, not merely the wording.
  try {
    GameMessage::decode(text);
    return "";
  } catch (const MessageFormatError& e) {
    // The text is copied into the returned string before the exception object goes away.
    return e.what();
  }
}

std::string refusedMember(std::string_view text) {
  try {
    GameMessage::decode(text);
  } catch (const MessageFormatError& e) {
    return e.member();
  }
  // A marker rather than "", so that a text which decodes by mistake shows up plainly in a failed
  // comparison with a member name.
  return "<decoded>";
}

TEST(GameMessageEnvelope, TypeIsComparedExactlyAndAnythingElseIsAnUnknownType) {
  // The member "extra" belongs to no ping record and is skipped without an error, so a peer may
  // send members this side does not know.
  EXPECT_EQ(GameMessage::decode(R"({"type":"ping","extra":1})")->type(), "ping");
  EXPECT_EQ(decodeError(R"({"type":"PING"})"), "Unknown message type: PING");
  // A missing type and an explicit null give the same error, with the word null standing in for
  // the type.
  EXPECT_EQ(decodeError(R"({"player_name":"A"})"), "Unknown message type: null");
  EXPECT_EQ(decodeError(R"({"type":null})"), "Unknown message type: null");
  // The type is not trimmed: the error shows two spaces, one from its own wording and one from the
  // value " ping".
  EXPECT_EQ(decodeError(R"({"type":" ping"})"), "Unknown message type:  ping");
  EXPECT_EQ(refusedMember(R"({"type":"PING"})"), "type");
}

// With no usable type there is no record name to report, so the text reads "Invalid message at"
// where errors inside a known record read, for example, "Invalid game_over message at".
TEST(GameMessageEnvelope, ATypeThatIsNotTextIsADecodingError) {
  EXPECT_EQ(decodeError(R"({"type":7})"), R"(Invalid message at "type": expected text, found integer)");
}

TEST(GameMessageEnvelope, FramesThatAreNotOneJsonObjectAreRefusedWithTheSameErrorType) {
  // Only a fragment is compared, which leaves the rest of the error text free to change.
  EXPECT_NE(decodeError("not json").find("Not a JSON message"), std::string::npos);
  EXPECT_EQ(decodeError(R"([{"type":"ping"}])"), "Expected a message object, found list");
  EXPECT_EQ(decodeError("\"ping\""), "Expected a message object, found text");
  // The 200 opening brackets are matched by 200 closing ones, so the text is well-formed JSON but
  // deeply nested. The check requires a MessageFormatError with some text and leaves open which
  // one.
  EXPECT_NE(decodeError(std::string(200, '[') + std::string(200, ']')), "");
  // Both entry points that take a parsed value need their own object check, since they bypass the
  // text parser. PingMessage has to refuse the number 3 even though a ping carries nothing besides
  // its type.
  EXPECT_THROW(GameMessage::fromJson(Json::array()), MessageFormatError);
  EXPECT_THROW(PingMessage::fromJson(Json(3)), MessageFormatError);
}

// Whole strings are compared, so added whitespace or a changed member order fails here. The type
// comes first, followed by the record's members in a fixed order.
TEST(GameMessageEnvelope, EncodingIsCompactAndKeepsTheTableOrder) {
  EXPECT_EQ(PingMessage().encode(), R"({"type":"ping"})");
  EXPECT_EQ(PingMessage().encode().size(), 15u);
  // The token and room id are unset here and leave no trace in the text; the next check sets both
  // and finds them after the version.
  EXPECT_EQ(JoinRequest({.playerName = "A", .version = "0.1.0"}).encode(),
            R"({"type":"join_request","player_name":"A","version":"0.1.0"})");
  EXPECT_EQ(JoinRequest({.playerName = "A", .version = "1.0.0", .token = "t", .roomId = "r"}).encode(),
            R"({"type":"join_request","player_name":"A","version":"1.0.0","token":"t","room_id":"r"})");
}

TEST(GameMessageEnvelope, AsGivesTheRecordOnlyForItsOwnType) {
  const MessagePtr message = GameMessage::decode(R"({"type":"join_rejected","reason":"Game is full"})");
  // ASSERT rather than EXPECT, because the next line dereferences the pointer and has to be
  // skipped when the cast yields null.
  ASSERT_NE(message->as<JoinRejected>(), nullptr);
  EXPECT_EQ(message->as<JoinRejected>()->reason, "Game is full");
  EXPECT_EQ(message->as<JoinAccepted>(), nullptr);
}

// The game server numbers a seat's frames after the record's members; readers that know nothing of
// the number read the frame as before, and a frame without one has none.
TEST(GameMessageEnvelope, AFrameNumberFollowsTheMembersAndEveryRecordReadsAsWithoutIt) {
  const ActionResultMessage result({.player = 2, .action = "end_phase", .result = "success"});
  EXPECT_EQ(result.encodeNumbered(7),
            R"({"type":"action_result","player":2,"action":"end_phase","result":"success","seq":7})");
  const MessagePtr decoded = GameMessage::decode(result.encodeNumbered(7));
  ASSERT_NE(decoded->as<ActionResultMessage>(), nullptr);
  // The comparison goes through the ActionResultFields base, so it covers the record's members.
  // The seq that was in the text has to leave them untouched.
  EXPECT_EQ(static_cast<const ActionResultFields&>(*decoded->as<ActionResultMessage>()),
            static_cast<const ActionResultFields&>(result));
  EXPECT_EQ(decoded->encode(), result.encode()) << "the number is the frame's, not the record's";

  // Zero is the lowest valid number. 9007199254740993 is 2^53 + 1, which a double cannot hold and
  // would round to 9007199254740992, so this row fails if the number ever passes through floating
  // point. A null seq counts as absent, just like a missing one.
  const std::vector<std::pair<std::string_view, std::optional<std::int64_t>>> read{
      {R"({"type":"state_hash","turn":1,"hash":"ab","seq":0})", 0},
      {R"({"type":"state_hash","turn":1,"hash":"ab","seq":9007199254740993})", 9007199254740993},
      {R"({"type":"state_hash","turn":1,"hash":"ab"})", std::nullopt},
      {R"({"type":"state_hash","turn":1,"hash":"ab","seq":null})", std::nullopt},
  };
  for (const auto& [text, number] : read)
    EXPECT_EQ(GameMessage::frameNumber(GameMessage::parseObject(text)), number) << text;

  // A frame number is read strictly: 2.0 is refused although its value is whole, and so is "2" as
  // text. -1 has the right kind but falls below the range, which gives a different error. Each
  // text names its record type, so frameNumber takes that from the object as well.
  const std::vector<std::pair<std::string_view, std::string>> refused{
      {R"({"type":"game_over","winner":1,"reason":"x","seq":2.0})",
       R"(Invalid game_over message at "seq": expected integer, found real)"},
      {R"({"type":"game_over","winner":1,"reason":"x","seq":"2"})",
       R"(Invalid game_over message at "seq": expected integer, found text)"},
      {R"({"type":"game_over","winner":1,"reason":"x","seq":-1})",
       R"(Invalid game_over message at "seq": expected a frame number of 0 or more, found -1)"},
  };
  for (const auto& [text, error] : refused) {
    try {
      GameMessage::frameNumber(GameMessage::parseObject(text));
      // Reached only when nothing was thrown. ADD_FAILURE records the failure without leaving the
      // test, so the remaining rows are still tried.
      ADD_FAILURE() << text << " was read";
    } catch (const MessageFormatError& e) {
      EXPECT_EQ(std::string(e.what()), error) << text;
      EXPECT_EQ(e.member(), "seq");
    }
  }
}

// One sample of every record, each with every optional member set, and again with none.
struct RoundTripCase {
  // Becomes part of the test's name, so it has to be unique within the table and made of letters,
  // digits or underscores, as GoogleTest requires.
  std::string name;
  std::shared_ptr<const GameMessage> sample;
  // Hides the concrete record type, which lets samples of different types share one table while
  // each is still compared by its own operator==.
  std::function<bool(const GameMessage&)> equalsSample;
  // GoogleTest finds this function by argument-dependent lookup and prints the case name instead
  // of the raw bytes of the struct.
  friend void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }
};

// Wraps a record as a table row. The sample moves into a shared pointer that both the row and the
// lambda hold, so the comparison stays valid after this function returns and when the row is
// copied. The lambda first asks for the decoded message as T, and a null answer counts as unequal,
// so a text decoded into the wrong record fails rather than crashes.
template <typename T>
RoundTripCase roundTrip(std::string name, T sample) {
  auto shared = std::make_shared<const T>(std::move(sample));
  return {std::move(name), shared, [shared](const GameMessage& decoded) {
            const T* same = decoded.as<T>();
            return same != nullptr && *same == *shared;
          }};
}

// Holds a nested object and a fraction, so a round trip has to keep structure as well as plain
// text. 0.5 is exact in binary, which keeps the equality check free of rounding.
const Json kAvatar =
    Json::parse(R"({"body_type":"b","equipped":{"hat":"h1"},"display_mode":"full","custom_crop":{"x":0.5}})");

// Supplies both the round-trip tests and the count of types further down, so a new message type
// needs a row here and a new expected count there. Several values sit at edges: 4294967295 is 2^32
// - 1, 18446744073709551615 is 2^64 - 1, and 9007199254740993 is one more than 2^53. Empty lists
// and empty strings appear beside unset members because the two must stay distinct after decoding.
std::vector<RoundTripCase> roundTripCases() {
  return {
      roundTrip("JoinRequestFull",
                JoinRequest({.playerName = "Ada", .version = "1.0.0", .token = "tk", .roomId = "r1"})),
      roundTrip("JoinRequestBare", JoinRequest({.playerName = "Ada", .version = "0.1.0"})),
      roundTrip("JoinAccepted", JoinAccepted({.playerNumber = 2, .roomId = "abc123"})),
      roundTrip("JoinRejected", JoinRejected({.reason = "Game is full"})),
      roundTrip("LanAnnounce", LanAnnounce({.hostName = "Host",
                                            .port = 41235,
                                            .version = "0.1.0",
                                            .playerCount = 1,
                                            .maxPlayers = 2,
                                            .roomId = "abc123"})),
      roundTrip("GameSetup", GameSetupMessage({.phase = "setup"})),
      roundTrip("PlayerReadyFull", PlayerReady({.championId = "champ",
                                                .castleId = "castle_building",
                                                .deckCardIds = {"a", "a", "b"},
                                                .relicId = "relic",
                                                .avatar = kAvatar})),
      roundTrip("PlayerReadyEmpty", PlayerReady({.championId = "", .castleId = "", .deckCardIds = {}})),
      roundTrip("GameStartFull", GameStartMessage({.yourPlayer = 2,
                                                   .p1Champion = "c1",
                                                   .p2Champion = "c2",
                                                   .p1Castle = "k1",
                                                   .p2Castle = "",
                                                   .p1HandSize = 5,
                                                   .p2HandSize = 6,
                                                   .yourHand = std::vector<std::string>{"x"},
                                                   .seed = 4294967295,
                                                   .p1Deck = std::vector<std::string>{"a", "b"},
                                                   .p2Deck = std::vector<std::string>{},
                                                   .p1Relic = "r1",
                                                   .p2Relic = "r2",
                                                   .p1Avatar = kAvatar,
                                                   .p2Avatar = Json::object()})),
      roundTrip("GameStartBare", GameStartMessage({.yourPlayer = 1,
                                                   .p1Champion = "c1",
                                                   .p2Champion = "c2",
                                                   .p1Castle = "",
                                                   .p2Castle = "",
                                                   .p1HandSize = 0,
                                                   .p2HandSize = 0})),
      roundTrip("GameActionFull", GameActionMessage({.action = "cast_from_socket",
                                                     .cardIndex = -1,
                                                     .position = WirePosition(3, 4),
                                                     .unitId = "u1",
                                                     .to = WirePosition(5, 6),
                                                     .attackerId = "a",
                                                     .defenderId = "d",
                                                     .attackType = "fire",
                                                     .slotIndex = 2,
                                                     .cardId = "card",
                                                     .targetUnitId2 = "u2",
                                                     .targetSocketOwner = "player1",
                                                     .targetSocketOwner2 = "player2",
                                                     .slotIndex2 = 4,
                                                     .faceUp = false,
                                                     .discardedCardIndices = std::vector<std::int64_t>{0, 3},
                                                     .fingerprint = 18446744073709551615u})),
      roundTrip("GameActionBare", GameActionMessage::endPhase()),
      roundTrip("ActionResultFull", ActionResultMessage({.player = 1,
                                                         .action = "attack",
                                                         .result = "success",
                                                         .reason = "why",
                                                         .cardIndex = 1,
                                                         .position = WirePosition(1, 2),
                                                         .unitId = "u",
                                                         .to = WirePosition(2, 3),
                                                         .attackerId = "a",
                                                         .defenderId = "d",
                                                         .attackType = "slash",
                                                         .slotIndex = 0,
                                                         .cardId = "c",
                                                         .targetUnitId2 = "u2",
                                                         .targetSocketOwner = "player2",
                                                         .targetSocketOwner2 = "player1",
                                                         .slotIndex2 = 1,
                                                         .instanceId = "i",
                                                         .damage = 7,
                                                         .targetDestroyed = true,
                                                         .faceUp = true,
                                                         .discardedCardIndices = std::vector<std::int64_t>{}})),
      roundTrip("ActionResultBare", ActionResultMessage({.player = 2, .action = "pass", .result = "invalid"})),
      roundTrip("PhaseChangeWithOrder",
                PhaseChangeMessage(
                    {.phase = "battlePhase", .currentPlayer = 1, .battleOrder = std::vector<std::string>{"u1", "u2"}})),
      roundTrip("PhaseChangeBare", PhaseChangeMessage::announce(GamePhase::mainPhase, Player::player2)),
      roundTrip("CardDrawn", CardDrawnMessage({.cardId = "card"})),
      roundTrip("OpponentDrew", OpponentDrewMessage({.handSize = 4})),
      roundTrip("UnitTurn", UnitTurnMessage({.unitId = "unit_7"})),
      roundTrip("BattleOrder", BattleOrderMessage({.unitIds = {"u2", "u1"}})),
      roundTrip("StateHash", StateHashMessage({.turn = 9, .hash = "abcdef"})),
      roundTrip("GameOver", GameOverMessage({.winner = 0, .reason = "Game over"})),
      roundTrip(
          "MatchSplitFound",
          MatchSplitMessage({.action = "move", .expectedFingerprint = 9007199254740993u, .foundFingerprint = 0u})),
      roundTrip("MatchSplitRefused",
                MatchSplitMessage({.action = "attack", .expectedFingerprint = 1u, .refusal = "Not your turn"})),
      roundTrip("OpponentAway", OpponentLinkMessage({.away = true, .secondsLeft = 60})),
      roundTrip("OpponentBack", OpponentLinkMessage({})),
      roundTrip("Ping", PingMessage()),
      roundTrip("Pong", PongMessage()),
  };
}

class GameMessageRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// Checks the trip in both directions: the decoded record must equal the sample, and encoding it
// again must give the same text. The second check would catch a difference that the record's
// operator== does not look at.
TEST_P(GameMessageRoundTrip, DecodingTheEncodingGivesAnEqualRecordWithAbsentMembersStillAbsent) {
  const auto& param = GetParam();
  const std::string text = param.sample->encode();
  const MessagePtr decoded = GameMessage::decode(text);
  EXPECT_EQ(decoded->type(), param.sample->type());
  EXPECT_TRUE(param.equalsSample(*decoded)) << text;
  EXPECT_EQ(decoded->encode(), text);
  // Searches the whole text, values included, so no sample may contain the letters "null" in a
  // name or an id.
  EXPECT_EQ(text.find("null"), std::string::npos) << "an absent member was written as null";
  // Works only because the Json type keeps insertion order; a sorted object would put "action"
  // ahead of "type" in a game action.
  EXPECT_EQ(param.sample->toJson().begin().key(), "type");
}

INSTANTIATE_TEST_SUITE_P(AllTypes, GameMessageRoundTrip, testing::ValuesIn(roundTripCases()),
                         [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// A plain TEST may share the fixture's name, since the parameterised suite is registered under the
// prefix "AllTypes/". Full and bare samples of one record collapse to a single entry in the set,
// so the size counts types and not rows.
TEST(GameMessageRoundTrip, TheTableCoversAllTwentyTypes) {
  std::set<std::string> types;
  // The set stores its own strings, because the temporary table and its samples are destroyed when
  // the loop ends.
  for (const auto& c : roundTripCases()) types.emplace(c.sample->type());
  EXPECT_EQ(types.size(), 20u);
}

struct KindCase {
  std::string name;
  std::string text;
  std::string error;  // "" when the text decodes
  friend void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }
};

class GameMessageMemberKinds : public testing::TestWithParam<KindCase> {};

// One comparison serves both outcomes: a row with an empty error demands that the text decodes,
// any other row demands exactly that wording.
TEST_P(GameMessageMemberKinds, EachMemberIsReadByItsOwnKind) {
  EXPECT_EQ(decodeError(GetParam().text), GetParam().error);
}

// Integers come in two kinds. Strict ones, such as winner, refuse 1.0 and 2e0 because of how they
// are written; lenient ones, such as those of game_start, accept 2.0 or 5.9 but still refuse 1e300
// as out of range. 18446744073709551615 fits an unsigned 64-bit number but not the signed range
// that turn uses. Fingerprints travel as decimal text, where a sign or a value of 2^64 is refused.
// Paths lead to the exact spot, with list positions counted from zero: the 2 in ["a",2] is
// unit_ids[1].
INSTANTIATE_TEST_SUITE_P(
    Members, GameMessageMemberKinds,
    testing::Values(
        KindCase{"StrictIntegerWrittenAsReal", R"({"type":"game_over","winner":1.0,"reason":"r"})",
                 R"(Invalid game_over message at "winner": expected integer, found real)"},
        KindCase{"StrictIntegerWithExponent", R"({"type":"opponent_drew","hand_size":2e0})",
                 R"(Invalid opponent_drew message at "hand_size": expected integer, found real)"},
        KindCase{
            "StrictIntegerBeyondTheRange", R"({"type":"state_hash","turn":18446744073709551615,"hash":"h"})",
            R"(Invalid state_hash message at "turn": expected integer in the 64-bit range, found a number out of range)"},
        KindCase{
            "PortAsText",
            R"({"type":"lan_announce","host_name":"H","port":"41235","version":"0.1.0","player_count":1,"max_players":2,"room_id":"r"})",
            R"(Invalid lan_announce message at "port": expected integer, found text)"},
        KindCase{
            "LenientIntegerAsReal",
            R"({"type":"game_start","your_player":2.0,"p1_champion":"a","p2_champion":"b","p1_castle":"","p2_castle":"","p1_hand_size":5.9,"p2_hand_size":-1.5})",
            ""},
        KindCase{
            "LenientIntegerBeyondTheRange",
            R"({"type":"game_start","your_player":1,"p1_champion":"a","p2_champion":"b","p1_castle":"","p2_castle":"","p1_hand_size":5,"p2_hand_size":5,"seed":1e300})",
            R"(Invalid game_start message at "seed": expected integer in the 64-bit range, found a number out of range)"},
        KindCase{"RequiredMissing", R"({"type":"join_request","version":"0.1.0"})",
                 R"(Invalid join_request message at "player_name": expected text, found nothing (missing))"},
        KindCase{"RequiredNull", R"({"type":"join_accepted","player_number":null,"room_id":"r"})",
                 R"(Invalid join_accepted message at "player_number": expected integer, found null)"},
        KindCase{"ListElementOfAnotherKind", R"({"type":"battle_order","unit_ids":["a",2]})",
                 R"(Invalid battle_order message at "unit_ids[1]": expected text, found integer)"},
        KindCase{"ObjectOfAnotherKind",
                 R"({"type":"player_ready","champion_id":"","castle_id":"","deck_card_ids":[],"avatar":[]})",
                 R"(Invalid player_ready message at "avatar": expected map, found list)"},
        KindCase{"FlagOfAnotherKind", R"({"type":"game_action","action":"socket","face_up":"true"})",
                 R"(Invalid game_action message at "face_up": expected flag, found text)"},
        KindCase{"PositionMemberNotANumber",
                 R"({"type":"game_action","action":"summon","position":{"row":1,"col":"2"}})",
                 R"(Invalid game_action message at "position.col": expected integer, found text)"},
        KindCase{"PositionNotAnObject", R"({"type":"game_action","action":"move","unit_id":"u","to":[1,2]})",
                 R"(Invalid game_action message at "to": expected map, found list)"},
        KindCase{
            "DiscardedIndexNotANumber",
            R"({"type":"action_result","player":1,"action":"cast_spell","result":"success","discarded_card_indices":[1,true]})",
            R"(Invalid action_result message at "discarded_card_indices[1]": expected integer, found flag)"},
        KindCase{"FingerprintAsANumber", R"({"type":"game_action","action":"move","fingerprint":12})",
                 R"(Invalid game_action message at "fingerprint": expected text, found integer)"},
        KindCase{
            "FingerprintWithASign", R"({"type":"game_action","action":"move","fingerprint":"-12"})",
            R"(Invalid game_action message at "fingerprint": expected an unsigned 64-bit number in decimal, found "-12")"},
        KindCase{
            "FingerprintBeyondTheRange",
            R"({"type":"match_split","action":"move","found_fingerprint":"18446744073709551616"})",
            R"(Invalid match_split message at "found_fingerprint": expected an unsigned 64-bit number in decimal, found "18446744073709551616")"},
        KindCase{"OptionalNullReadsAsAbsent",
                 R"({"type":"join_request","player_name":"A","version":"1","token":null,"room_id":null,"other":[1]})",
                 ""}),
    [](const testing::TestParamInfo<KindCase>& info) { return info.param.name; });

// The table above shows merely that this text decodes; here the resulting values are checked.
TEST(GameMessageMemberKinds, LenientIntegersTruncateTowardZero) {
  const auto message = GameMessage::decode(
      R"({"type":"game_start","your_player":2.0,"p1_champion":"a","p2_champion":"b","p1_castle":"","p2_castle":"","p1_hand_size":5.9,"p2_hand_size":-1.5})");
  const auto* start = message->as<GameStartMessage>();
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->yourPlayer, 2);
  EXPECT_EQ(start->p1HandSize, 5);
  // -1.5 tells truncation from rounding down: cutting the fraction gives -1, while a floor would
  // give -2.
  EXPECT_EQ(start->p2HandSize, -1);
  // Optional members missing from the text stay unset instead of turning into 0 or an empty list.
  EXPECT_EQ(start->seed, std::nullopt);
  EXPECT_EQ(start->p1Deck, std::nullopt);
  EXPECT_EQ(start->p2Deck, std::nullopt);
}

// A record handed over in memory can hold numbers that JSON text cannot: they are refused, never
// wrapped into some integer.
TEST(GameMessageMemberKinds, NumbersWithoutAnIntegerValueAreRefusedNamingTheMember) {
  // NaN and the infinities have no integer value, and 9.3e18 lies just past the signed 64-bit
  // limit of about 9.22e18, on either side of zero. Converting such a double straight to an
  // integer is undefined behaviour in C++, so the range has to be checked before the cast.
  for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), 9.3e18, -9.3e18}) {
    // The object is built in memory and handed to fromJson, because JSON has no notation for NaN
    // or infinity.
    Json object = {{"type", "game_action"}, {"action", "use_item"}, {"slot_index", bad}};
    try {
      GameMessage::fromJson(object);
      ADD_FAILURE() << "decoded " << bad;
    } catch (const MessageFormatError& e) {
      EXPECT_EQ(e.member(), "slot_index");
    }
  }
  // The same refusal one level down: the error has to carry the full path "position.row", not just
  // "row" or "position". The col next to it is valid, so the row alone causes the failure.
  Json nanRow = {{"type", "game_action"}, {"action", "summon"}, {"position", {{"row", std::nan("")}, {"col", 1}}}};
  try {
    GameMessage::fromJson(nanRow);
    ADD_FAILURE() << "decoded a NaN row";
  } catch (const MessageFormatError& e) {
    EXPECT_EQ(e.member(), "position.row");
    EXPECT_EQ(
        std::string(e.what()),
        R"(Invalid game_action message at "position.row": expected integer, found a number without an integer value)");
  }
}

TEST(GameMessageRecords, PhaseChangeWritesABattleOrderOnlyWhenItHasOne) {
  // Announcing the battle phase does not add an order by itself; the member stays out of the text
  // until a list is set.
  EXPECT_EQ(PhaseChangeMessage::announce(GamePhase::battlePhase, Player::player1).encode(),
            R"({"type":"phase_change","phase":"battlePhase","current_player":1})");
  // An empty list is still a set member and is written as [], which a reader can tell from an
  // absent one.
  EXPECT_EQ(PhaseChangeMessage({.phase = "mainPhase", .currentPlayer = 2, .battleOrder = std::vector<std::string>{}})
                .encode(),
            R"({"type":"phase_change","phase":"mainPhase","current_player":2,"battle_order":[]})");
}

TEST(GameMessageRecords, GameOverNamesTheWinningSideOrZeroForADraw) {
  EXPECT_EQ(GameOverMessage::announce(Player::player2, "Champion fell").encode(),
            R"({"type":"game_over","winner":2,"reason":"Champion fell"})");
  // No winning side is stored as 0, and winnerSide turns 0 back into an empty optional.
  EXPECT_EQ(GameOverMessage::announce(std::nullopt, "Game over").winner, 0);
  EXPECT_EQ(GameOverMessage({.winner = 1, .reason = ""}).winnerSide(), Player::player1);
  EXPECT_EQ(GameOverMessage({.winner = 0, .reason = ""}).winnerSide(), std::nullopt);
  // A number that matches neither side gives an empty optional too, so winnerSide alone cannot
  // tell a draw from an unexpected number; the winner member can.
  EXPECT_EQ(GameOverMessage({.winner = 3, .reason = ""}).winnerSide(), std::nullopt);
}

// The avatar is carried through without being interpreted. Its key "z" stands before "a", so a
// reader that sorted keys would change the dumped text and fail here.
TEST(GameMessageRecords, ObjectsAreKeptAsTheyCame) {
  const auto message = GameMessage::decode(
      R"({"type":"player_ready","champion_id":"c","castle_id":"k","deck_card_ids":["a"],"avatar":{"z":1,"a":{"n":2.5}}})");
  const auto* ready = message->as<PlayerReady>();
  ASSERT_NE(ready, nullptr);
  ASSERT_TRUE(ready->avatar.has_value());
  EXPECT_EQ(ready->avatar->dump(), R"({"z":1,"a":{"n":2.5}})");
  EXPECT_EQ(ready->relicId, std::nullopt);
}

// Calling a record's own fromJson means the caller has already chosen the record, so the type
// "something" is accepted here, whereas GameMessage::decode would refuse an unknown type. The
// members are still read by name from the parsed object.
TEST(GameMessageRecords, ARecordsOwnReaderDoesNotLookAtTheType) {
  const Json datagram = Json::parse(
      R"({"type":"something","host_name":"H","port":41235,"version":"0.1.0","player_count":1,"max_players":2,"room_id":"ab12cd"})");
  const LanAnnounce announce = LanAnnounce::fromJson(datagram);
  EXPECT_EQ(announce.port, 41235);
  EXPECT_EQ(announce.roomId, "ab12cd");
}

}  // namespace
}  // namespace zv
