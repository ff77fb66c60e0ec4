/*
 * Draws a character card whose opacity follows the speaking animation. setConfig stores the new
 * look and, when the speaking state flips, runs the animation and repaints on frames until it
 * rests. The widget is larger than the card by kGlowRoom on each side, so bodyGeometry, standAt
 * and paintEvent all have to account for that margin.
 */
#include "screens/story/widgets/character_sprite.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

#include "screens/story/widgets/story_text.h"
#include "services/qt/qt_text.h"
#include "widgets/frame_ticker.h"
#include "widgets/painting/blur.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"

namespace zv {

namespace {

constexpr double kSpriteRadius = 12;
constexpr double kSpriteBorder = 2;
constexpr double kSpriteIconSize = 100;
constexpr double kSpriteNameSize = 18;
constexpr double kSpriteExpressionSize = 12;
constexpr double kSpriteGlowBlur = 20;
constexpr double kSpriteGlowSpread = 2;

// Maps animation progress linearly onto opacity: between 0.6 and 1.0, a value of 0.5 gives 0.8.
double quietOrSpeaking(double value) {
  return kSpriteQuietOpacity + (kSpriteSpeakingOpacity - kSpriteQuietOpacity) * value;
}

}  // namespace

CharacterSprite::CharacterSprite(CharacterDisplayConfig config, FrameTicker& frames, QWidget* parent)
    : QWidget(parent), _frames(frames), _config(std::move(config)), _speaking(frames.scheduler(), kFadeMs) {
  setObjectName(QStringLiteral("characterSprite"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  // Starts at the end value, so a new sprite appears in its state without fading into it.
  _speaking.reset(_config.isSpeaking ? 1.0 : 0.0);
  resize(bodySize() + QSize(2 * kGlowRoom, 2 * kGlowRoom));
}

void CharacterSprite::setConfig(const CharacterDisplayConfig& config) {
  // Compared before _config is overwritten, as afterwards the change could no longer be seen.
  const bool turned = config.isSpeaking != _config.isSpeaking;
  _config = config;
  // This changes the size but not the position. After a new scale or offset the caller has to call
  // standAt again, as CharacterLayer does in its layout.
  resize(bodySize() + QSize(2 * kGlowRoom, 2 * kGlowRoom));
  if (turned) {
    if (_config.isSpeaking)
      _speaking.forward();
    else
      _speaking.reverse();
    _frame = _frames.addFrameCallback([this](std::int64_t) {
      update();
      if (!_speaking.isAnimating()) _frame = {};
    });
  }
  update();
}

QString CharacterSprite::shownName() const { return toQString(spriteName(_config.characterId)); }

QString CharacterSprite::shownExpression() const {
  return QStringLiteral("[") + toQString(_config.expression) + QStringLiteral("]");
}

double CharacterSprite::shownOpacity() const { return quietOrSpeaking(_speaking.value()); }

QSize CharacterSprite::bodySize() const {
  // A negative scale counts as zero and gives an empty card.
  const double scale = std::max(0.0, _config.scale);
  return {static_cast<int>(std::lround(kSpriteWidth * scale)), static_cast<int>(std::lround(kSpriteHeight * scale))};
}

QRect CharacterSprite::bodyGeometry() const { return {pos() + QPoint(kGlowRoom, kGlowRoom), bodySize()}; }

void CharacterSprite::standAt(QPointF bottomLeft) {
  const QPointF shifted = bottomLeft + QPointF(_config.offsetX, _config.offsetY);
  // With a bottom-left of (100, 600), no offset and a card 300 high, the widget moves to (68,
  // 268); the card inside it then starts at y 300 and ends at 600.
  move(static_cast<int>(std::lround(shifted.x())) - kGlowRoom,
       static_cast<int>(std::lround(shifted.y())) - bodySize().height() - kGlowRoom);
}

void CharacterSprite::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(shownOpacity());
  const SpriteLook look = spriteLookFor(_config.characterId);
  const QColor color = QColor::fromRgba(look.color);
  const QRectF body(QPointF(kGlowRoom, kGlowRoom), QSizeF(bodySize()));
  painter.translate(body.topLeft());
  // The floor keeps the painter's transform invertible when the scale is zero.
  const double scale = std::max(0.01, _config.scale);
  painter.scale(scale, scale);
  // From here on everything is laid out in unscaled card units, so text, border and glow grow and
  // shrink with the card.
  const QRectF card(0, 0, kSpriteWidth, kSpriteHeight);

  paintBoxShadow(
      painter, card, kSpriteRadius,
      BoxShadow{.color = withAlpha(color, 0.3), .spreadRadius = kSpriteGlowSpread, .blurRadius = kSpriteGlowBlur});
  QLinearGradient tint(card.topLeft(), card.bottomLeft());
  tint.setColorAt(0, withAlpha(color, 0.3));
  tint.setColorAt(1, withAlpha(color, 0.1));
  painter.setBrush(tint);
  painter.setPen(QPen(withAlpha(color, 0.5), kSpriteBorder));
  // A stroke is centred on its path, so moving the path in by half the border keeps the whole
  // border inside the card.
  const double inset = kSpriteBorder / 2;
  painter.drawRoundedRect(card.adjusted(inset, inset, -inset, -inset), kSpriteRadius, kSpriteRadius);

  const QFont nameFont = storyFont(kSpriteNameSize, true);
  const QFont expressionFont = storyFont(kSpriteExpressionSize, false, true);
  const QFontMetricsF nameMetrics(nameFont);
  const QFontMetricsF expressionMetrics(expressionFont);
  // Icon, name and expression are centred as one column. With text heights of 22 and 14 it
  // measures 100 + 12 + 22 + 6 + 14 = 154, so it starts 77 above the middle.
  const double column = kSpriteIconSize + 12 + nameMetrics.height() + 6 + expressionMetrics.height();
  double top = card.center().y() - column / 2;
  IconFont::instance().paint(painter, look.icon, QPointF(card.center().x(), top + kSpriteIconSize / 2), kSpriteIconSize,
                             color);
  top += kSpriteIconSize + 12;
  const QRectF nameRow(card.left() + 12, top, card.width() - 24, nameMetrics.height());
  painter.setFont(nameFont);
  // Long names are shortened with an ellipsis to the row, which leaves 12 units free on either
  // side.
  drawHaloText(painter, nameRow, Qt::AlignCenter, nameMetrics.elidedText(shownName(), Qt::ElideRight, nameRow.width()),
               color);
  top += nameMetrics.height() + 6;
  painter.setFont(expressionFont);
  drawHaloText(painter, QRectF(nameRow.left(), top, nameRow.width(), expressionMetrics.height()), Qt::AlignCenter,
               expressionMetrics.elidedText(shownExpression(), Qt::ElideRight, nameRow.width()), withAlpha(color, 0.7));
}

}  // namespace zv
