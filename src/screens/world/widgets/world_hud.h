#pragma once

#include <QColor>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screens/world/widgets/world_kept_picture.h"
#include "widgets/tap_area.h"
#include "world/world_overlays.h"
#include "world/world_state.h"

class QLabel;
class QVBoxLayout;

namespace zv::settings_views {
class ToggleSwitch;
class ValueSlider;
}  // namespace zv::settings_views

// The world map's own controls over the world view: small rounded buttons with an icon and a text
// (or an icon alone), the hint along the bottom, the status bar, the HUD's round buttons and the
// world's panels (menu, inventory, settings), drawn light on translucent black so that they read
// over a bright sky and a dark night alike. They are passive: they show what they are given and
// call back; the world screen decides what each callback does.
namespace zv::world {

class WorldHudButton final : public TapArea {
 public:
  static constexpr int kHeight = 36;
  static constexpr int kTextPixelSize = 14;
  static constexpr int kIconSize = 20;
  // The fill of a button that is off: black at 55 %.
  static constexpr QRgb kOffFill = 0x8C000000;

  // An empty `text` makes a round button showing only the icon.
  WorldHudButton(std::string iconName, QString text, QWidget* parent = nullptr);

  void setText(const QString& text);
  const QString& text() const { return _text; }
  void setFill(const QColor& fill);
  const QColor& fill() const { return _fill; }
  const std::string& iconName() const { return _iconName; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void drawButton(QPainter& painter, const QColor& fill) const;

  std::string _iconName;
  QString _text;
  QColor _fill = QColor::fromRgba(kOffFill);
  WorldKeptPicture _kept;
};

// The one line of help along the bottom of the world: small light text in a rounded translucent
// black label, sized to its text. It lets taps through to the world below. The interaction prompt
// is one too, in the highlight's ink.
class WorldHint final : public QWidget {
 public:
  static constexpr int kTextPixelSize = 13;
  static constexpr QRgb kHintInk = 0xDDFFFFFF;
  static constexpr QRgb kPromptInk = 0xFFFFD54F;

  explicit WorldHint(QWidget* parent = nullptr, QColor ink = QColor::fromRgba(kHintInk));

  void setText(const QString& text);
  const QString& text() const { return _text; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
  QColor _ink;
  WorldKeptPicture _kept;
};

// What the status bar shows.
struct WorldStatusContent {
  std::string planet;
  std::string timeOfDay;
  std::optional<std::string> date{};
  std::optional<std::string> money{};
  std::int64_t level = 1;
  std::optional<std::string> deckName{};

  bool operator==(const WorldStatusContent&) const = default;
};

// The one-line strip at the top of the world: where and when the player is, the money, the duel
// level and the active deck, each an accent icon and a white text cut with an ellipsis at the
// segment's widest, the segments wrapping centred. It lets taps through.
class WorldStatusBar final : public QWidget {
 public:
  static constexpr int kMaxWidth = 640;
  static constexpr int kSegmentMaxWidth = 200;
  static constexpr int kDateMaxWidth = 260;
  static constexpr int kDeckMaxWidth = 150;
  static constexpr int kIconSize = 15;
  static constexpr int kTextPixelSize = 13;
  static constexpr int kSegmentGap = 14;
  static constexpr int kLineGap = 2;

  struct Segment {
    std::string icon;
    QColor accent;
    QString text;
    // The text as drawn: the whole of it, or its start and an ellipsis.
    QString shown;
    int maxWidth = kSegmentMaxWidth;

    bool operator==(const Segment&) const = default;
  };

  explicit WorldStatusBar(QWidget* parent = nullptr);

  void setContent(const WorldStatusContent& content);
  const std::vector<Segment>& segments() const { return _segments; }
  // The width the segment's text takes on the bar.
  static double textWidth(const QString& text);

  // At most `kMaxWidth`, or `width` when that is less; as high as its lines.
  QSize sizeFor(int width) const;
  QSize sizeHint() const override { return sizeFor(kMaxWidth); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Placed {
    std::size_t segment;
    QRectF box;
  };
  std::vector<Placed> placeSegments(int width) const;
  double segmentWidth(const Segment& segment) const;
  void drawBar(QPainter& painter) const;

  std::vector<Segment> _segments;
  WorldKeptPicture _kept;
};

// The HUD's column of three round buttons at the lower right: "Inventory", "Cards & Decks" and
// "Menu", each named by its tooltip.
class WorldHudButtons final : public QWidget {
 public:
  static constexpr int kIconSize = 26;
  static constexpr int kPadding = 13;
  static constexpr int kDiameter = kIconSize + 2 * kPadding;
  static constexpr int kGap = 12;

