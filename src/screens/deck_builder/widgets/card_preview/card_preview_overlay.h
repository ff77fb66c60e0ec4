#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "models/card_model.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace zv {

class DeckDraft;

// The full view of one card over its host: a dimmed backdrop and a panel in the card's karma
// colour with the card's header, art, texts, extra cast cost, stats, effects and socket kind, and a
// footer with the deck's count of the card and "Add to Deck" while the deck may take another copy.
// It holds no state: the host hands it its inputs and rebuilds it when they change. Every way of
// closing it (Escape, the backdrop, the cross, "Close") only asks the host, through `onClose`; a
// host that removes it from there hands it to deleteLater, since the click is still being handled.
class CardPreviewOverlay final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxPanelWidth = 520;
  static constexpr int kMaxPanelHeight = 900;
  static constexpr int kMargin = 24;
  static constexpr int kBorderWidth = 2;
  static constexpr double kBackdropOpacity = 0.8;
  static constexpr double kGlowOpacity = 0.3;
  static constexpr int kArtHeight = 200;
  static constexpr int kFallbackHeight = 120;
  // The copy limit the footer counts against without a deck.
  static constexpr std::int64_t kLimitWithoutDeck = 4;

  // Lies over the whole of `parent` and follows its size. Without `deckDraft` the footer shows no
  // count; without `onAddToDeck` it has no add button.
  CardPreviewOverlay(CardRef card, const DeckDraft* deckDraft, std::function<void()> onClose,
                     std::function<void()> onAddToDeck = {}, QWidget* parent = nullptr);

  // The host's rebuild: the deck as it is now (a new or loaded deck is another draft), which the
  // footer counts again. Like every build, it takes the keyboard focus so Escape reaches it.
  void setDeckDraft(const DeckDraft* deckDraft);

  const CardRef& card() const { return _card; }
  QWidget* panel() const { return _panel; }
  QScrollArea* body() const { return _body; }
  // The copies in the deck and the limit they count against, as the footer shows them.
  std::int64_t inDeckCount() const;
  std::int64_t copyLimit() const;
  // The add button works: there is an add action and the count is below the limit.
  bool canAdd() const;

  // The tables the panel's parts are drawn from; any value a table does not name takes its last
  // row.
  static QColor _getKarmaColor(std::string_view karma);
  static QString _getKarmaSymbol(std::string_view karma);
  static QString _getTypeLabel(std::string_view type);
  static QColor _getTypeColor(std::string_view type);
  // The first character raised, the rest unchanged ("weapon" → "Weapon"); an empty text stays
  // empty.
  static QString _formatSubtype(std::string_view subtype);
  static QString _getSuitSymbol(std::string_view suit);
  static std::string_view _getTypeIcon(std::string_view type);
  static std::string_view _getMaterialIcon(std::string_view material);
  static QColor _getMaterialColor(std::string_view material);
  static QString _getManifestIcon(std::string_view manifest);
  static std::string_view _getSlotTypeIcon(std::string_view slotType);
  static QColor _getSlotTypeColor(std::string_view slotType);
  static std::string_view castCostIcon(std::string_view costType);
  static QColor castCostColor(std::string_view costType);

  // The subtype badge: an item's slot type when its configuration names one, else the card's
  // subtype; none when neither is set (or set empty).
  static std::optional<QString> subtypeBadgeText(const CardModel& card);
  // "Jack", "Queen" or "King"; "?" for a missing or unknown rank, as the champion picker writes it.
  static QString heroRankWord(const std::optional<std::string>& rank);
  // The range an attack chip shows: none unless the manifest is a basic attack; then the range of
  // its attack configuration, else the card's attack range, else 1.
  static std::optional<std::int64_t> manifestRange(const CardStats& stats, std::string_view manifest);
  // "Any" for "any", else the slot type with its first character raised.
  static QString slotTooltip(std::string_view slotType);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* buildHeader();
  QWidget* buildBody();
  QWidget* buildArtSection();
  QWidget* buildFallback();
  QWidget* buildCastCostSection();
  QWidget* buildStatsSection();
  QWidget* buildEffectsSection();
  QWidget* buildSocketSection();
  QWidget* buildFooter();
  void refreshFooter();
  void layOut();
  void requestClose();

  CardRef _card;
  const DeckDraft* _deckDraft;
  std::function<void()> _onClose;
  std::function<void()> _onAddToDeck;
  QColor _karma;

  QWidget* _panel = nullptr;
  QWidget* _header = nullptr;
  QScrollArea* _body = nullptr;
  QWidget* _content = nullptr;
  QWidget* _footer = nullptr;
  QLabel* _inDeck = nullptr;
  QPushButton* _add = nullptr;
  bool _backdropPressed = false;
};

}  // namespace zv
