#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <string_view>

#include "models/card_model.h"

class QScrollArea;

namespace zv {

class Scheduler;

// What the player may do with the card shown, as the match hand decides it; the dialog shows the
// buttons and calls back, deciding nothing.
struct CardDetailActions {
  bool canAfford = true;         // Play reads "Play" and works; otherwise "Can't Afford", disabled
  bool alreadyEquipped = false;  // the possessed item is bound to a unit on the field
  std::function<void()> onDiscard{};
  std::function<void()> onPlay{};
  bool showDiscard = false;
  bool showPlay = false;
};

// The modal panel that shows one card in full: header, banners, art, stats, structure chips,
// badges, flavour, description or effects, and the Discard and Play buttons. It lies over the
// whole window on a dimmed barrier; a click on the barrier, the close button or Escape closes it.
// Each section is a named child, present only when the card's data calls for it.
class CardDetailDialog final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPanelWidth = 350;
  static constexpr int kMaxPanelHeight = 600;
  static constexpr int kBorderWidth = 3;

  // Opens the dialog over the window of `context` and returns at once; the caller gets no result
  // and need not keep the pointer (the dialog deletes itself once closed). The art's developer
  // copy is looked for on `scheduler`.
  static CardDetailDialog* show(QWidget* context, Scheduler& scheduler, CardRef card, CardDetailActions actions);

  // The colour of the panel's border, glow, header, type text, art box and karma badge.
  static QColor karmaColor(std::string_view karma);
  static QColor _getRarityColor(std::string_view rarity);
  // 950 reads "950"; from 1000 on, thousands to one decimal, ".0" dropped, then "k" (1234 → "1.2k").
  static QString _formatSpeed(std::int64_t speed);
  // The first character raised ("slash" → "Slash").
  static QString _capitalize(std::string_view text);
  // The art box's icon when the card has no art or it will not load.
  static std::string_view _getCardIcon(const CardModel& card);

  const CardRef& card() const { return _card; }
  QWidget* panel() const { return _panel; }
  QScrollArea* scrollArea() const { return _scroll; }

 Q_SIGNALS:
  void closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  CardDetailDialog(QWidget* window, Scheduler& scheduler, CardRef card, CardDetailActions actions);

  void layOut();
  QWidget* buildContent(Scheduler& scheduler);
  QWidget* buildHeader();
  QWidget* buildBanner(bool equipped);
  QWidget* buildArtBox(Scheduler& scheduler);
  QWidget* buildStats();
  QWidget* buildStructureChips();
  QWidget* buildBadgeRow();
  QWidget* buildEffects();
  QWidget* buildButtons();
  // Closes the dialog first, then runs `action` (when there is one).
  void closeThen(const std::function<void()>& action);

  CardRef _card;
  CardDetailActions _actions;
  QColor _karma;
  QWidget* _panel = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _content = nullptr;
  bool _closing = false;
};

}  // namespace zv