  WorldHudButtons(std::function<void(WorldHudAction)> onAction, QWidget* parent = nullptr);

  TapArea* button(WorldHudAction action) const { return _buttons[static_cast<std::size_t>(action)]; }

  QSize sizeHint() const override { return {kDiameter, 3 * kDiameter + 2 * kGap}; }

 private:
  std::array<TapArea*, 3> _buttons{};
};

// A view over the world whose panel hides the world wholly somewhere: no pixel of the world shows
// there, so the world view leaves out what moves beneath it when it asks for a paint.
class HidesWorld {
 public:
  // The part of the view, in its own coordinates, that nothing of the world shows through.
  virtual QRegion worldHidden() const = 0;

 protected:
  HidesWorld() = default;
  HidesWorld(const HidesWorld&) = default;
  HidesWorld& operator=(const HidesWorld&) = default;
  ~HidesWorld() = default;
};

// The whole pixels inside a rounded box of `fill` that its corners and its border line (of `border`
// width, on the box's edge) leave to the fill alone; empty unless the fill is opaque.
QRegion opaqueInside(const QRectF& box, double radius, double border, QRgb fill);

// The common frame of the world's panels: a dim barrier over the whole view, whose tap closes the
// panel, and over it, centred, a dark rounded panel that keeps its taps to itself. With its 24
// pixels of margin the panel is at most `maxWidth` wide and 560 high. The panel is opaque, so the
// world view leaves out what drifts beneath it.
class Modal : public QWidget, public HidesWorld {
 public:
  static constexpr int kMargin = 24;
  static constexpr int kMaxHeight = 560;
  static constexpr int kPadding = 18;
  static constexpr QRgb kBarrier = 0x8C000000;
  static constexpr QRgb kPanelFill = 0xFF1A1C24;
  static constexpr QRgb kPanelBorder = 0x33FFFFFF;

  Modal(std::function<void()> onClose, int maxWidth, QWidget* parent = nullptr);

  // The panel the content goes on, in a column.
  QWidget* panel() const { return _panel; }
  QVBoxLayout* content() const { return _content; }
  QRect panelRect() const;
  void close() const;
  QRegion worldHidden() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placePanel();

  std::function<void()> _onClose;
  int _maxWidth;
  QWidget* _panel;
  QVBoxLayout* _content;
  bool _pressed = false;
};

// A panel's close cross of `ink` on a faint disc while the pointer is over it.
class WorldCloseButton final : public TapArea {
 public:
  WorldCloseButton(int size, QColor ink, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor _ink;
};

// A panel's ground: a rounded box of `fill` with a `border` line. It keeps its presses, so a tap on
// it never reaches the dim around it.
class WorldPanelBox final : public QWidget {
 public:
  static constexpr double kRadius = 16;
  static constexpr double kBorder = 1.5;

  WorldPanelBox(QRgb fill, QRgb border, QWidget* parent);

  // What its fill hides, in its own coordinates.
  QRegion opaqueInside() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // The rounded box's edge: its line lies wholly inside the widget.
  QRectF outline() const;

  QRgb _fill;
  QRgb _border;
};

// A panel's title row: the title, white and bold, at the left and a close cross at the right.
QWidget* panelHeader(const QString& title, std::function<void()> onClose, QWidget* parent);

// A full-width outlined button, its icon and text left-aligned; in red for what leaves or wipes.
class WorldPanelButton final : public TapArea {
 public:
  static constexpr int kHeight = 40;
  static constexpr int kTextPixelSize = 15;

  WorldPanelButton(std::string icon, QString text, QColor ink, QWidget* parent = nullptr);

  const QString& text() const { return _text; }
  const std::string& icon() const { return _icon; }
  const QColor& ink() const { return _ink; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string _icon;
  QString _text;
  QColor _ink;
};

// The world's menu: "Resume" down to "Settings", a divider, and "Quit to Main Menu" in red.
class WorldMenuOverlay final : public Modal {
 public:
  static constexpr int kMaxWidth = 320;

  WorldMenuOverlay(std::function<void()> onClose, std::function<void(WorldMenuEntry)> onEntry,
                   QWidget* parent = nullptr);

  WorldPanelButton* entryButton(WorldMenuEntry entry) const;

 private:
  std::vector<std::pair<WorldMenuEntry, WorldPanelButton*>> _entries;
};

// The item bag: ten slots, five a row, then the selected item's details and its actions. The
// selection is a place in the bag and lasts while the overlay stays open.
class WorldInventoryOverlay final : public Modal {
 public:
  static constexpr int kMaxWidth = 460;
  static constexpr int kSlots = 10;
  static constexpr int kSlotsPerRow = 5;
  static constexpr int kSlotGap = 8;
  static constexpr int kDetailMinHeight = 88;
  static constexpr QRgb kSelectedBorder = 0xFFFFC107;

