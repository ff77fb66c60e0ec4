/*
 * Keeps each route name in at most one of two stores: giving it a page erases its declaration, and
 * declaring a name that already has a page changes nothing.
 */
#include "navigation/route_table.h"

namespace zv {

void RouteTable::add(std::string name, std::function<std::unique_ptr<QWidget>()> page) {
  addBuilder(std::move(name), [page = std::move(page)](const RouteArgument&) { return page(); });
}

void RouteTable::addBuilder(std::string name, PageBuilder page) {
  _declared.erase(name);
  // Adding a name again replaces its page but keeps its first place in names().
  _pages[std::move(name)] = std::move(page);
}

void RouteTable::declare(std::string name) {
  if (!_pages.contains(name)) _declared.insert(std::move(name));
}

const PageBuilder* RouteTable::find(std::string_view name) const {
  // The map hashes std::string keys, so the view is copied; `_declared` compares with std::less<>
  // and needs no copy.
  const auto it = _pages.find(std::string(name));
  return it == _pages.end() ? nullptr : &it->second;
}

bool RouteTable::isPending(std::string_view name) const { return _declared.find(name) != _declared.end(); }

std::vector<std::string> RouteTable::names() const {
  std::vector<std::string> names;
  for (const auto& [name, page] : _pages) names.push_back(name);
  return names;
}

}  // namespace zv
