#pragma once

#include <QColor>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "animation/animation_driver.h"
#include "core/async/subscription.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/position.h"
#include "screens/match/widgets/game_result_banner.h"

namespace zv {

class FrameTicker;

// --- Screen-size factors ----------------------------------------------------------------------------

// The centred banners' and the mulligan banner's factor: the smaller of W / 800 and H / 900, each
// clamped to 0.5 … 1.
double centredBannerScale(QSizeF screen);
// The targeting strips' factor: W / 800 clamped to 0.5 … 1.
double targetingStripScale(double screenWidth);
bool isTargetingStripCompact(double screenWidth);
bool isMulliganBannerCompact(QSizeF screen);

// --- The result's kind ------------------------------------------------------------------------------

// What the result banner needs to know of the match to choose its kind. The kind is decided by
// side, never by comparing names (two players may share one).
struct MatchResultSides {
  // The controller's mark of a drawn match: "Draw" as the winner's name, or no winning side.
  bool isDraw = false;
  std::optional<Player> winner;
  // The sides a person plays; none in a match of two computers.
  bool player1IsHuman = false;
  bool player2IsHuman = false;
  // The side this screen plays (or watches).
  Player humanPlayer = Player::player1;
  // A networked match: this machine plays `humanPlayer` whether a person or a computer moves it,
  // so the result is its own even when no side counts as human here.
  bool networked = false;
};
GameResultType gameResultTypeFor(const MatchResultSides& sides);

// --- Colour families --------------------------------------------------------------------------------

struct BannerFamily {
  QColor shade300;
  QColor shade700;
  QColor shade900;
  QColor main;

  static BannerFamily amber();
  static BannerFamily cyan();
  static BannerFamily blueGrey();
  static BannerFamily green();
  static BannerFamily purple();
};

// --- A banner with buttons ----------------------------------------------------------------------------

// The base of the banners that carry buttons: the subclass lays its buttons out at each paint,
// a press and a release on the same enabled button runs its action once the release has
// returned. Presses elsewhere on the widget are taken, so nothing under the banner gets them.
class MatchBannerWidget : public QWidget {
 public:
  struct Button {
    std::string id;
    QRectF rect;
    bool enabled = true;
    std::function<void()> action;
  };

  explicit MatchBannerWidget(QWidget* parent = nullptr);

  // The buttons as laid out now (the layout is worked out at each call).
  std::vector<Button> buttons() const;
  std::optional<Button> button(std::string_view id) const;
  // What a tap on the button does: nothing for a disabled or missing one.
  void press(std::string_view id);

 protected:
  virtual std::vector<Button> layoutButtons() const = 0;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::optional<std::string> _pressed;
};

// --- Centred banners ----------------------------------------------------------------------------------

struct CenteredBannerContent {
  BannerFamily family;
  std::string_view icon;
  QString title;
  QString subtitle;
};

// A card in the middle of the screen (set-up placement, waiting for the opponent, a remote unit
// acting, a unit to place). It takes no pointer input.
class CenteredPhaseBanner final : public QWidget {
 public:
  explicit CenteredPhaseBanner(CenteredBannerContent content, QWidget* parent = nullptr);

  const CenteredBannerContent& content() const { return _content; }
  double scale() const { return centredBannerScale(QSizeF(size())); }
  QRectF cardRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CenteredBannerContent _content;
};

// The set-up banners' content: waiting for the remote side, placing the champion or the castle.
CenteredBannerContent setupBannerContent(bool waitingForRemote, bool placingChampion);
CenteredBannerContent remoteActingBannerContent(const QString& title, const QString& message);
CenteredBannerContent unitPlacementBannerContent(const QString& cardName);

// --- Mulligan -----------------------------------------------------------------------------------------

struct MulliganBannerState {
  // The local player already used the mulligan in a networked match: only the waiting card.
  bool waiting = false;
  bool mulliganUsed = false;
  // The local player has at least 1 Flow.
  bool affordable = false;
  std::function<void()> onKeepHand;
  std::function<void()> onMulligan;
};

// The mulligan decision: "KEEP HAND" and "MULLIGAN (1⚡)", or the waiting card. Compact (no icon,
// buttons stacked) below 500 wide or high. It stands over the whole body but takes the pointer only
// over its card and glow, so the hand under it can be looked at while deciding.
class MulliganBanner final : public MatchBannerWidget {
 public:
  static constexpr const char* kKeepHand = "keepHand";
  static constexpr const char* kMulligan = "mulligan";

  explicit MulliganBanner(MulliganBannerState state, QWidget* parent = nullptr);

  const MulliganBannerState& state() const { return _state; }
  bool isCompact() const { return isMulliganBannerCompact(QSizeF(size())); }
  double scale() const { return centredBannerScale(QSizeF(size())); }
  QString title() const;
  QString subtitle() const;
  QRectF cardRect() const;
  // The card with its glow: where the banner draws and takes the pointer.
  QRect inputArea() const;

 protected:
  std::vector<Button> layoutButtons() const override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Layout;
  Layout layout() const;

