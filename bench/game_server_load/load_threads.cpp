/*
 * Reads Linux's running time counters for processors and threads, and keeps threads to chosen
 * processors. A thread registers its own kernel id under a part's name through `join`; `times`
 * later looks those ids up in /proc and adds up their figures, with one mutex guarding the table.
 * The counters are totals so far, so a caller measures a period by subtracting two readings.
 */
#include "bench/game_server_load/load_threads.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace zv::bench {

namespace {

int loadCpuNumber(std::string_view text) {
  int number = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The end check refuses trailing text such as "3x", and the upper bound keeps each number within
  // what a `cpu_set_t` can hold.
  if (error != std::errc() || end != text.data() + text.size() || number < 0 || number >= CPU_SETSIZE)
    throw std::invalid_argument("not a processor: \"" + std::string(text) + "\"");
  return number;
}

}  // namespace

std::map<int, std::int64_t> loadStolenNs() {
  std::map<int, std::int64_t> stolen;
  const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  if (ticksPerSecond <= 0) return stolen;
  std::ifstream stat("/proc/stat");
  std::string line;
  while (std::getline(stat, line)) {
    // "cpuN user nice system idle iowait irq softirq steal …"; the line "cpu" sums them all.
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    if (name.size() <= 3 || !name.starts_with("cpu")) continue;
    std::int64_t ticks[8] = {};
    for (std::int64_t& each : ticks) fields >> each;
    if (!fields) continue;
    // At 100 ticks a second, each tick adds 10,000,000 ns.
    stolen[loadCpuNumber(std::string_view(name).substr(3))] = ticks[7] * (1'000'000'000 / ticksPerSecond);
  }
  return stolen;
}

std::vector<int> loadCpuList(std::string_view text) {
  std::vector<int> cpus;
  while (!text.empty()) {
    const auto comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const auto dash = item.find('-');
    const int first = loadCpuNumber(item.substr(0, dash));
    // For "2-7,9" the first item gives 2 to 7; the second has no dash, so 9 is both ends.
    const int last = dash == std::string_view::npos ? first : loadCpuNumber(item.substr(dash + 1));
    if (last < first) throw std::invalid_argument("a processor range runs backwards: \"" + std::string(item) + "\"");
    for (int cpu = first; cpu <= last; ++cpu) cpus.push_back(cpu);
    if (comma == std::string_view::npos) break;
    text = text.substr(comma + 1);
  }
  if (cpus.empty()) throw std::invalid_argument("an empty processor list");
  return cpus;
}

void LoadThreads::join(const std::string& part, const std::vector<int>& cpus) {
  // Names are at most 15 characters.
  (void)pthread_setname_np(pthread_self(), ("zv-" + part).substr(0, 15).c_str());
  if (!cpus.empty()) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : cpus) CPU_SET(cpu, &set);
    // The call returns its error instead of setting errno. Throwing here leaves the thread
    // unregistered, so `times` does not count it.
    if (const int error = pthread_setaffinity_np(pthread_self(), sizeof(set), &set); error != 0)
      throw std::system_error(error, std::generic_category(),
                              "cannot keep the " + part + " threads to their processors");
  }
  std::lock_guard lock(_mutex);
  // /proc names threads by this kernel id, not by the pthread handle.
  _threads[part].push_back(gettid());
}

std::map<std::string, LoadThreads::Times> LoadThreads::times() const {
  std::lock_guard lock(_mutex);
  std::map<std::string, Times> all;
  for (const auto& [part, tids] : _threads) {
    Times& times = all[part];
    for (const pid_t tid : tids) {
      // The kernel's figures of the thread: time on a processor, time ready in its queue (ns).
      std::ifstream stats("/proc/self/task/" + std::to_string(tid) + "/schedstat");
      std::int64_t running = 0;
      std::int64_t waiting = 0;
      // An ended thread has no file left: its time and its count both drop out, so read the
      // figures before joining the threads.
      if (!(stats >> running >> waiting)) continue;
      times.runningNs += running;
      times.waitingNs += waiting;
      ++times.threads;
    }
  }
  return all;
}

}  // namespace zv::bench
