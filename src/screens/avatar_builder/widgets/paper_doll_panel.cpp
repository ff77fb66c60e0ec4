/*
 * Lays out the body chips, the avatar preview and the display mode chips in a column and keeps
 * them in step with the controller's loadout. A tap on a chip only tells the controller; the chips
 * and the preview change when refresh reads the loadout back. The two constant tables supply the
 * chips' labels and values, and their order ties each chip to its value.
 */
#include "screens/avatar_builder/widgets/paper_doll_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <array>
#include <optional>
#include <utility>

#include "builders/avatar_builder_controller.h"
#include "screens/avatar_builder/widgets/avatar_builder_look.h"
#include "widgets/avatar_renderer.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr int kDollCaptionPx = 13;
constexpr double kDollBoxRadius = 14;
constexpr int kDollBoxInset = 10;

// refresh matches chip i with entry i of these tables, so chips have to be created in table order,
// one for each entry.
constexpr std::array<std::pair<AvatarBodyType, const char*>, 2> kDollBodyChoices{
    {{AvatarBodyType::male, "Male"}, {AvatarBodyType::female, "Female"}}};
constexpr std::array<std::pair<AvatarDisplayMode, const char*>, 3> kDollModeChoices{
    {{AvatarDisplayMode::fullBody, "Full Body"},
     {AvatarDisplayMode::portrait, "Portrait"},
     {AvatarDisplayMode::customCrop, "Custom"}}};

QLabel* dollCaption(const QString& text, QWidget* parent) {
  auto* caption = new QLabel(text, parent);
  caption->setFont(viewFont(kDollCaptionPx, true));
  QPalette palette = caption->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(AvatarBuilderLook::kSubtleInk));
  caption->setPalette(palette);
  return caption;
}

// The rounded dark box the preview stands in.
class PaperDollBox final : public QWidget {
 public:
  explicit PaperDollBox(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("paperDollBox")); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(AvatarBuilderLook::kLine), 1));
    painter.setBrush(QColor::fromRgba(AvatarBuilderLook::kPreviewGround));
    // The half pixel inset puts the centre of the 1 pixel pen in the middle of a pixel row, so the
    // straight edges come out crisp and inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kDollBoxRadius, kDollBoxRadius);
  }
};

}  // namespace

PaperDollPanel::PaperDollPanel(AvatarBuilderController& controller, FrameTicker& frames, QWidget* parent)
    : QWidget(parent), _controller(controller) {
  setObjectName(QStringLiteral("paperDollPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(12);

  auto* bodyRow = new QHBoxLayout;
  bodyRow->setSpacing(8);
  bodyRow->addStretch(1);
  bodyRow->addWidget(dollCaption(QStringLiteral("Body: "), this));
  for (const auto& [type, label] : kDollBodyChoices) {
    auto* chip = new AvatarChoiceChip(QString::fromUtf8(label), QColor::fromRgba(material::kDeepPurple), this);
    // The lambda runs long after this pass of the loop, so it captures its own copy of the value.
    const AvatarBodyType chosen = type;
    connect(chip, &TapArea::tapped, this, [this, chosen] { _controller.setBodyType(chosen); });
    bodyRow->addWidget(chip);
    _bodyChips.push_back(chip);
  }
  bodyRow->addStretch(1);
  column->addLayout(bodyRow);

  auto* box = new PaperDollBox(this);
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(kDollBoxInset, kDollBoxInset, kDollBoxInset, kDollBoxInset);
  _preview =
      new AvatarRenderer(controller.loadout(), controller.itemRegistry(), controller.config(),
                         AvatarDisplayMode::fullBody, QColor::fromRgba(AvatarBuilderLook::kPreviewGround), frames, box);
  _preview->setObjectName(QStringLiteral("paperDollPreview"));
  boxLayout->addWidget(_preview);
  // The box is the only stretched entry of the column, so it takes the spare height while the chip
  // rows keep theirs.
  column->addWidget(box, 1);

  auto* modeRow = new QHBoxLayout;
  modeRow->setSpacing(8);
  modeRow->addStretch(1);
  modeRow->addWidget(dollCaption(QStringLiteral("Portrait Mode: "), this));
  for (const auto& [mode, label] : kDollModeChoices) {
    auto* chip = new AvatarChoiceChip(QString::fromUtf8(label), QColor::fromRgba(material::kTeal), this);
    const AvatarDisplayMode chosen = mode;
    connect(chip, &TapArea::tapped, this, [this, chosen] { _controller.setDisplayMode(chosen); });
    modeRow->addWidget(chip);
    _modeChips.push_back(chip);
  }
  modeRow->addStretch(1);
  column->addLayout(modeRow);
  // Marks the chips for the first time, so it needs both chip lists filled and the preview made.
  refresh();
}

// Safe to repeat: chips are simply set to match the loadout, each row comparing its own field, and
// a value that is in neither table leaves its row with no chip chosen.
void PaperDollPanel::refresh() {
  const AvatarLoadout& loadout = _controller.loadout();
  for (std::size_t i = 0; i < _bodyChips.size(); ++i)
    _bodyChips[i]->setChosen(kDollBodyChoices[i].first == loadout.bodyType);
  for (std::size_t i = 0; i < _modeChips.size(); ++i)
    _modeChips[i]->setChosen(kDollModeChoices[i].first == loadout.displayMode);
  // The comparison spares the preview from being handed a loadout it already has, so a refresh for
  // some other change doesn't make it start over.
  if (!(_preview->loadout() == loadout)) _preview->setLoadout(loadout);
}

}  // namespace zv
