/*
 * Follows a story action from the text of a beat to the running match. StoryAction::fromBeat turns
 * the action name and its JSON parameters into typed fields, StoryActionExecutor asks the match
 * for the matching operation through StoryGameHooks, and StoryController does this during playback
 * before it tells the host. RecordingHooks stands in for the match and writes each request as a
 * line of text, so the tests compare journals. Coroutines run on a VirtualScheduler until they
 * finish, which keeps the tests synchronous.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "game/story/story_controller.h"
#include "game/story/story_event.h"

namespace zv {
namespace {

// A missing position is written as "null", so the journal can tell it from a position that was
// passed on.
std::string where(const std::optional<Position>& position) { return position ? position->toString() : "null"; }
std::string side(Player player) { return std::string(kPlayerTable.name(player)); }

// Writes every operation it is asked for into one journal; the answering ones give `answer`.
class RecordingHooks final : public StoryGameHooks {
 public:
  // Requests in the order they arrived. The controller fixture also writes host calls here, which
  // makes the order between match and host visible.
  std::vector<std::string> calls;
  // Set to false, it makes the match refuse each operation that returns a result; the void
  // operations have no answer to change.
  bool answer = true;

  void pauseGame() override { calls.push_back("pauseGame"); }
  void resumeGame() override { calls.push_back("resumeGame"); }
  // The arguments are taken by value, so the coroutine frame owns them and the body can still read
  // them if it runs after the caller's temporaries are gone.
  Task<bool> addCardToHand(Player player, std::string cardId) override {
    co_return record(fmt::format("addCardToHand:{}:{}", side(player), cardId));
  }
  Task<bool> removeCardFromHand(Player player, int handIndex) override {
    co_return record(fmt::format("removeCardFromHand:{}:{}", side(player), handIndex));
  }
  Task<bool> drawCard(Player player) override { co_return record("drawCard:" + side(player)); }
  Task<bool> spawnUnit(std::string cardId, Position position, Player player) override {
    co_return record(fmt::format("spawnUnit:{}:{}:{}", cardId, position.toString(), side(player)));
  }
  Task<bool> removeUnit(Position position) override { co_return record("removeUnit:" + position.toString()); }
  Task<bool> setUnitHp(Position position, int hp) override {
    co_return record(fmt::format("setUnitHp:{}:{}", position.toString(), hp));
  }
  Task<bool> modifyUnitStat(Position position, std::string stat, int delta) override {
    co_return record(fmt::format("modifyUnitStat:{}:{}:{}", position.toString(), stat, delta));
  }
  Task<bool> moveUnit(Position from, Position to) override {
    co_return record(fmt::format("moveUnit:{}:{}", from.toString(), to.toString()));
  }
  void setFlow(Player player, int amount) override {
    calls.push_back(fmt::format("setFlow:{}:{}", side(player), amount));
  }
  void addFlow(Player player, int amount) override {
    calls.push_back(fmt::format("addFlow:{}:{}", side(player), amount));
  }
  void forcePhase(GamePhase phase) override {
    calls.push_back("forcePhase:" + std::string(kGamePhaseTable.name(phase)));
  }
  void endTurn() override { calls.push_back("endTurn"); }
  void beginChampionPlacement() override { calls.push_back("beginChampionPlacement"); }
  void highlightTile(Position position) override { calls.push_back("highlightTile:" + position.toString()); }
  void highlightCard(Player player, int handIndex) override {
    calls.push_back(fmt::format("highlightCard:{}:{}", side(player), handIndex));
  }
  void highlightUnit(Position position) override { calls.push_back("highlightUnit:" + position.toString()); }
  void highlightPlayableCards(Player player, std::optional<std::string> color) override {
    calls.push_back(fmt::format("highlightPlayableCards:{}:{}", side(player), color.value_or("null")));
  }
  void clearHighlights() override { calls.push_back("clearHighlights"); }
  void winBattle() override { calls.push_back("winBattle"); }
  void loseBattle() override { calls.push_back("loseBattle"); }
  void setAiBehavior(std::string behavior) override { calls.push_back("setAiBehavior:" + behavior); }
  void playEffect(std::string effectType, std::optional<Position> position) override {
    calls.push_back(fmt::format("playEffect:{}:{}", effectType, where(position)));
  }
  void playSound(std::string soundId) override { calls.push_back("playSound:" + soundId); }
  // One decimal is always written, so an intensity given as the integer 2 reads "2.0" in the
  // journal.
  void screenShake(double intensity) override { calls.push_back(fmt::format("screenShake:{:.1f}", intensity)); }

 private:
  // The call is noted before the answer is given, so a refused operation still shows up as
  // requested.
  bool record(std::string call) {
    calls.push_back(std::move(call));
    return answer;
  }
};

// The parameters default to an empty object. A beat with no parameters at all is a different input
// and is built by hand where it matters.
StoryBeat storyActionActionBeat(std::string action, Json params = Json::object()) {
  StoryBeat beat{.type = BeatType::action};
  beat.action = std::move(action);
  beat.actionParams = std::move(params);
  return beat;
}

TEST(StoryActionParse, ActionNamesIgnoreCaseAndUnderscores) {
  // Underscores are dropped and case is ignored, so "_spawn__unit_" and "SPAWN_UNIT" both reduce
  // to the same letters.
  for (const char* name : {"spawn_unit", "spawnUnit", "SpawnUnit", "SPAWN_UNIT", "_spawn__unit_"})
    EXPECT_EQ(StoryAction::_parseActionType(name), StoryActionType::spawnUnit) << name;
  for (const char* name : {"add_card_to_hand", "addCardToHand", "ADDCARDTOHAND"})
    EXPECT_EQ(StoryAction::_parseActionType(name), StoryActionType::addCardToHand) << name;

  log::ScopedCapture capture;
  // A hyphen is not dropped, so this name matches nothing. It falls back to showMessage with a log
  // line and does not throw, which lets a story with a misspelt action go on.
  EXPECT_EQ(StoryAction::_parseActionType("spawn-unit"), StoryActionType::showMessage);
  EXPECT_TRUE(capture.contains("[StoryAction] Unknown action type: spawn-unit"));
}

TEST(StoryActionParse, PlayersAndPositionsFollowTheirFewForms) {
  struct PlayerCase {
    const char* text;
    std::optional<Player> player;
  };
  // An unknown word such as "enemy" gives no player here. The default is filled in later by the
  // executor, which takes player1.
  for (const PlayerCase& c :
       {PlayerCase{"player", Player::player1}, PlayerCase{"Player1", Player::player1},
        PlayerCase{"p1", Player::player1}, PlayerCase{"P2", Player::player2}, PlayerCase{"p2", Player::player2},
        PlayerCase{"ai", Player::player2}, PlayerCase{"OPPONENT", Player::player2}, PlayerCase{"enemy", std::nullopt}})
    EXPECT_EQ(StoryAction::_parsePlayer(std::string(c.text)), c.player) << c.text;
  EXPECT_EQ(StoryAction::_parsePlayer(std::nullopt), std::nullopt);

  EXPECT_EQ(StoryAction::_parsePosition(Json::parse(R"({"row": 3, "col": 4})")), (Position{3, 4}));
  // The first two numbers are row and column and a third is ignored. One number alone is no
  // position.
  EXPECT_EQ(StoryAction::_parsePosition(Json::parse("[5, 6, 7]")), (Position{5, 6}));
  EXPECT_EQ(StoryAction::_parsePosition(Json::parse("[3]")), std::nullopt);
  EXPECT_EQ(StoryAction::_parsePosition(Json::parse(R"({"row": 3})")), std::nullopt);
  EXPECT_EQ(StoryAction::_parsePosition(Json("3,4")), std::nullopt);
  EXPECT_EQ(StoryAction::_parsePosition(Json(nullptr)), std::nullopt);
  // A value of the wrong shape means no position, but a pair of the right shape with a coordinate
  // that is not an integer is an error: "3" is not converted and 1.5 is not rounded.
  EXPECT_THROW(StoryAction::_parsePosition(Json::parse(R"({"row": "3", "col": 4})")), StoryActionError);
  EXPECT_THROW(StoryAction::_parsePosition(Json::parse("[1.5, 2]")), StoryActionError);
}

TEST(StoryActionParse, FieldsReadTheirAliasOnlyWhenTheKeyIsAbsent) {
  // Both spellings are given, so the main key has to win: value 4 over amount 9, and cardId over
  // card_id.
  const StoryAction both = StoryAction::fromBeat(storyActionActionBeat(
      "setUnitHp", Json{{"value", 4}, {"amount", 9}, {"cardId", "knight"}, {"card_id", "squire"}}));
  EXPECT_EQ(both.value, 4);
  EXPECT_EQ(both.cardId, "knight");

  const StoryAction aliases = StoryAction::fromBeat(storyActionActionBeat(
      "playEffect", Json{{"amount", 9}, {"card_id", "squire"}, {"unit_id", "u1"}, {"effect_type", "heal"}}));
  EXPECT_EQ(aliases.value, 9);
  EXPECT_EQ(aliases.cardId, "squire");
  EXPECT_EQ(aliases.unitId, "u1");
  EXPECT_EQ(aliases.effectType, "heal");

  // This beat has no actionParams at all. It must still yield an empty object, so that code
  // reading the parameters need not check for their absence.
  StoryBeat bare{.type = BeatType::action};
  bare.action = "drawCard";
  const StoryAction empty = StoryAction::fromBeat(bare);
  EXPECT_TRUE(empty.params.is_object() && empty.params.empty());
  // Missing fields are written as "null". That player is among them shows that parsing fills in no
  // default side.
  EXPECT_EQ(empty.toString(),
            "StoryAction(type: StoryActionType.drawCard, player: null, cardId: null, unitId: null, position: null, "
            "value: null)");

  const StoryAction spawn = StoryAction::fromBeat(storyActionActionBeat(
      "spawn_unit", Json{{"player", "P2"}, {"cardId", "knight"}, {"position", Json::array({3, 4})}}));
  EXPECT_EQ(spawn.toString(),
            "StoryAction(type: StoryActionType.spawnUnit, player: Player.player2, cardId: knight, unitId: null, "
            "position: Position(3, 4), value: null)");
}

TEST(StoryActionParse, AParameterOfTheWrongKindIsAnErrorAndABeatWithoutActionIsRefused) {
  // Each row breaks the kind of one field. The amount 1.5 is refused and not cut to 1, and the
  // player 2 is not taken for player2, which has to be text.
  for (const Json& params : {Json{{"cardId", 7}}, Json{{"value", "3"}}, Json{{"amount", 1.5}}, Json{{"player", 2}},
                             Json{{"stat", true}}, Json{{"effectType", Json::array()}}})
    EXPECT_THROW(StoryAction::fromBeat(storyActionActionBeat("spawnUnit", params)), StoryActionError) << params.dump();

  StoryBeat noAction{.type = BeatType::action};
  // The message is checked too, which EXPECT_THROW cannot do. Reaching ADD_FAILURE means that
  // nothing was thrown.
  try {
    StoryAction::fromBeat(noAction);
    ADD_FAILURE() << "a beat without action was accepted";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "Beat has no action");
  }
}

class StoryActionExecutorTest : public ::testing::Test {
 protected:
  // Builds the beat, starts the executor's task and drives the scheduler until the task ends; an
  // exception thrown by the action reaches the caller.
  bool run(const std::string& action, Json params = Json::object()) {
    return runToCompletion(scheduler, executor.executeFromBeat(storyActionActionBeat(action, std::move(params))));
  }
  std::vector<std::string> calls() const { return hooks->calls; }

  VirtualScheduler scheduler;
  // Must stay declared before the executor, because members are initialised in order of
  // declaration and the executor is built from this pointer.
  std::shared_ptr<RecordingHooks> hooks = std::make_shared<RecordingHooks>();
  StoryActionExecutor executor{hooks};
};

// One row per action of the table: the beat, the match operation it asks for (none for "") and
// the result.
struct ExecutorCase {
  const char* action;
  const char* params;
  // An empty string means that the match must not be asked for anything; the result is checked
  // separately, since an action can do nothing and still succeed.
  const char* call;
  bool result;
};

// Several rows fix defaults: no player, or an unknown one, means player1; no hand index means 0;
// no stat change means 0; no behaviour means "normal". A required card, position, target or hit
// point value that is missing gives false without a request. An unknown phase name asks for
// mainPhase, while no phase at all asks for nothing and still succeeds. The misspelt "spawn-unit"
// ends as showMessage, so it returns true and spawns nothing. preventUnitDeath is carried out by
// setting the unit to 1 hit point.
const ExecutorCase kExecutorCases[] = {
    {"pauseGame", "{}", "pauseGame", true},
    {"resume_game", "{}", "resumeGame", true},
    {"addCardToHand", R"({"player": "ai", "cardId": "knight"})", "addCardToHand:player2:knight", true},
    {"addCardToHand", "{}", "", false},
    {"removeCardFromHand", R"({"value": 2})", "removeCardFromHand:player1:2", true},
    {"removeCardFromHand", "{}", "removeCardFromHand:player1:0", true},
    {"drawCard", R"({"player": "enemy"})", "drawCard:player1", true},
    {"spawnUnit", R"({"cardId": "knight", "position": {"row": 14, "col": 2}, "player": "p2"})",
     "spawnUnit:knight:Position(14, 2):player2", true},
    {"spawnUnit", R"({"cardId": "knight"})", "", false},
    {"removeUnit", R"({"position": [3, 4]})", "removeUnit:Position(3, 4)", true},
    {"removeUnit", R"({"position": [3]})", "", false},
    {"setUnitHp", R"({"position": [1, 1], "amount": 5})", "setUnitHp:Position(1, 1):5", true},
    {"setUnitHp", R"({"position": [1, 1]})", "", false},
    {"modifyUnitStat", R"({"position": [1, 1], "stat": "HP"})", "modifyUnitStat:Position(1, 1):HP:0", true},
    {"modifyUnitStat", R"({"position": [1, 1]})", "", false},
    {"moveUnit", R"({"position": [1, 1], "to": {"row": 2, "col": 1}})", "moveUnit:Position(1, 1):Position(2, 1)", true},
    {"moveUnit", R"({"position": [1, 1]})", "", false},
    {"setFlow", R"({"player": "p2", "value": 99})", "setFlow:player2:99", true},
    {"addFlow", R"({"amount": -2})", "addFlow:player1:-2", true},
    {"forcePhase", R"({"phase": "battlePhase"})", "forcePhase:battlePhase", true},
    {"forcePhase", R"({"phase": "battle"})", "forcePhase:mainPhase", true},
    {"forcePhase", "{}", "", true},
    {"endTurn", "{}", "endTurn", true},
    {"begin_champion_placement", "{}", "beginChampionPlacement", true},
    {"highlightTile", R"({"position": [7, 7], "color": "gold"})", "highlightTile:Position(7, 7)", true},
    {"highlightTile", "{}", "", false},
    {"highlightCard", R"({"value": 1})", "highlightCard:player1:1", true},
    {"highlightUnit", R"({"position": [2, 3]})", "highlightUnit:Position(2, 3)", true},
    {"highlightPlayableCards", R"({"color": "blue"})", "highlightPlayableCards:player1:blue", true},
    {"highlightPlayableCards", "{}", "highlightPlayableCards:player1:null", true},
    {"clearHighlights", "{}", "clearHighlights", true},
    {"winBattle", "{}", "winBattle", true},
    {"loseBattle", "{}", "loseBattle", true},
    {"setAiBehavior", "{}", "setAiBehavior:normal", true},
    {"setAiBehavior", R"({"behavior": "aggressive"})", "setAiBehavior:aggressive", true},
    {"playEffect", R"({"effectType": "Heal"})", "playEffect:Heal:null", true},
    {"playEffect", R"({"position": [4, 4]})", "playEffect:default:Position(4, 4)", true},
    {"playSound", R"({"sound_id": "gong"})", "playSound:gong", true},
    {"playSound", R"({"soundId": "bell", "sound_id": "gong"})", "playSound:bell", true},
    {"playSound", "{}", "playSound:default", true},
    {"screenShake", R"({"intensity": 2})", "screenShake:2.0", true},
    {"screenShake", "{}", "screenShake:1.0", true},
    {"showMessage", "{}", "", true},
    {"focus_camera", "{}", "", true},
    {"spawn-unit", R"({"cardId": "knight", "position": [1, 1]})", "", true},
    {"setUnitInvincible", R"({"position": [5, 5]})", "playEffect:invincible:Position(5, 5)", true},
    {"setUnitInvincible", "{}", "", false},
    {"preventUnitDeath", R"({"position": [5, 5]})", "setUnitHp:Position(5, 5):1", true},
};

TEST_F(StoryActionExecutorTest, EachActionAsksForItsMatchOperation) {
  for (const ExecutorCase& c : kExecutorCases) {
    // All rows share the one journal of the fixture, so it has to be emptied before each.
    hooks->calls.clear();
    EXPECT_EQ(run(c.action, Json::parse(c.params)), c.result) << c.action << " " << c.params;
    if (*c.call)
      EXPECT_EQ(calls(), std::vector<std::string>{c.call}) << c.action << " " << c.params;
    else
      EXPECT_TRUE(calls().empty()) << c.action << " " << c.params;
  }
}

TEST_F(StoryActionExecutorTest, TheMatchRefusingAChangeIsTheActionsResult) {
  // A refusal has to come back as the result of the action, also through preventUnitDeath, which
  // hands on the answer to its setUnitHp request. setFlow returns nothing that could be refused,
  // so it stays true.
  hooks->answer = false;
  EXPECT_FALSE(run("removeUnit", Json{{"position", Json::array({1, 1})}}));
  EXPECT_FALSE(run("preventUnitDeath", Json{{"position", Json::array({1, 1})}}));
  EXPECT_TRUE(run("setFlow", Json{{"value", 1}}));
}

TEST_F(StoryActionExecutorTest, ABeatWithoutActionOrAParameterOfTheWrongKindDoesNothing) {
  StoryBeat noAction{.type = BeatType::action};
  // StoryAction::fromBeat throws for this beat, but the executor turns that into false. The wrong
  // kinds below do come out as StoryActionError.
  EXPECT_FALSE(runToCompletion(scheduler, executor.executeFromBeat(noAction)));
  EXPECT_THROW(run("screenShake", Json{{"intensity", "hard"}}), StoryActionError);
  // A fractional duration is an error, although intensity may be any number.
  EXPECT_THROW(run("screenShake", Json{{"duration", 0.5}}), StoryActionError);
  EXPECT_THROW(run("highlightTile", Json{{"position", Json::array({1, 1})}, {"color", 3}}), StoryActionError);
  EXPECT_THROW(run("forcePhase", Json{{"phase", 4}}), StoryActionError);
  // Parameters are checked before the match is asked. The highlightTile beat has a good position,
  // yet its bad colour stops it before any request is made.
  EXPECT_TRUE(calls().empty());
}

TEST_F(StoryActionExecutorTest, AnActionAfterTheMatchWasDroppedActsOnNothing) {
  // This drops the last owner. The executor must not keep the match alive by itself, or winBattle
  // would still be carried out and return true.
  hooks.reset();
  log::ScopedCapture capture;
  EXPECT_FALSE(run("winBattle"));
  // The action is logged even though there is no match left to act on.
  EXPECT_TRUE(capture.contains("[StoryActionExecutor] Executing: StoryActionType.winBattle"));
}

// The story controller runs the action on the match before the host hears of it, and logs an
// action that fails without stopping the story.
class StoryControllerActionTest : public ::testing::Test {
 protected:
  StoryControllerActionTest() {
    // The catalog is one instance shared by the process. It is reset and loaded with an empty list
    // so that variables from other tests cannot leak in, and this has to happen before the
    // controller receives it.
    StoryVariablesCatalog::resetInstance();
    StoryVariablesCatalog::instance().loadFromMap(Json{{"variables", Json::array()}});
    controller = std::make_unique<StoryController>(scheduler, StoryVariablesCatalog::instance());
    // The host writes into the same journal as the match, with the prefix "host:" to tell them
    // apart. Its future is already complete when returned, so playback does not wait for it.
    controller->onAction = [this](const std::string& action, const std::optional<Json>&) {
      hooks->calls.push_back("host:" + action);
      Completer<void> done;
      done.complete();
      return done.future();
    };
  }
  ~StoryControllerActionTest() override {
    // The controller was built with the catalog instance, so it has to go before that instance is
    // reset.
    controller.reset();
    StoryVariablesCatalog::resetInstance();
  }
  std::vector<std::string> calls() const { return hooks->calls; }
  // Wraps the beats in an episode with a single scene and drives playback to its end, so the
  // journal is complete when this returns.
  void play(std::vector<StoryBeat> beats) {
    StoryScene scene{.id = "s1", .type = SceneType::dialogue, .beats = std::move(beats)};
    controller->loadEpisode(StoryEpisode{.id = "ep01", .title = "First Light", .scenes = {std::move(scene)}});
    runToCompletion(scheduler, controller->startPlayback());
  }

  VirtualScheduler scheduler;
  std::shared_ptr<RecordingHooks> hooks = std::make_shared<RecordingHooks>();
  std::unique_ptr<StoryController> controller;
};

TEST_F(StoryControllerActionTest, AnAttachedMatchActsBeforeTheHostAndAFailingActionIsLogged) {
  controller->setGameHooks(hooks);
  log::ScopedCapture capture;
  play({storyActionActionBeat("setFlow", Json{{"value", 2}}),
        storyActionActionBeat("screenShake", Json{{"intensity", "hard"}}), storyActionActionBeat("winBattle")});
  // The failing screenShake leaves no entry from the match, but the host still hears of it and
  // winBattle follows. Each successful action comes before its host entry.
  EXPECT_EQ(calls(), (std::vector<std::string>{"setFlow:player1:2", "host:setFlow", "host:screenShake", "winBattle",
                                               "host:winBattle"}));
  // The log line names the parameter at fault, so an episode's author can find it.
  EXPECT_TRUE(capture.contains("[StoryController] Action execution error: Action parameter \"intensity\""));
  EXPECT_FALSE(controller->isPlaying());
}

TEST_F(StoryControllerActionTest, WithoutAMatchOnlyTheHostSeesTheAction) {
  play({storyActionActionBeat("winBattle")});
  // The executor exists only once hooks are attached. The fixture's hooks object is never handed
  // over here, so the one entry in its journal comes from the host callback.
  EXPECT_FALSE(controller->actionExecutor().has_value());
  EXPECT_EQ(calls(), std::vector<std::string>{"host:winBattle"});
}

}  // namespace
}  // namespace zv
