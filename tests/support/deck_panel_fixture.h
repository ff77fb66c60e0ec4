#pragma once

#include <QCoreApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QTest>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "builders/deck_builder_controller.h"
#include "core/async/subscription.h"
#include "data/database_helper.h"
#include "screens/deck_builder/widgets/deck_panel/deck_panel.h"
#include "services/card_loader_service.h"
#include "support/database_sandbox.h"
#include "support/screen_fixture.h"

namespace zv::test {

// One catalogue card as its file reads; `extra` members are added or replace the defaults.
inline Json deckPanelCard(const std::string& id, const std::string& name, const std::string& type,
                          Json extra = Json::object()) {
  Json card = {{"id", id},
               {"name", name},
               {"type", type},
               {"karma", "neutral"},
               {"cost", 2},
               {"rarity", "common"},
               {"effects", Json::array()},
               {"description", ""},
               {"card_number", "DP-01"}};
  for (const auto& [key, value] : extra.items()) card[key] = value;
  return card;
}

inline Json deckPanelStats(Json extra = Json::object()) {
  Json stats = {{"hp", 5}, {"atk", 2}, {"def", 1}};
  for (const auto& [key, value] : extra.items()) stats[key] = value;
  return stats;
}

// The deck panel over a deck builder controller on a private database: the catalogue is written
// through the card loader, decks are set by saving them and loading them through the controller,
// and the panel animates on the fixture's virtual clock. `notified` counts the controller's
// notifications.
class DeckPanelFixture : public ScreenFixture {
 public:
  DatabaseHelper& door() { return DatabaseHelper::instance(); }

  void catalogue(const std::vector<Json>& cards) {
    tsl::ordered_map<std::string, std::string> texts;
    for (const Json& card : cards) texts[card.at("id").get<std::string>()] = card.dump();
    sandbox.run(CardLoaderService(door()).loadCardsFromJsonStrings(std::move(texts)));
  }

  // The controller, ready on an empty "New Deck", with the panel over it in a window of `width`.
  void open(int width = 520, int height = 900) {
    controller = std::make_unique<DeckBuilderController>(Random(7), door());
    subscription = controller->addListener([this] { ++notified; });
    sandbox.run(controller->initialize());
    panel = std::make_unique<DeckPanel>(*controller, frames);
    panel->resize(width, height);
    panel->show();
    settle();
    notified = 0;
  }

  // Replaces the deck by one of these counts and choices, through the controller's load.
  void deck(const std::vector<std::pair<std::string, int>>& counts, std::string champion = {},
            std::optional<std::string> castle = std::nullopt, std::optional<std::string> relic = std::nullopt) {
    DeckSaveRequest request;
    request.deckName = "Panel Deck";
    request.kingCardId = std::move(champion);
    for (const auto& [id, count] : counts) request.cardCounts[id] = count;
    request.castleCardId = std::move(castle);
    request.relicCardIds = std::move(relic);
    sandbox.run(door().saveDeck(std::move(request)));
    if (!sandbox.run(controller->loadDeck("Panel Deck"))) ADD_FAILURE() << "the deck did not load";
    settle();
    notified = 0;
  }

  // Lets the layouts and deferred deletions of the last change happen; a layout that changes its size hint asks its
  // parent's layout again, so a few rounds reach the scroll column.
  void settle() {
    for (int round = 0; round < 4; ++round) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center()); }
  void tapAt(QWidget* widget, QPoint at) { QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at); }
  // The pointer's enter and exit, as a window system sends them.
  void enter(QWidget* widget) {
    const QPointF at = QRectF(widget->rect()).center();
    QEnterEvent event(at, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &event);
  }
  void leave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
  }

  const DeckDraft& draft() const { return *controller->draft(); }

  DatabaseSandbox sandbox;
  std::unique_ptr<DeckBuilderController> controller;
  std::unique_ptr<DeckPanel> panel;
  Subscription subscription;
  int notified = 0;
};

}  // namespace zv::test
