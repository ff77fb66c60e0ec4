#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/async/subscription.h"
#include "game/deck/deck_draft.h"

class QScrollArea;
class QStackedLayout;

namespace zv {

class CastleSelection;
class DeckBuilderController;
class DeckList;
class DeckStats;
class FrameTicker;
class HeroSelection;
class ProgressRing;
class RelicSelection;

// The deck's head: "Your Deck" with the count badge "<n> / 60-100", the verdict line, and the
// first error in a red box while there is one.
class DeckPanelHeader final : public QWidget {
 public:
  explicit DeckPanelHeader(QWidget* parent = nullptr);

  void setDraft(const DeckDraft& draft);

  // "<total> / 60-100".
  QString badgeText() const { return _badge; }
  // Green 700 from 60 to 100 cards, red 700 otherwise.
  static QColor countColor(std::int64_t total);
  QColor badgeColor() const { return countColor(_total); }
  // "Deck is valid and ready to play!" or "<n> issue(s) to fix".
  QString verdictText() const { return _verdict; }
  bool isValid() const { return _valid; }
  // "(<n> warning(s))" after a valid verdict with warnings, else empty.
  QString warningNote() const { return _warningNote; }
  // The message of the first error, shown in its box; none without errors.
  const std::optional<QString>& firstError() const { return _firstError; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override { return {320, heightForWidth(std::max(320, width()))}; }
  QSize minimumSizeHint() const override { return {0, heightForWidth(std::max(1, width()))}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double errorBoxHeight(int width) const;

  std::int64_t _total = 0;
  QString _badge;
  QString _verdict;
  bool _valid = false;
  QString _warningNote;
  std::optional<QString> _firstError;
};

// The deck side of the deck builder: a progress ring until the controller has a draft, then the
// fixed header over a scrolling column of the champion, castle and relic selections, the deck
// statistics and the grouped card list. It follows the controller's notifications and acts only
// through the controller; the screen lays the card preview over it.
class DeckPanel final : public QWidget {
 public:
  DeckPanel(DeckBuilderController& controller, FrameTicker& frames, QWidget* parent = nullptr);

  // Shows the controller as it is now; every notification runs it.
  void refresh();

  bool showsProgress() const;
  ProgressRing* progress() const { return _progress; }
  DeckPanelHeader* header() const { return _header; }
  QScrollArea* scrollArea() const { return _scroll; }
  HeroSelection* heroSelection() const { return _hero; }
  CastleSelection* castleSelection() const { return _castle; }
  RelicSelection* relicSelection() const { return _relic; }
  DeckStats* stats() const { return _stats; }
  DeckList* deckList() const { return _list; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DeckBuilderController& _controller;
  QStackedLayout* _pages;
  ProgressRing* _progress;
  QWidget* _deckPage;
  DeckPanelHeader* _header;
  QScrollArea* _scroll;
  HeroSelection* _hero;
  CastleSelection* _castle;
  RelicSelection* _relic;
  DeckStats* _stats;
  DeckList* _list;
  Subscription _changes;
};

}  // namespace zv
