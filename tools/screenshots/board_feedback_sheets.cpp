/*
 * Shows the effects, combat numbers and socket popups drawn over a board, first together and then
 * kind by kind. Pages are built before their feedback starts: steps are put on the scene's
 * scheduler, each a set lead before the picture's moment, so everything is caught part of the way
 * through. On the second page a FeedbackStrip owns the three controllers and lays their overlays
 * over a painted patch of board, while RunUpPainter keeps painting the page so that particles
 * move. The scenes must use the same picture moment as the steps, or the feedback would be missed.
 */
#include "board_feedback_sheets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

#include "core/async/wait.h"
#include "feedback_board.h"
#include "vfx/painting/hitsplat_overlay.h"
#include "vfx/painting/socket_notification_overlay.h"
#include "vfx/painting/vfx_renderer.h"
#include "vfx/vfx_database.h"

namespace zv::screenshots {
namespace {

// Feedback is staged to be on show at this moment of the picture.
constexpr std::int64_t kBoardFeedbackSheetsPictureMs = 3000;
// Room above the popups' cells for their glow.
constexpr int kPopupRoom = 40;
// Room above the numbers' cells for their rise.
constexpr int kNumberRoom = 24;

std::unique_ptr<QWidget> buildBoardFeedback(SceneContext& context) {
  auto page = std::make_unique<SheetPage>(
      QStringLiteral("Board feedback"),
      QStringLiteral("Everything the match draws over the board, bottom to top: unit overlays, effects with their "
                     "particles and suit mark, floating combat numbers and a socket's \u201CTRIGGERED!\u201D popup."),
      context.size);
  // The board takes what the page leaves below its title, as the match screen gives it its height.
  const int room = context.size.height() - page->px(150);
  // The cell size is derived from the height left over, so the board fits the page. The layout
  // takes ownership when the widget is added, which is why it is made without a parent.
  auto* board = new FeedbackBoard(context.scheduler, context.frames, FeedbackBoard::cellFor(room), shippedCard);
  // Staged for the same moment the scene is registered with below; the two must stay equal.
  board->stage(kBoardFeedbackSheetsPictureMs, true);
  page->body()->addWidget(board, 0, Qt::AlignHCenter);
  page->body()->addStretch(1);
  return page;
}

// A strip of board cells with samples standing every `spacing` cells of its middle row, each
// captioned below, and the three feedback layers over it as the board lays them.
class FeedbackStrip : public QWidget {
 public:
  // `extra` cells on the right give room to the long numbers, which reach right of their cell.
  // `top` pixels above the cells leave room for what opens above them (a popup's glow).
  FeedbackStrip(int samples, int spacing, int rows, double scale, SceneContext& context, int extra = 0, int top = 0)
      : _scale(scale),
        _top(top),
        _spacing(spacing),
        _rows(rows),
        _columns(spacing * samples + extra),
        _vfx(std::make_unique<VfxController>(context.scheduler, makeSilentVfxSound())),
        _hits(std::make_unique<HitsplatController>(context.scheduler)),
        _sockets(std::make_unique<SocketNotificationController>(context.scheduler)) {
    const int c = cell();
    // Cells lie one pixel apart with no gap after the last, hence the -1. At scale 1 the numbers'
    // strip has 4 * 7 + 2 = 30 columns of 48, so it is 30 * 49 - 1 = 1469 wide; its height is 24 +
    // 97 for the cells and 44 for the captions, 165 in all.
    setFixedSize(_columns * (c + 1) - 1,
                 _top + _rows * (c + 1) - 1 + std::max(40, static_cast<int>(std::ceil(44 * scale))));
    // Covers the room on top and the cells but not the caption band, so nothing in the three
    // layers is drawn over the captions.
    const QRect board(0, 0, width(), _top + _rows * (c + 1) - 1);
    // Captures by value because the overlays keep it after the constructor ends. At scale 1 with
    // 24 on top, row 1 and column 2 give x = 2 * 49 = 98 and y = 24 + 49 = 73.
    const auto corner = [c, top](int row, int col) { return QPointF(col * (c + 1), top + row * (c + 1)); };
    auto* effects = new VfxRenderer(*_vfx, context.frames, this);
    effects->setGeometry(board);
    effects->setCellMapping(corner, QSizeF(c, c));
    // A fixed seed gives the particles the same random sequence on each run, so that pictures can
    // be compared.
    effects->setParticleRandom(Random(7));
    auto* hits = new HitsplatOverlay(*_hits, context.frames, this);
    hits->setGeometry(board);
    hits->setCellAnchor(
        [c](const Position& at) { return QPointF(at.col * (c + 1) + c / 2.0, at.row * (c + 1) + 0.3 * c); });
    auto* popups = new SocketNotificationOverlay(*_sockets, context.frames, this);
    popups->setGeometry(board);
    popups->setCellOrigin([corner](const Position& at) { return corner(at.row, at.col); }, c);
    // Started only when its renderer is in place and knows how cells map to pixels.
    _vfx->initialize();
  }
  // Disposes the controllers while the unique_ptrs still hold them; they are released right after
  // this body ends.
  ~FeedbackStrip() override {
    _vfx->dispose();
    _hits->dispose();
    _sockets->dispose();
  }