  using OnAction = std::function<void(const InvItem& item, const ItemAction& action)>;

  WorldInventoryOverlay(std::vector<InvItem> items, std::function<void()> onClose, OnAction onAction,
                        QWidget* parent = nullptr);

  // The rows after a change; the same place stays selected.
  void setItems(std::vector<InvItem> items);
  const std::vector<InvItem>& items() const { return _items; }
  std::optional<std::size_t> selected() const { return _selected; }
  // Taps the slot; an empty one does nothing.
  void tapSlot(std::size_t index);
  TapArea* slot(std::size_t index) const { return _slots[index]; }
  // The detail panel's texts and buttons, as shown now.
  QString detailName() const;
  QString detailCount() const;
  QString detailDescription() const;
  QString emptyDetailText() const;
  // The item's action buttons, with their labels.
  const std::vector<TapArea*>& actionButtons() const { return _actions; }
  const QStringList& actionLabels() const { return _actionLabels; }

 private:
  void refreshDetail();
  const InvItem* selectedItem() const;

  std::vector<InvItem> _items;
  std::optional<std::size_t> _selected;
  OnAction _onAction;
  std::array<TapArea*, kSlots> _slots{};
  QWidget* _detail = nullptr;
  QLabel* _empty = nullptr;
  QWidget* _filled = nullptr;
  QLabel* _icon = nullptr;
  QLabel* _name = nullptr;
  QLabel* _count = nullptr;
  QLabel* _description = nullptr;
  QWidget* _actionRow = nullptr;
  std::vector<TapArea*> _actions;
  QStringList _actionLabels;
};

// The three volumes of the settings overlay.
enum class WorldVolume { master, music, sfx };

// What the settings overlay is given and calls.
struct WorldSettingsPorts {
  // The volumes and the persistence switch as they stand when the overlay opens.
  double master = 1.0;
  double music = 1.0;
  double sfx = 1.0;
  bool persist = false;
  std::function<void()> onClose{};
  std::function<void(WorldVolume volume, double value)> onVolume{};
  std::function<void(bool persist)> onPersistChanged{};
  std::function<void()> onToggleFullscreen{};
  // The reset, with its confirmation.
  std::function<void()> onReset{};
};

// The world's settings: the audio volumes, "Persist world", "Toggle Fullscreen" and "Reset world
// data". It reads the values once, when it opens, and keeps what the player sets.
class WorldSettingsOverlay final : public Modal {
 public:
  static constexpr int kMaxWidth = 380;
  static constexpr int kLabelWidth = 56;
  static constexpr int kPercentWidth = 34;

  explicit WorldSettingsOverlay(WorldSettingsPorts ports, QWidget* parent = nullptr);

  // The volume as a whole percentage: 0.555 reads "56".
  static QString percentText(double value);

  double volume(WorldVolume volume) const { return _volumes[static_cast<std::size_t>(volume)]; }
  bool persist() const { return _persist; }
  settings_views::ValueSlider* slider(WorldVolume volume) const { return _sliders[static_cast<std::size_t>(volume)]; }
  QLabel* percentLabel(WorldVolume volume) const { return _percents[static_cast<std::size_t>(volume)]; }
  settings_views::ToggleSwitch* persistSwitch() const { return _persistSwitch; }
  WorldPanelButton* fullscreenButton() const { return _fullscreen; }
  WorldPanelButton* resetButton() const { return _reset; }

 private:
  void setVolume(WorldVolume volume, double value);

  WorldSettingsPorts _ports;
  std::array<double, 3> _volumes{};
  bool _persist = false;
  std::array<settings_views::ValueSlider*, 3> _sliders{};
  std::array<QLabel*, 3> _percents{};
  settings_views::ToggleSwitch* _persistSwitch = nullptr;
  WorldPanelButton* _fullscreen = nullptr;
  WorldPanelButton* _reset = nullptr;
};

// The world's dialogue barrier: the whole view, taking every tap while a dialogue plays.
class WorldDialogueBarrier final : public QWidget {
 public:
  explicit WorldDialogueBarrier(std::function<void()> onTap, QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void()> _onTap;
  bool _pressed = false;
};

// The font of the world's controls, `pixelSize` pixels high.
QFont worldHudFont(int pixelSize, int weight = QFont::Normal);

}  // namespace zv::world
