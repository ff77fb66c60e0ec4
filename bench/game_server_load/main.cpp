// Rooms of two scripted bots against the online game server, all in this process on loopback: the
// seats come from the account store (users, decks, lobbies and their one-time tokens in a throwaway
// SQLite file), the server runs on its own threads and the bots on theirs. Each bot joins, sends its
// deck, keeps its hand, places its champion and castle, then ends its main phases and lets its units
// wait, turn after turn, until the turn limit, the match's end or the time is up. It prints the
// accepted actions per second and the latency from an action falling due to its result, and checks that
// every result reached both bots of its room in the same order and matched what each bot sent.
// Exit code 0 when nothing was lost, reordered or refused and no bot failed, 1 otherwise, 2 for bad
// arguments.
//
//   zv_game_server_load --rooms 200 --seconds 10 [--turns 1000] [--think-ms 0 | --rate 0] [--server-threads 2]
//                       [--storage-threads 1] [--bot-threads 4] [--server-cpus 0,1] [--storage-cpus 2]
//                       [--bot-cpus 3-7] [--drain-seconds 10] [--verbose]
//
// Without a think time or a rate every bot acts the moment it may, so the run measures the most the
// server serves, and the latency is mostly the wait in its queue (a room has one action on its way at
// most). With a think time each bot waits that long after the result before its action. With a rate
// (actions a second over all rooms) each room's actions fall due at an even pace, whenever the result
// before came, and each latency counts from the moment its action fell due: what a player who acts
// on time sees, also of a server that falls behind. The run then measures a load the server should
// carry; a rate above what it serves shows as latencies that grow with the run.
// --server-cpus keeps the server's network and storage threads to those processors (the storage
// threads to --storage-cpus when given), --bot-cpus the bots' threads to theirs. For each part the run prints how much
// of the time its threads ran and how much they waited for a processor while ready to run: on a busy machine the second
// is the share the other processes took, and a part whose threads run all the time is the one that holds the rest back
// (the bots too: a load the bots cannot make is no load on the server). Boost 1.74's awaitable header uses
// std::exchange without including <utility>.
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>

#include <fmt/format.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/game_server_load/load_bot.h"
#include "bench/game_server_load/load_threads.h"
#include "core/log/log.h"
#include "game/deck/deck_draft.h"
#include "server/api/seat_keys.h"
#include "server/game/game_server.h"
#include "server/security/secrets.h"
#include "server/store/deck_store.h"
#include "server/store/room_store.h"
#include "server/store/schema.h"
#include "server/store/sqlite_database.h"
#include "server/store/user_store.h"
#include "support/database_sandbox.h"
#include "support/shipped_cards.h"
#include "support/temp_folder.h"

namespace {

namespace asio = boost::asio;
using zv::bench::LoadBot;
using zv::bench::LoadClock;
using zv::bench::LoadRoomPlan;

constexpr std::string_view kLoadUsage =
    "usage: zv_game_server_load [--rooms N] [--seconds S] [--turns T] [--think-ms M | --rate A] [--server-threads N]\n"
    "                           [--storage-threads N] [--bot-threads N] [--server-cpus LIST] [--storage-cpus LIST]\n"
    "                           [--bot-cpus LIST] [--drain-seconds S] [--verbose]\n";

// How often the run looks at the bots' counters.
constexpr auto kLoadPoll = std::chrono::milliseconds(10);
// Once every count is in, frames that follow a last result (a hash, the end) get this long.
constexpr auto kLoadQuiet = std::chrono::milliseconds(250);
constexpr std::size_t kLoadShownErrors = 10;

struct LoadOptions {
  int rooms = 20;
  double seconds = 10;
  // Enough that no room's match ends inside a run of a minute at any rate the server carries: a room
  // whose bots reach the limit stops sending, and the rate falls with it.
  int turns = 1000;
  int thinkMs = 0;
  // Actions a second offered over all rooms; 0: as fast as the server answers.
  double rate = 0;
  int serverThreads = 2;
  int storageThreads = 1;
  // Enough bots' threads to make ten thousand actions a second: each action costs both bots of its
  // room their own copy of the rules' work.
  int botThreads = 4;
  std::vector<int> serverCpus;
  // Empty: the server's.
  std::vector<int> storageCpus;
  std::vector<int> botCpus;
  double drainSeconds = 10;
  bool verbose = false;
};

// Keeps the warnings and errors of the server's log, which is otherwise off the console.
class LoadLogProblems final : public zv::log::Sink {
 public:
  void write(zv::log::Level level, std::string_view line) override {
    if (!accepts(level)) return;
    std::lock_guard lock(_mutex);
    ++(level == zv::log::Level::Error ? errors : warnings);
    if (lines.size() < kLoadShownErrors) lines.emplace_back(line);
  }
  bool accepts(zv::log::Level level) const override { return level >= zv::log::Level::Warning; }

