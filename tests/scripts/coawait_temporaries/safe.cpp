// Forms the co_await check must let through: a temporary built in a statement of its own, classes
// with constructors, strings and vectors made by calls, lambdas that hold no owning capture.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/async/task.h"

namespace zv::safe {

struct Unit {
  std::string name;
};

struct CardActivationTargets {
  std::shared_ptr<Unit> targetUnit;
};

struct Trivial {
  int card = 0;
  int slot = 0;
};

Task<bool> playCard(int card, CardActivationTargets targets);
Task<bool> playTrivial(Trivial at);
Task<int> named(std::string name);
Task<int> listed(std::vector<std::string> names);
Task<int> callBack(std::function<int()> call);
std::vector<std::string> names();

Task<void> playItem(int card, std::shared_ptr<Unit> unit) {
  CardActivationTargets targets{.targetUnit = std::move(unit)};
  co_await playCard(card, std::move(targets));
  Task<bool> playing = playCard(card, CardActivationTargets{});
  co_await std::move(playing);
  co_await playTrivial(Trivial{.card = card, .slot = 2});
}

Task<int> callsAndLambdas(std::shared_ptr<Unit> unit) {
  int total = co_await named(std::string(40, 'x'));
  total += co_await named("a deck name long enough to live on the heap");
  total += co_await listed(names());
  total += co_await callBack([&unit] { return static_cast<int>(unit->name.size()); });
  total += co_await callBack([] { return 1; });
  std::function<int()> owning = [unit] { return static_cast<int>(unit->name.size()); };
  total += co_await callBack(std::move(owning));
  co_return total;
}

}  // namespace zv::safe
