#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <optional>
#include <string>
#include <string_view>

#include "models/card_model.h"

namespace zv {

class Scheduler;

// A card's art as the card detail shows it: the packaged picture scaled to the view's width, or,
// in a debug build whose developer checkout holds its own copy, that copy instead (looked for on
// the scheduler once the view is built, so opening the view never waits on the disk). When a
// picture cannot be read, the fallback icon stands centred in the karma's colour.
class CardArtView final : public QWidget {
  Q_OBJECT

 public:
  enum class Source { asset, checkout, icon };

  static constexpr int kIconSize = 64;
  static constexpr double kCornerRadius = 7;

  CardArtView(std::optional<CardIllustration> art, QColor karma, std::string_view fallbackIcon, Scheduler& scheduler,
              QWidget* parent = nullptr);

  Source source() const { return _source; }
  const QImage& image() const { return _image; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<CardIllustration> _art;
  QColor _karma;
  std::string _icon;
  QImage _image;
  Source _source = Source::icon;
};

}  // namespace zv
