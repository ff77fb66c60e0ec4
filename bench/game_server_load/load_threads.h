#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zv::bench {

// The processors of a list such as "0,1" or "2-7,9"; throws std::invalid_argument for anything else.
std::vector<int> loadCpuList(std::string_view text);

// The time each processor has been held by the machine the system runs on (its "steal" time: a
// virtual machine's processor waiting for a real one), in nanoseconds, by processor number; empty
// where the system does not tell. A thread that runs at full speed at one moment runs at half
// speed while its processor is taken half the time, which no thread of the run can see.
std::map<int, std::int64_t> loadStolenNs();

// The threads of a load run by the part they play (the server's network threads, its storage
// threads, the bots): each names itself, keeps to its processors when it was given some, and
// its scheduler figures can be read at any moment, to tell a thread that works from one that waits
// for a processor on a busy machine.
class LoadThreads {
 public:
  // How long a part's threads have run on a processor, and waited for one while ready to run.
  struct Times {
    std::int64_t runningNs = 0;
    std::int64_t waitingNs = 0;
    int threads = 0;
  };

  // Called on the thread itself; an empty list leaves it where the system puts it. A processor the
  // process may not use fails the run.
  void join(const std::string& part, const std::vector<int>& cpus);
  std::map<std::string, Times> times() const;

 private:
  mutable std::mutex _mutex;
  std::map<std::string, std::vector<pid_t>> _threads;
};

}  // namespace zv::bench
