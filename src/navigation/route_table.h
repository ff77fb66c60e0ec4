#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "navigation/page_route.h"

namespace zv {

// The app's named routes. Each screen adds its own page under its route name; the app's other
// route names are declared until their screens are built, so that opening one reports a screen
// still to come rather than an unknown name. Neither makes a page.
class RouteTable {
 public:
  // A screen built without an argument; one given stays in the route's settings, unread.
  void add(std::string name, std::function<std::unique_ptr<QWidget>()> page);
  // A screen that takes an optional `Argument`: nothing, an `Argument` or an
  // `std::optional<Argument>`; any other argument is refused and the page is not built.
  template <typename Argument>
  void addWithArgument(std::string name, std::function<std::unique_ptr<QWidget>(std::optional<Argument>)> page);
  // A route of the app whose screen is not built yet.
  void declare(std::string name);

  // The page of `name`, or null when it has none.
  const PageBuilder* find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  // Declared and not built yet.
  bool isPending(std::string_view name) const;
  // The names that have a page, in the order they were added.
  std::vector<std::string> names() const;

 private:
  void addBuilder(std::string name, PageBuilder page);

  tsl::ordered_map<std::string, PageBuilder> _pages;
  std::set<std::string, std::less<>> _declared;
};

template <typename Argument>
void RouteTable::addWithArgument(std::string name,
                                 std::function<std::unique_ptr<QWidget>(std::optional<Argument>)> page) {
  addBuilder(std::move(name), [page = std::move(page)](const RouteArgument& argument) {
    if (!argument.has_value()) return page(std::nullopt);
    if (const auto* value = std::any_cast<Argument>(&argument)) return page(*value);
    if (const auto* optional = std::any_cast<std::optional<Argument>>(&argument)) return page(*optional);
    throw RouteArgumentError("the argument is not one this screen takes");
  });
}

}  // namespace zv
