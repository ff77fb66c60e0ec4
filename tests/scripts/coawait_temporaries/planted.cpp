// Forms the co_await check must refuse: each line marked "refused" holds a temporary that g++ 12
// destroys twice. The first two are the forms the AI's item step and the deck builder's load flow
// once had.
#include <memory>
#include <string>
#include <vector>

#include "core/async/task.h"

namespace zv::planted {

struct Unit {
  std::string name;
};

struct CardActivationTargets {
  std::shared_ptr<Unit> targetUnit;
  int slot = -1;
};

struct Held {
  std::vector<std::string> decks;
};

Task<bool> playCard(int card, CardActivationTargets targets);
Task<bool> deleteHeldDeck(std::shared_ptr<Held> held, std::string deck);
template <typename Delete>
Task<std::string> askForDeck(std::vector<std::string> rows, Delete onDelete) {
  co_await onDelete(rows.front());
  co_return rows.front();
}
int logged(const CardActivationTargets& targets);
Task<int> count();

Task<void> playItem(int card, std::shared_ptr<Unit> unit) {
  co_await playCard(card, CardActivationTargets{.targetUnit = unit});  // refused
}

Task<void> loadDeck(std::vector<std::string> rows, std::shared_ptr<Held> held) {
  const std::string name = co_await askForDeck(std::move(rows), [held](std::string deck) {  // refused
    return deleteHeldDeck(held, std::move(deck));
  });
  (void)name;
}

Task<int> aggregateBesideTheAwait(std::shared_ptr<Unit> unit) {
  co_return logged(CardActivationTargets{unit, 2}) + co_await count();  // refused
}

Task<void> braceListArgument(int card, std::shared_ptr<Unit> unit) {
  if (co_await playCard(card, {.targetUnit = std::move(unit)})) co_return;  // refused
}

}  // namespace zv::planted
