#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "game/ai/ai_personality.h"
#include "screens/match/widgets/overlay_timeline.h"

namespace zv {

class AICharacterPortrait;
class FrameTicker;
class PlayerState;

// The two sides as the intro shows them: the left panel is always player 1 (the Sun side), the
// right one player 2 (the Moon side). The player states outlive the overlay.
struct PreBattleOverlayConfig {
  const PlayerState* player1State = nullptr;
  const PlayerState* player2State = nullptr;
  QString player1Name;
  QString player2Name;
  AIPersonalityRef player1Personality{};
  AIPersonalityRef player2Personality{};
  // A person plays the side (here or at the peer): the panel shows the person silhouette.
  bool player1IsPerson = false;
  bool player2IsPerson = false;
  // The person at this screen plays the side: the panel shows their saved avatar in the silhouette's
  // frame when `buildLocalAvatar` gives one.
  bool player1IsLocal = false;
  bool player2IsLocal = false;
  // The local player's saved avatar as a new widget the overlay then owns; null while they wear
  // nothing.
  std::function<QWidget*()> buildLocalAvatar;
};

// The intro's animated values at one moment.
struct PreBattleValues {
  double contentOpacity = 0;
  // Horizontal shifts before the scale factor: the left panel comes from −100, the right from +100.
  double leftSlide = 0;
  double rightSlide = 0;
  double vsScale = 0;
};

// The versus intro that opens a match: on black, the two players' panels (portrait or silhouette,
// name, champion and castle cards, relic, deck size) slide in from the sides, a red "VS" disc pops
// up between them, everything holds and then leaves the way it came. Its timeline is fixed at
// 6375 ms whatever the speed settings; `onComplete` runs once, at its end or when the overlay goes
// first (the controller ends the intro on its own timer too). It takes no pointer input.
class PreBattleOverlay final : public QWidget {
 public:
  static constexpr std::int64_t kDurationMs = 6375;
  static constexpr QRgb kSunColor = 0xFFFFC107;
  static constexpr QRgb kSunSecondColor = 0xFFFF9800;
  static constexpr QRgb kMoonColor = 0xFF2196F3;
  static constexpr QRgb kMoonSecondColor = 0xFF3F51B5;
  // The card back shown for a card without art.
  static constexpr const char* kPlaceholderArt = "assets/placeholder.png";

  PreBattleOverlay(FrameTicker& frames, PreBattleOverlayConfig config, std::function<void()> onComplete,
                   QWidget* parent = nullptr);
  PreBattleOverlay(const PreBattleOverlay&) = delete;  // its timeline points at it
  PreBattleOverlay& operator=(const PreBattleOverlay&) = delete;
  ~PreBattleOverlay() override;

  // s: the smaller of width / 1920 and height / 1080, each clamped to 0.4 … 1.
  static double scaleFor(QSizeF area);
  // The values at linear progress t (0 to 1) of the timeline.
  static PreBattleValues valuesAt(double t);
  // "Deck: <n> cards", n counting the deck and the hand.
  static QString deckText(const PlayerState& player);

  const PreBattleOverlayConfig& config() const { return _config; }
  double scale() const { return scaleFor(QSizeF(size())); }
  PreBattleValues values() const { return valuesAt(_timeline.progress()); }
  double progress() const { return _timeline.progress(); }
  bool isCompleted() const { return _timeline.isCompleted(); }
  // Whether the side (0 for player 1, 1 for player 2) shows the person silhouette.
  bool showsSilhouette(int side) const;
  // The local player's avatar drawn in the side's portrait frame; null when the side shows none.
  QWidget* localAvatar(int side) const;
  // The divider box's width and the portrait's side at the current size.
  double dividerWidth() const;
  double portraitSide() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Side {
    const PlayerState* state = nullptr;
    QString name;
    AIPersonalityRef personality;
    bool isPerson = false;
    QColor color;
    QColor second;
    bool isLeft = true;
    std::unique_ptr<AICharacterPortrait> portrait;
    std::unique_ptr<QWidget> avatar;
    QImage champion;
    QImage castle;
    // The panel as drawn for an area of `panelArea`, with room for its glow around it, and how many
    // of its parts are drawn in it so far.
    mutable QPixmap panel;
    mutable QSizeF panelArea;
    mutable int panelParts = 0;
  };

  // The parts of a panel in the order they are drawn, each over the ones before.
  enum class PanelPart { glow, face, portrait, name, champion, castle, relic, deck };
  static constexpr int kPanelParts = static_cast<int>(PanelPart::deck) + 1;

  void _completeOverlay();
  // The side's panel is drawn again, with what its portrait shows now.
  void _redrawPanel(Side& side);
  // The side's panel for an area of `area`: drawn once and then only moved and faded, since
  // nothing in it changes while the intro runs.
  const QPixmap& panelPicture(const Side& side, QSizeF area, double s) const;
  // Whether the side's panel is drawn whole for that area.
  static bool panelReady(const Side& side, QSizeF area);
  // Draws the next part of the side's panel for that area (a new area starts it afresh).
  void drawNextPanelPart(const Side& side, QSizeF area, double s) const;
  // How far the panel's glow may reach past its area.
  static double panelPad(double s) { return 96 * s; }
  // Below this the panels are too faint to miss while their pictures are being drawn.
  static constexpr double kSpreadOpacity = 0.1;
  // The side's panel box in an area of the screen at scale s.
  static QRectF panelBox(const Side& side, const QRectF& area, double s);
  // Paints one part of the side's panel in `area`.
  void paintPanel(QPainter& painter, const Side& side, const QRectF& area, double s, PanelPart part) const;
  void paintDivider(QPainter& painter, const QRectF& box, double s, double vsScale) const;

  PreBattleOverlayConfig _config;
  std::array<Side, 2> _sides;
  std::function<void()> _onComplete;
  bool _completed = false;
  bool _paintedOnce = false;
  OverlayTimeline _timeline;
};

}  // namespace zv