  MulliganBannerState _state;
};

// --- Battle phase banner --------------------------------------------------------------------------------

struct BattleBannerContent {
  // "BATTLE PHASE (<i>/<n>)".
  int index = 1;
  int count = 1;
  // The unit's card name, or "Enemy Unit" when it is hidden.
  QString unitName;
  // The human player's name, "Enemy", the owner's name or "Neutral".
  QString ownerChip;
  bool own = false;
  bool hidden = false;
  int speed = 0;
  Position position{};
};

// The acting unit of the shared battle phase, in the quarter of the screen away from it.
class BattlePhaseBanner final : public QWidget {
 public:
  explicit BattlePhaseBanner(BattleBannerContent content, QWidget* parent = nullptr);

  const BattleBannerContent& content() const { return _content; }
  QString headline() const;
  QSize sizeHint() const override;
  // Where a banner of `size` stands in a screen of `screen`: below or above, left or right of
  // the half the unit is in; in the upper left, beside the layout settings button, never over it.
  static QRect placement(QSize screen, QSize size, Position unit, int handAreaFlex, int gameAreaFlex,
                         int actionPanelWidth);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BattleBannerContent _content;
};

// --- Targeting strips -----------------------------------------------------------------------------------

struct TargetingStripContent {
  std::string_view icon;
  // "TARGETING: <name>" or "BATTLE ABILITY: <name>"; the compact form shows the name alone.
  QString prefix;
  QString name;
  int validCount = 0;
  std::function<void()> onCancel;
};

TargetingStripContent spellTargetingStripContent(const QString& spellName, int validTargets,
                                                 std::function<void()> onCancel);
TargetingStripContent battleAbilityStripContent(const QString& unitCardName, int validTargets,
                                                std::function<void()> onCancel);

// A strip along the top of the screen while a spell or a battle ability is aimed: its name, the
// count of valid targets and CANCEL. It is laid out for the screen's width, `screenWidth`.
class TargetingStrip final : public MatchBannerWidget {
 public:
  static constexpr const char* kCancel = "cancel";

  TargetingStrip(TargetingStripContent content, double screenWidth, QWidget* parent = nullptr);

  const TargetingStripContent& content() const { return _content; }
  bool isCompact() const { return isTargetingStripCompact(_screenWidth); }
  double scale() const { return targetingStripScale(_screenWidth); }
  QString text() const;
  // "<n> valid"; none in the compact form.
  std::optional<QString> badgeText() const;
  QString cancelLabel() const;
  // The strip's height for that screen width (its shadow below included).
  static int heightFor(double screenWidth);

 protected:
  std::vector<Button> layoutButtons() const override;
  void paintEvent(QPaintEvent* event) override;

 private:
  TargetingStripContent _content;
  double _screenWidth;
};

// --- The Sun and Moon shift --------------------------------------------------------------------------------

// The card that marks the shift between the Sun and the Moon halves of a cycle. It grows and
// fades in over 800 ms from the moment it is made; repaints do not restart that. No pointer input.
class ZephynShiftOverlay final : public QWidget {
 public:
  static constexpr std::int64_t kEntranceMs = 800;

  ZephynShiftOverlay(FrameTicker& frames, bool isSun, int turnNumber, QWidget* parent = nullptr);
  ~ZephynShiftOverlay() override;

  bool isSun() const { return _isSun; }
  QString phaseTitle() const;
  // "Cycle <k> begins", k = (turn − 1) div 6 + 1.
  QString cycleText() const;
  static QString headline();
  // v: 0 to 1 over the entrance.
  double entrance() const { return _entrance.value(); }
  // The card at full size in the middle of the overlay, and where it draws, its glow included: all
  // a frame of the entrance repaints.
  QRectF cardRect() const;
  QRect paintedBounds() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _isSun;
  int _turnNumber;
  AnimationDriver _entrance;
  Subscription _frame;
};

// --- Response and standby prompts ----------------------------------------------------------------------------

struct ResponseOfferView {
  QString cardName;
  QString effectName;
};

struct ResponsePromptContent {
  // What the window answers ("Phase point", "Spell cast" …).
  QString heading;
  std::vector<ResponseOfferView> offers;
  // Activates the offer at that index.
  std::function<void(int)> onActivate;
  std::function<void()> onPass;
};

// While the local side holds priority in a response window with offers: each offer with ACTIVATE,
// and PASS, so the match never waits without a way on.
class ResponsePrompt final : public MatchBannerWidget {
 public:
  static constexpr int kWidth = 460;
  static constexpr const char* kPass = "pass";
  // "activate_<i>".
  static std::string activateId(int index);

  explicit ResponsePrompt(ResponsePromptContent content, QWidget* parent = nullptr);

  const ResponsePromptContent& content() const { return _content; }
  QSize sizeHint() const override;

 protected:
  std::vector<Button> layoutButtons() const override;
  void paintEvent(QPaintEvent* event) override;

 private:
  ResponsePromptContent _content;
};

// While the local side's standby phase waits on its optional effects: CONTINUE ends it.
class StandbyPrompt final : public MatchBannerWidget {
 public:
  static constexpr const char* kContinue = "continue";

  explicit StandbyPrompt(std::function<void()> onContinue, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  std::vector<Button> layoutButtons() const override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void()> _onContinue;
};

}  // namespace zv