  std::int64_t errorCount() const {
    std::lock_guard lock(_mutex);
    return errors;
  }

  mutable std::mutex _mutex;
  std::int64_t errors = 0;
  std::int64_t warnings = 0;
  std::vector<std::string> lines;
};

// The store's ledger, counting the journal's commits and the rooms' writes they held.
class LoadCountingLedger final : public zv::server::SeatLedger {
 public:
  explicit LoadCountingLedger(zv::server::SeatLedger& store) : _store(store) {}

  std::optional<zv::server::SeatClaim> redeem(const std::string& roomId, const std::string& seatKey,
                                              const std::string& gameToken) override {
    return _store.redeem(roomId, seatKey, gameToken);
  }
  bool holdsSeat(const std::string& roomId, const std::string& seatKey, int seat) override {
    return _store.holdsSeat(roomId, seatKey, seat);
  }
  void recordResult(const std::string& roomId, int winnerSeat, const std::string& reason) override {
    _store.recordResult(roomId, winnerSeat, reason);
  }
  void abandon(const std::string& roomId, const std::string& reason) override { _store.abandon(roomId, reason); }
  void recordJournal(const std::string& roomId, const zv::server::JournalWrite& write) override {
    ++commits;
    ++writes;
    _store.recordJournal(roomId, write);
  }
  void recordJournals(const std::vector<zv::server::RoomJournalWrite>& batch) override {
    ++commits;
    writes += static_cast<std::int64_t>(batch.size());
    _store.recordJournals(batch);
  }

  std::atomic<std::int64_t> commits{0};
  std::atomic<std::int64_t> writes{0};