  // The cell of sample `i` on the row `row` from the top.
  Position cellOf(int sample, int row) const { return {row, _spacing * sample + _spacing / 2}; }
  // These references are valid as long as the strip lives. The scheduled steps capture them, so
  // the strip has to stay on its page until the steps have run.
  VfxController& effects() { return *_vfx; }
  HitsplatController& hitsplats() { return *_hits; }
  SocketNotificationController& notifications() { return *_sockets; }

  // Placed by hand, since the strip has no layout. Each sample has a band as wide as its spacing,
  // less 2 pixels on both sides: at scale 1 and a spacing of 4, sample 1 starts at 4 * 49 + 2 =
  // 198 and is 192 wide. The strip must have its samples' full columns for the bands to fit.
  void caption(int sample, const QString& title, const QString& detail) {
    const int c = cell();
    const int left = sample * _spacing * (c + 1) + 2;
    const int width = _spacing * (c + 1) - 4;
    const int top = _top + _rows * (c + 1) + static_cast<int>(6 * _scale);
    // Text shrinks with the page but not below 11 pixels: at scale 0.5 the heading would be 7 and
    // is drawn at 11.
    auto* heading = makeCaption(title, std::max(11, static_cast<int>(std::lround(14 * _scale))), kInk, true);
    heading->setParent(this);
    heading->setAlignment(Qt::AlignHCenter);
    heading->setGeometry(left, top, width, heading->sizeHint().height());
    auto* note = makeCaption(detail, std::max(11, static_cast<int>(std::lround(12 * _scale))), kMuted);
    note->setParent(this);
    note->setAlignment(Qt::AlignHCenter);
    // Stands directly under the heading by its real height, so a larger font does not make the two
    // overlap.
    note->setGeometry(left, top + heading->sizeHint().height(), width, note->sizeHint().height());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const int c = cell();
    // This dark ground shows through the one-pixel gaps between the cells and so draws the grid
    // lines. The room above the cells is left unpainted.
    painter.fillRect(QRect(0, _top, width(), _rows * (c + 1) - 1), QColor(0xFF0B0F0C));
    for (int row = 0; row < _rows; ++row) {
      for (int col = 0; col < _columns; ++col) {
        // Chequered by the parity of row plus column: {0, 0} gets the first tone, {0, 1} and {1,
        // 0} the second.
        const QColor tone = (row + col) % 2 == 0 ? QColor(0xFF34502F) : QColor(0xFF3B5A35);
        painter.fillRect(QRect(col * (c + 1), _top + row * (c + 1), c, c), tone);
      }
    }
  }

 private:
  // Rounded to whole pixels so that the gaps stay even; a scale of 0.75 gives cells of 36.
  int cell() const { return static_cast<int>(std::lround(48 * _scale)); }

  double _scale;
  int _top;
  int _spacing;
  int _rows;
  int _columns;
  std::unique_ptr<VfxController> _vfx;
  std::unique_ptr<HitsplatController> _hits;
  std::unique_ptr<SocketNotificationController> _sockets;
};

// Paints the page every frame of the run-up to its picture, as a window would: the particles move
// only as their layer is painted.
class RunUpPainter : public QObject {
 public:
  // Being a child of the page, it is deleted with it, so the page pointer held by the callback
  // needs no other owner.
  RunUpPainter(QWidget* page, FrameTicker& frames) : QObject(page) {
    _frames = frames.addFrameCallback([this, page](std::int64_t) {
      // Allocated again only when the page's size changes, not on each frame.
      if (_image.size() != page->size()) _image = QImage(page->size(), QImage::Format_ARGB32_Premultiplied);
      // The image itself is never used; it is rendered for the sake of the paint events, which
      // move the particles on.
      page->render(&_image);
    });
  }

