#pragma once

#include <QWidget>

#include <vector>

namespace zv {

class AvatarBuilderController;
class AvatarChoiceChip;
class AvatarRenderer;
class FrameTicker;

// The middle of the avatar builder: the body chips "Male" and "Female" over the whole avatar as it
// is dressed now, on a dark ground, over the chips of the display mode the player prefers. The
// preview always shows the full body, whichever mode is chosen.
class PaperDollPanel final : public QWidget {
 public:
  PaperDollPanel(AvatarBuilderController& controller, FrameTicker& frames, QWidget* parent = nullptr);

  // Reads the controller again; the preview loads again only for another loadout.
  void refresh();

  const std::vector<AvatarChoiceChip*>& bodyChips() const { return _bodyChips; }
  const std::vector<AvatarChoiceChip*>& displayModeChips() const { return _modeChips; }
  AvatarRenderer* preview() const { return _preview; }

 private:
  AvatarBuilderController& _controller;
  std::vector<AvatarChoiceChip*> _bodyChips;
  std::vector<AvatarChoiceChip*> _modeChips;
  AvatarRenderer* _preview = nullptr;
};

}  // namespace zv