 private:
  zv::server::SeatLedger& _store;
};

std::int64_t loadWallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The processor time the calling thread has used so far.
double loadThreadCpuSeconds() {
  timespec used{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}

double loadSeconds(LoadClock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// Sixty cheap plain units, two copies each, starting at `offset` among them, with the catalogue's
// first champion and castle: the two seats of a room bring different decks.
zv::bench::LoadDeck loadDeck(const std::vector<zv::CardRef>& catalogue, std::size_t offset) {
  zv::bench::LoadDeck deck;
  std::vector<std::string> ids;
  for (const zv::CardRef& card : catalogue) {
    if (card->isToken() || !card->stats) continue;
    if (card->stats->isHeroUnit) {
      if (deck.champion.empty()) deck.champion = card->id;
    } else if (card->stats->isCastle) {
      if (deck.castle.empty()) deck.castle = card->id;
    } else if (card->isUnit() && card->cost <= 3 && zv::DeckDraft::copyLimit(*card) >= 2) {
      ids.push_back(card->id);
      ids.push_back(card->id);
    }
  }
  if (ids.empty() || deck.champion.empty() || deck.castle.empty())
    throw std::runtime_error("the catalogue has no plain unit, champion or castle for a deck");
  for (std::size_t i = offset; deck.cards.size() < 60; ++i) deck.cards.push_back(ids[i % ids.size()]);
  return deck;
}

// Two accounts a room, each with a deck; the first opens a lobby and the second joins it, and each
// is handed its seat's token and key, as the account service does.
std::vector<LoadRoomPlan> loadPlanRooms(zv::server::SqlDatabase& database, int rooms,
                                        const std::array<zv::bench::LoadDeck, 2>& decks) {
  zv::server::UserStore users(database);
  zv::server::DeckStore deckStore(database);
  zv::server::RoomStore roomStore(database);
  std::vector<LoadRoomPlan> plans;
  plans.reserve(static_cast<std::size_t>(rooms));
  for (int room = 0; room < rooms; ++room) {
    const std::int64_t now = loadWallClockMs();
    LoadRoomPlan plan;
    std::array<zv::server::UserRecord, 2> players;
    std::array<std::string, 2> deckIds;
    std::array<zv::server::IssuedSeatKeys, 2> keys;
    for (std::size_t seat = 0; seat < 2; ++seat) {
      const std::string name = "load" + std::to_string(room) + (seat == 0 ? "a" : "b");
      const auto user = users.createUser(name, name + "@example.org", "argon2id-hash", now);
      if (!user) throw std::runtime_error("could not create the account " + name);
      players[seat] = *user;
      zv::server::DeckRecord deck{.userId = user->id,
                                  .name = "Load deck",
                                  .cardIds = decks[seat].cards,
                                  .kingCardId = decks[seat].champion,
                                  .castleCardId = decks[seat].castle};
      deckIds[seat] = deckStore.createDeck(std::move(deck), now).id;
      keys[seat] = zv::server::issueSeatKeys(now);
      plan.seats[seat] = zv::bench::LoadSeatPlan{.seatKey = keys[seat].seatKey,
                                                 .gameToken = keys[seat].gameToken,
                                                 .username = user->username,
                                                 .deck = decks[seat]};
    }
    const auto lobby = roomStore.createLobby(players[0].id, deckIds[0], "Load room", keys[0].digests, now);
    if (!lobby.value) throw std::runtime_error("could not open a lobby");
    if (!roomStore.joinLobby(lobby.value->id, players[1].id, deckIds[1], keys[1].digests, now).value)
      throw std::runtime_error("could not join a lobby");
    plan.roomId = lobby.value->roomId;
    plans.push_back(std::move(plan));
  }
  return plans;
}

// Waits until `done` holds or the time is up; answers whether it held.
bool loadWaitUntil(LoadClock::time_point until, const std::function<bool()>& done) {
  while (!done()) {
    if (LoadClock::now() >= until) return done();
    std::this_thread::sleep_for(kLoadPoll);
  }
  return true;
}

// Room and seat of a bot, for the report.
std::string loadBotName(std::size_t index) {
  return "room " + std::to_string(index / 2) + " seat " + std::to_string(index % 2 + 1);
}

double loadPercentile(const std::vector<double>& sorted, double fraction) {
  if (sorted.empty()) return 0;
  const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

// Room for two sockets a bot (its own and the server's) beyond the usual limit of open files.
void loadRaiseFileLimit(int rooms) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const auto wanted = static_cast<rlim_t>(rooms) * 4 + 256;
  if (limit.rlim_cur >= wanted) return;
  limit.rlim_cur = std::min(wanted, limit.rlim_max);
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

int loadRun(const LoadOptions& options) {
  auto problems = std::make_shared<LoadLogProblems>();
  zv::log::Logger& logger = zv::log::Logger::instance();
  if (!options.verbose) logger.setConsoleEnabled(false);
  logger.addSink(problems);
  loadRaiseFileLimit(options.rooms);
  zv::server::initialiseCrypto();

  const LoadClock::time_point preparing = LoadClock::now();
  std::vector<zv::CardRef> catalogue;
  {
    zv::test::DatabaseSandbox sandbox;
    catalogue = zv::test::loadShippedCatalogue(sandbox);
  }
  std::printf("loaded %zu cards in %.2f s\n", catalogue.size(), loadSeconds(LoadClock::now() - preparing));
  const std::array<zv::bench::LoadDeck, 2> decks{loadDeck(catalogue, 0), loadDeck(catalogue, 7)};
  zv::test::TempFolder folder;
  zv::server::SqliteDatabase database(folder.path() / "accounts.sqlite3");
  zv::server::migrateSchema(database);
  const std::vector<LoadRoomPlan> rooms = loadPlanRooms(database, options.rooms, decks);
  zv::server::RoomStore roomStore(database);
  zv::server::RoomStoreLedger store(roomStore, loadWallClockMs);
  LoadCountingLedger ledger(store);
  std::printf("prepared %d rooms in the account store in %.2f s\n", options.rooms,
              loadSeconds(LoadClock::now() - preparing));

  // The loops come first: the server and the bots, whose sockets live on them, go before them.
  asio::io_context serverLoop;
  asio::io_context botLoop;
  zv::bench::LoadThreads parts;
  // Each storage thread takes one of the first tasks and holds it until all are taken: one each. The
  // latch outlives the pool's threads, which may still be leaving it when the last one is taken.
  std::latch storageTaken(options.storageThreads);
  asio::thread_pool storage(static_cast<std::size_t>(options.storageThreads));
  auto serverWork = asio::make_work_guard(serverLoop);
  auto botWork = asio::make_work_guard(botLoop);
  std::vector<std::thread> threads;
  // The processor time of the server's threads and of the bots', added up as each thread ends.
  std::atomic<double> serverCpu{0};
  std::atomic<double> botCpu{0};
  for (int i = 0; i < options.storageThreads; ++i)
    asio::post(storage, [&] {
      parts.join("storage", options.storageCpus.empty() ? options.serverCpus : options.storageCpus);
      storageTaken.arrive_and_wait();
    });

  int code = 0;
  {
    // Every bot connects from the one loopback address, which a real host's limit per address
    // would turn away beyond its first few rooms.
    zv::server::GameServer server(serverLoop, storage,
                                  zv::server::GameServerOptions{.port = 0, .maxConnectionsPerAddress = 0}, catalogue,
                                  ledger);
    server.start();
    for (int i = 0; i < options.serverThreads; ++i)
      threads.emplace_back([&] {
        parts.join("network", options.serverCpus);
        serverLoop.run();
        serverCpu += loadThreadCpuSeconds();
      });
    for (int i = 0; i < options.botThreads; ++i)
      threads.emplace_back([&] {
        parts.join("bots", options.botCpus);
        botLoop.run();
        botCpu += loadThreadCpuSeconds();
      });

    zv::bench::LoadContext context{.catalogue = catalogue,
                                   .server = {asio::ip::make_address("127.0.0.1"), server.port()},
                                   .turnLimit = options.turns,
                                   .thinkTime = std::chrono::milliseconds(options.thinkMs)};
    // Each room's pace starts a share of the interval later than the one before it.
    std::vector<std::unique_ptr<zv::bench::LoadRoomPace>> paces;
    if (options.rate > 0) {
      const auto interval = std::chrono::duration_cast<LoadClock::duration>(
          std::chrono::duration<double>(static_cast<double>(options.rooms) / options.rate));
      for (int room = 0; room < options.rooms; ++room)
        paces.push_back(std::make_unique<zv::bench::LoadRoomPace>(interval, interval * room / options.rooms));
    }
    // A room's two bots share a strand and their copy of the match.
    std::vector<zv::bench::LoadRoomCopy> copies(rooms.size());
    std::vector<std::unique_ptr<LoadBot>> bots;
    for (std::size_t room = 0; room < rooms.size(); ++room) {
      const auto strand = asio::make_strand(botLoop);
      for (int seat = 1; seat <= 2; ++seat)
        bots.push_back(std::make_unique<LoadBot>(strand, context, rooms[room], seat,
                                                 paces.empty() ? nullptr : paces[room].get(), copies[room]));
    }

    // Every thread has said which part it plays once it runs.
    loadWaitUntil(LoadClock::now() + std::chrono::seconds(5), [&] {
      int joined = 0;
      for (const auto& [part, times] : parts.times()) joined += times.threads;
      return joined == options.storageThreads + options.serverThreads + options.botThreads;
    });
    const auto partsAtLaunch = parts.times();
    const auto stolenAtLaunch = zv::bench::loadStolenNs();
    const std::int64_t commitsAtLaunch = ledger.commits;
    const std::int64_t writesAtLaunch = ledger.writes;
    const LoadClock::time_point launch = LoadClock::now();
    const LoadClock::time_point deadline =
        launch + std::chrono::duration_cast<LoadClock::duration>(std::chrono::duration<double>(options.seconds));
    for (const auto& bot : bots) asio::co_spawn(bot->executor(), bot->run(), asio::detached);

    const auto allOf = [&bots](const std::function<bool(const LoadBot&)>& check) {
      return std::all_of(bots.begin(), bots.end(), [&](const auto& bot) { return check(*bot); });
    };
    const auto roomsDone = [&bots] {
      for (std::size_t i = 0; i < bots.size(); i += 2) {
        const LoadBot& first = *bots[i];
        const LoadBot& second = *bots[i + 1];
        const bool stopped = first.idle || second.idle || first.ended || second.ended;
        if (!stopped || first.inFlight != 0 || second.inFlight != 0) return false;
      }
      return true;
    };
    std::optional<double> startedAfter;
    loadWaitUntil(deadline, [&] {
      if (!startedAfter && allOf([](const LoadBot& bot) { return bot.started.load(); })) {
        startedAfter = loadSeconds(LoadClock::now() - launch);
        context.measuring = true;
      }
      return roomsDone();
    });
    const bool stoppedEarly = roomsDone();
    const auto partsAtStop = parts.times();
    const auto stolenAtStop = zv::bench::loadStolenNs();
    const std::int64_t commitsWhileSending = ledger.commits - commitsAtLaunch;
    const std::int64_t writesWhileSending = ledger.writes - writesAtLaunch;
    const double sending = loadSeconds(LoadClock::now() - launch);

    // Nothing new is sent; the actions in flight are answered, then every bot waits for every result
    // of its room, and for the frames that follow the last one.
    context.stopSending = true;
    const auto drain =
        std::chrono::duration_cast<LoadClock::duration>(std::chrono::duration<double>(options.drainSeconds));
    const LoadClock::time_point drainEnd = LoadClock::now() + drain;
    loadWaitUntil(drainEnd, [&] { return allOf([](const LoadBot& bot) { return bot.inFlight == 0 || bot.ended; }); });
    std::vector<std::int64_t> expected(bots.size());
    for (std::size_t i = 0; i < bots.size(); i += 2) {
      const std::int64_t accepted = bots[i]->sent + bots[i + 1]->sent - bots[i]->refused - bots[i + 1]->refused;
      expected[i] = expected[i + 1] = accepted;
    }
    loadWaitUntil(drainEnd, [&] {
      for (std::size_t i = 0; i < bots.size(); ++i)
        if (bots[i]->resultsReceived < expected[i] && !bots[i]->ended) return false;
      return true;
    });
    std::int64_t frames = -1;
    LoadClock::time_point quietSince = LoadClock::now();
    loadWaitUntil(drainEnd, [&] {
      std::int64_t now = 0;
      for (const auto& bot : bots) now += bot->framesReceived;
      if (now != frames) {
        frames = now;
        quietSince = LoadClock::now();
      }
      return LoadClock::now() - quietSince >= kLoadQuiet;
    });

    for (const auto& bot : bots) bot->close();
    const bool allEnded = loadWaitUntil(LoadClock::now() + std::chrono::seconds(5),
                                        [&] { return allOf([](const LoadBot& bot) { return bot.ended.load(); }); });

    // The figures and the checks.
    std::int64_t actions = 0;
    std::int64_t answered = 0;
    std::int64_t lost = 0;
    std::int64_t reordered = 0;
    std::int64_t desynced = 0;
    std::int64_t refused = 0;
    std::int64_t failedBots = 0;
    int minTurn = 0;
    int maxTurn = 0;
    std::vector<double> latencies;
    std::vector<double> sentToResult;
    std::map<std::string, std::vector<double>> latenciesByAction;
    std::optional<LoadClock::time_point> firstSend;
    std::optional<LoadClock::time_point> lastResult;
    std::vector<std::string> shown;
    const auto show = [&shown](std::string line) {
      if (shown.size() < kLoadShownErrors) shown.push_back(std::move(line));
    };
    if (!allEnded) show("some bots did not end within 5 s of being closed");
    for (std::size_t i = 0; allEnded && i < bots.size(); ++i) {
      const LoadBot& bot = *bots[i];
      const LoadBot::Record& record = bot.record();
      for (const auto& [name, each] : record.latenciesMs) {
        actions += static_cast<std::int64_t>(each.size());
        latencies.insert(latencies.end(), each.begin(), each.end());
        auto& kind = latenciesByAction[name];
        kind.insert(kind.end(), each.begin(), each.end());
      }
      answered += record.answered;
      sentToResult.insert(sentToResult.end(), record.sentToResultMs.begin(), record.sentToResultMs.end());
      if (record.firstSend && (!firstSend || *record.firstSend < *firstSend)) firstSend = record.firstSend;
      if (record.lastResult && (!lastResult || *record.lastResult > *lastResult)) lastResult = record.lastResult;
      minTurn = i == 0 ? bot.turn.load() : std::min(minTurn, bot.turn.load());
      maxTurn = std::max(maxTurn, bot.turn.load());
      reordered += record.reordered;
      desynced += record.desynced;
      refused += bot.refused;
      const std::int64_t missing = record.stillPending + std::max<std::int64_t>(0, expected[i] - bot.resultsReceived);
      lost += missing;
      if (missing > 0) show(loadBotName(i) + ": " + std::to_string(missing) + " results never came");
      if (!record.errors.empty()) {
        ++failedBots;
        for (const std::string& error : record.errors) show(loadBotName(i) + ": " + error);
      }
      if (i % 2 == 1) {
        const auto& mine = bots[i - 1]->record().shared;
        const auto& theirs = record.shared;
        if (mine != theirs) {
          ++reordered;
          const auto differ = std::mismatch(mine.begin(), mine.end(), theirs.begin(), theirs.end());
          show("room " + std::to_string(i / 2) + ": the seats' shared frames part at frame " +
               std::to_string(differ.first - mine.begin()) + " (seat 1 got " + std::to_string(mine.size()) +
               ", seat 2 got " + std::to_string(theirs.size()) + ")");
        }
      }
    }
    std::sort(latencies.begin(), latencies.end());
    std::sort(sentToResult.begin(), sentToResult.end());
    const double window = firstSend && lastResult ? loadSeconds(*lastResult - *firstSend) : 0;

    server.stop();
    botWork.reset();
    serverWork.reset();
    // The sockets end on their own once closed; a loop still busy after five seconds is stopped.
    loadWaitUntil(LoadClock::now() + std::chrono::seconds(5),
                  [&] { return botLoop.stopped() && serverLoop.stopped(); });
    botLoop.stop();
    serverLoop.stop();
    for (std::thread& thread : threads) thread.join();
    // The storage threads' time over the whole run, read while they are still there to be read.
    const auto storageAtEnd = parts.times();
    const double storageCpu =
        storageAtEnd.contains("storage") ? static_cast<double>(storageAtEnd.at("storage").runningNs) * 1e-9 : 0.0;
    storage.join();
    // The processor times cover the whole run, the joins too: they are shared among all the actions.
    const double perAction = answered > 0 ? 1.0e6 / static_cast<double>(answered) : 0.0;

    std::printf(
        "rooms %d (%zu bots), %d server threads and %d storage threads, %d bot threads, turn limit %d, think time %d "
        "ms, %.1f s\n",
        options.rooms, bots.size(), options.serverThreads, options.storageThreads, options.botThreads, options.turns,
        options.thinkMs, options.seconds);
    if (options.rate > 0)
      std::printf("offered %.0f actions/s: each room's actions fall due %.1f ms apart\n", options.rate,
                  1000.0 * options.rooms / options.rate);
    if (startedAfter)
      std::printf("all rooms joined and started after %.2f s\n", *startedAfter);
    else
      std::printf("not every room started\n");
    std::printf(
        "actions %lld in %.2f s, once every room had started: %.0f actions/s, each result delivered to both seats\n",
        static_cast<long long>(actions), window, window > 0 ? static_cast<double>(actions) / window : 0.0);
    std::printf("latency, action due to its result: p50 %.3f ms, p95 %.3f ms, p99 %.3f ms, max %.3f ms\n",
                loadPercentile(latencies, 0.50), loadPercentile(latencies, 0.95), loadPercentile(latencies, 0.99),
                latencies.empty() ? 0.0 : latencies.back());
    std::printf("         action sent to its result: p50 %.3f ms, p95 %.3f ms, p99 %.3f ms\n",
                loadPercentile(sentToResult, 0.50), loadPercentile(sentToResult, 0.95),
                loadPercentile(sentToResult, 0.99));
    // A bot sends its next action once its last one is answered, so a room has at most one action on
    // its way: without a pace the mean latency is at least the actions on their way over the rate
    // (Little's law), however fast the server.
    double meanLatencyMs = 0;
    for (const double each : latencies) meanLatencyMs += each;
    if (!latencies.empty()) meanLatencyMs /= static_cast<double>(latencies.size());
    std::printf("mean latency %.3f ms: %.0f actions on their way on average, for %d rooms\n", meanLatencyMs,
                window > 0 ? static_cast<double>(actions) / window * meanLatencyMs / 1000 : 0.0, options.rooms);
    for (auto& [name, each] : latenciesByAction) {
      std::sort(each.begin(), each.end());
      std::printf("  %-15s %7zu actions: p50 %.3f ms, p99 %.3f ms\n", name.c_str(), each.size(),
                  loadPercentile(each, 0.50), loadPercentile(each, 0.99));
    }
    std::printf(
        "processor time: server %.2f s (%.1f us an action; network threads %.2f s, %.1f us, storage threads %.2f s, "
        "%.1f us), bots %.2f s (%.1f us an action)\n",
        serverCpu.load() + storageCpu, (serverCpu.load() + storageCpu) * perAction, serverCpu.load(),
        serverCpu.load() * perAction, storageCpu, storageCpu * perAction, botCpu.load(), botCpu.load() * perAction);
    std::printf("threads while the bots sent (%.2f s), time on a processor and ready but waiting for one:\n", sending);
    // The share of its processors' time the machine under the system took, where a part was kept to
    // processors of its own: its threads ran that much slower than on a machine of their own.
    const auto stolenShare = [&](const std::vector<int>& cpus) -> std::optional<double> {
      if (cpus.empty() || !(sending > 0)) return std::nullopt;
      std::int64_t stolen = 0;
      for (const int cpu : cpus) {
        const auto before = stolenAtLaunch.find(cpu);
        const auto after = stolenAtStop.find(cpu);
        if (before == stolenAtLaunch.end() || after == stolenAtStop.end()) return std::nullopt;
        stolen += after->second - before->second;
      }
      return static_cast<double>(stolen) * 1e-9 / (sending * static_cast<double>(cpus.size()));
    };
    const std::map<std::string, std::vector<int>> partCpus{
        {"bots", options.botCpus},
        {"network", options.serverCpus},
        {"storage", options.storageCpus.empty() ? options.serverCpus : options.storageCpus}};
    for (const auto& [part, stop] : partsAtStop) {
      const zv::bench::LoadThreads::Times& start = partsAtLaunch.at(part);
      const double available = sending * stop.threads;
      const double running = static_cast<double>(stop.runningNs - start.runningNs) * 1e-9;
      const double waiting = static_cast<double>(stop.waitingNs - start.waitingNs) * 1e-9;
      const auto cpus = partCpus.find(part);
      const std::optional<double> stolen = cpus == partCpus.end() ? std::nullopt : stolenShare(cpus->second);
      std::printf("  %-8s %d: running %5.1f %%, waiting %5.1f %%, %6.1f us an action%s\n", part.c_str(), stop.threads,
                  available > 0 ? 100.0 * running / available : 0.0, available > 0 ? 100.0 * waiting / available : 0.0,
                  running * perAction,
                  stolen ? fmt::format(", its processors taken by the host {:.1f} %", 100.0 * *stolen).c_str() : "");
    }
    std::printf("journal while the bots sent: %lld rooms' writes in %lld commits (%.1f a commit)\n",
                static_cast<long long>(writesWhileSending), static_cast<long long>(commitsWhileSending),
                commitsWhileSending > 0
                    ? static_cast<double>(writesWhileSending) / static_cast<double>(commitsWhileSending)
                    : 0.0);
    std::printf("turns reached: %d to %d\n", minTurn, maxTurn);
    if (stoppedEarly)
      std::printf(
          "every room reached its turn limit (%d) after %.2f s of the %.1f s asked: the figures are of that "
          "time only; a longer run needs a higher --turns\n",
          options.turns, sending, options.seconds);
    const std::int64_t serverErrors = problems->errorCount();
    std::printf(
        "checks: lost %lld, reordered %lld, desynced %lld, refused %lld, failed bots %lld, server errors %lld\n",
        static_cast<long long>(lost), static_cast<long long>(reordered), static_cast<long long>(desynced),
        static_cast<long long>(refused), static_cast<long long>(failedBots), static_cast<long long>(serverErrors));
    for (const std::string& line : shown) std::printf("  %s\n", line.c_str());
    {
      std::lock_guard lock(problems->_mutex);
      if (problems->errors + problems->warnings > 0) {
        std::printf("server log: %lld errors, %lld warnings\n", static_cast<long long>(problems->errors),
                    static_cast<long long>(problems->warnings));
        for (const std::string& line : problems->lines) std::printf("  %s\n", line.c_str());
      }
    }
    const bool clean = allEnded && actions > 0 && lost == 0 && reordered == 0 && desynced == 0 && refused == 0 &&
                       failedBots == 0 && serverErrors == 0;
    std::printf("%s\n", clean ? "OK" : "FAILED");
    code = clean ? 0 : 1;
  }
  logger.setConsoleEnabled(true);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  LoadOptions options;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string_view flag = argv[i];
      if (flag == "--help" || flag == "-h") {
        std::fputs(kLoadUsage.data(), stdout);
        return 0;
      }
      if (flag == "--verbose") {
        options.verbose = true;
        continue;
      }
      if (i + 1 >= argc) throw std::invalid_argument("missing value after " + std::string(flag));
      const std::string value = argv[++i];
      if (flag == "--rooms") {
        options.rooms = std::stoi(value);
      } else if (flag == "--seconds") {
        options.seconds = std::stod(value);
      } else if (flag == "--turns") {
        options.turns = std::stoi(value);
      } else if (flag == "--think-ms") {
        options.thinkMs = std::stoi(value);
      } else if (flag == "--rate") {
        options.rate = std::stod(value);
      } else if (flag == "--server-threads") {
        options.serverThreads = std::stoi(value);
      } else if (flag == "--storage-threads") {
        options.storageThreads = std::stoi(value);
      } else if (flag == "--bot-threads") {
        options.botThreads = std::stoi(value);
      } else if (flag == "--server-cpus") {
        options.serverCpus = zv::bench::loadCpuList(value);
      } else if (flag == "--storage-cpus") {
        options.storageCpus = zv::bench::loadCpuList(value);
      } else if (flag == "--bot-cpus") {
        options.botCpus = zv::bench::loadCpuList(value);
      } else if (flag == "--drain-seconds") {
        options.drainSeconds = std::stod(value);
      } else {
        throw std::invalid_argument("unknown option " + std::string(flag));
      }
    }
    if (options.thinkMs > 0 && options.rate > 0)
      throw std::invalid_argument("a run has a think time or a rate, not both");
    if (options.rooms < 1 || options.turns < 1 || options.thinkMs < 0 || options.rate < 0 ||
        options.serverThreads < 1 || options.storageThreads < 1 || options.botThreads < 1 || !(options.seconds > 0) ||
        !(options.drainSeconds > 0))
      throw std::invalid_argument("every count must be at least 1 and every time above 0");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zv_game_server_load: %s\n%s", error.what(), kLoadUsage.data());
    return 2;
  }
  try {
    return loadRun(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zv_game_server_load: %s\n", error.what());
    return 1;
  }
}