 private:
  QImage _image;
  // Kept as a member so that the subscription lasts as long as the painter does.
  Subscription _frames;
};

// Everything is set going so that it is on show when the picture is taken.
void at(SceneContext& context, std::int64_t leadMs, std::function<void()> step) {
  // The delay counts from the call, made while the page is built: a lead of 480 starts the step
  // after 3000 - 480 = 2520 ms. A larger lead means an earlier start, and it must stay below 3000.
  context.scheduler.startTimer(kBoardFeedbackSheetsPictureMs - leadMs, std::move(step));
}

std::unique_ptr<QWidget> buildFeedbackParts(SceneContext& context) {
  auto page = std::make_unique<SheetPage>(
      QStringLiteral("Feedback parts"),
      QStringLiteral("Each kind on its own: the combat numbers in their styles with the side dot of whoever caused "
                     "them, the socket popups by karma, and the ways an effect layer draws."),
      context.size);
  const double s = page->scale();
  // The effects have to be known before any is played, so this is finished before the steps are
  // scheduled.
  runToCompletion(context.scheduler, VfxDatabase::instance().initialize());

  page->body()->addWidget(heading(QStringLiteral("Combat numbers"), *page));
  auto* numbers = new FeedbackStrip(7, 4, 2, s, context, 2, kNumberRoom);
  HitsplatController& hits = numbers->hitsplats();
  // One row for each sample: its two caption lines and the call that shows it. The functions take
  // the unit's id as an argument, so that the loop can give each sample its own.
  const struct {
    QString title;
    QString detail;
    std::function<void(HitsplatController&, Position, const std::string&)> show;
  } kinds[] = {
      {QStringLiteral("Damage"), QStringLiteral("no manifest"),
       [](HitsplatController& h, Position p, const std::string& u) {
         // The source id tells which side caused the number, here player 2; the unit struck is the
         // separate id u.
         h.showDamage(12, p, u, HitsplatOptions{.sourceInstanceId = std::string("player2_unit_3")});
       }},
      {QStringLiteral("Fire"), QStringLiteral("manifest colours"),
       [](HitsplatController& h, Position p, const std::string& u) {
         h.showDamage(
             8, p, u,
             HitsplatOptions{.manifest = std::string("fire"), .sourceInstanceId = std::string("player1_unit_2")});
       }},
      {QStringLiteral("Raw damage"), QStringLiteral("ignores defence"),
       [](HitsplatController& h, Position p, const std::string& u) {
         h.showRawDamage(3, p, u, std::string("player2_unit_9"));
       }},
      {QStringLiteral("Healing"), QStringLiteral("from player 1"),
       [](HitsplatController& h, Position p, const std::string& u) {
         h.showHealing(6, p, u, std::string("player1_unit_4"));
       }},
      {QStringLiteral("Blocked"), QStringLiteral("no value"),
       [](HitsplatController& h, Position p, const std::string& u) { h.showBlocked(std::nullopt, p, u); }},
      {QStringLiteral("Gold"), QStringLiteral("from a kill"),
       [](HitsplatController& h, Position p, const std::string& u) { h.showGoldGain(4, p, u); }},
      {QStringLiteral("Stolen"), QStringLiteral("by an item"),
       [](HitsplatController& h, Position p, const std::string& u) { h.showGoldSteal(2, p, u, "player1_unit_7"); }},
  };
  // The 7 is also the number of rows above and of samples in the strip; a new kind needs all three
  // raised together.
  for (int i = 0; i < 7; ++i) {
    numbers->caption(i, kinds[i].title, kinds[i].detail);
    // Row 1 is the lower of the two, leaving a row of cells as well as the room on top for a
    // number to rise into. Sample 1 lands in column 4 * 1 + 2 = 6.
    const Position cell = numbers->cellOf(i, 1);
    // The table is gone by the time the step runs, so the function is copied; the controller is
    // taken by reference because the strip on the page owns it.
    at(context, 480, [&hits, show = kinds[i].show, cell, i] { show(hits, cell, "sample_" + std::to_string(i)); });
  }
  page->body()->addWidget(numbers, 0, Qt::AlignHCenter);

  page->body()->addWidget(heading(QStringLiteral("Socket popups"), *page));
  // At most three popups are live on one board, so the one without a card has a board of its own.
  auto* popupRow = new QWidget;
  auto* popupLayout = new QHBoxLayout(popupRow);
  popupLayout->setContentsMargins(0, 0, 0, 0);
  popupLayout->setSpacing(page->px(24));
  // Six rows, because a popup opens above its cell: the cell used is in the bottom row, with five
  // rows and the room on top above it.
  auto* popups = new FeedbackStrip(3, 5, 6, s, context, 0, kPopupRoom);
  auto* cardless = new FeedbackStrip(1, 5, 6, s, context, 0, kPopupRoom);
  // A card without effects has no text to show, so this yields nothing instead of reading the
  // front of an empty list.
  const auto firstText = [](const CardRef& card) {
    return card->effects.empty() ? std::nullopt : std::optional<std::string>(card->effects.front().description);
  };
  // The strip is part of the row because the samples are split over two boards, and sample counts
  // within that strip. A null card is a case of its own, not an error.
  const struct {
    FeedbackStrip* strip;
    int sample;
    CardRef card;
    QString title;
    QString detail;
    bool text;
  } cards[] = {{popups, 0, shippedCard("socket_white_sanctuary_bell"), QStringLiteral("White"),
                QStringLiteral("gold, with its text"), true},
               {popups, 1, shippedCard("socket_black_war_drums"), QStringLiteral("Black"),
                QStringLiteral("violet, with its text"), true},
               {popups, 2, shippedCard("socket_neutral_watchtower"), QStringLiteral("Neutral"),
                QStringLiteral("slate, no text"), false},
               {cardless, 0, nullptr, QStringLiteral("No card"), QStringLiteral("karma gradient, spell glyph"), true}};
  for (int i = 0; i < 4; ++i) {
    FeedbackStrip* strip = cards[i].strip;
    strip->caption(cards[i].sample, cards[i].title, cards[i].detail);
    const Position cell = strip->cellOf(cards[i].sample, 5);
    const CardRef card = cards[i].card;
    // Without a card the popup still needs a name and a karma, so fixed ones stand in.
    const std::string name = card ? card->name : std::string("Hidden Rune");
    const std::string karma = card ? card->karma : std::string("black");
    // The flag is looked at first: with it off there is no text even if the card has one, as for
    // Neutral. Otherwise the text is the card's first effect, or a fixed line when there is no
    // card.
    const std::optional<std::string> text =
        !cards[i].text ? std::nullopt : (card ? firstText(card) : std::optional<std::string>("A rune answers."));
    SocketNotificationController& sockets = strip->notifications();
    // Leads grow by 100, so the first popup starts last: sample 0 after 2400 ms and the cardless
    // one after 2100. Each is therefore caught at a slightly different age.
    at(context, 600 + 100 * i,
       [&sockets, card, name, karma, text, cell] { sockets.showNotification(card, name, text, karma, cell); });
  }
  popupLayout->addWidget(popups);
  popupLayout->addWidget(cardless);
  page->body()->addWidget(popupRow, 0, Qt::AlignHCenter);

  page->body()->addWidget(heading(QStringLiteral("Effect layers"), *page));
  auto* layers = new FeedbackStrip(5, 4, 3, s, context);
  VfxController& vfx = layers->effects();
  const struct {
    const char* effect;
    // Each effect has a lead of its own, so that each is caught at a chosen point of its run: the
    // projectile starts after 2830 ms, the aura after 2700.
    std::int64_t leadMs;
    QString title;
    QString detail;
    bool fromSide;
    const char* suit;
  } shown[] = {
      {"frost_bolt", 170, QStringLiteral("Projectile"), QStringLiteral("sparks at its target"), true, ""},
      {"lightning_burst", 160, QStringLiteral("Impact"), QStringLiteral("burst and particles"), false, ""},
      {"divine_intervention", 300, QStringLiteral("Aura"), QStringLiteral("pulse and ring"), false, ""},
      {"summon_default", 250, QStringLiteral("Suit mark"), QStringLiteral("the card's hearts"), false, "hearts"},
      {"explosion_shadow", 200, QStringLiteral("Shadow burst"), QStringLiteral("layers and smoke"), false, "spades"}};
  for (int i = 0; i < 5; ++i) {
    layers->caption(i, shown[i].title, shown[i].detail);
    const Position target = layers->cellOf(i, 1);
    // One row below the target and one column to its left, so a projectile crosses the picture at
    // a slant: for sample 0 it goes from {2, 1} to {1, 2}. Played only for rows marked fromSide;
    // the others have no source at all.
    const Position source{2, target.col - 1};
    // Turned into a string that the step can hold by value after the table is gone.
    const std::string id = shown[i].effect;
    const bool fromSide = shown[i].fromSide;
    const std::string suit = shown[i].suit;
    at(context, shown[i].leadMs, [&vfx, id, target, source, fromSide, suit] {
      VfxPlayRequest request{.effectId = id, .target = target};
      if (fromSide) request.source = source;
      if (!suit.empty()) request.suit = suit;
      vfx.playEffect(request);
    });
  }
  page->body()->addWidget(layers, 0, Qt::AlignHCenter);
  page->body()->addStretch(1);
  // The page is returned to the caller, so the step takes the bare pointer to the widget and not
  // the unique_ptr.
  QWidget* shownPage = page.get();
  FrameTicker& frames = context.frames;
  // Painting begins at 2300 ms, before the earliest effect at 2700, so that no particle misses a
  // frame of its run. The painter attaches itself to the page, so its pointer need not be kept.
  at(context, 700, [shownPage, &frames] { new RunUpPainter(shownPage, frames); });
  return page;
}

}  // namespace

// The last field is the moment of the picture, the same constant that at() counts back from.
std::vector<Scene> boardFeedbackScenes() {
  return {Scene{"board_feedback", buildBoardFeedback, kBoardFeedbackSheetsPictureMs},
          Scene{"feedback_parts", buildFeedbackParts, kBoardFeedbackSheetsPictureMs}};
}

}  // namespace zv::screenshots
