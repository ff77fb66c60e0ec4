#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <cstdint>

class QPushButton;
class QLabel;

namespace zv::splash {

// The sizes of the splash's centre column for the height it has: everything scales with
// s = height / 600, held to 0.5..1.
struct SplashLayout {
  double scale = 1;
  double emblemSize = 120;
  double emblemGap = 24;
  double titleFontSize = 44;
  double titleLetterSpacing = 10;
  double promptGap = 64;
  double promptBoxHeight = 80;

  static SplashLayout forHeight(double height);
};

// What the centre column shows at one moment; the screen sets it every frame.
struct SplashContentState {
  bool loading = true;
  double glow = 0;          // the title glow driver, 0..1
  double pressPulse = 0;    // the prompt's pulse driver, 0..1
  double promptFadeIn = 0;  // the prompt's fade-in driver, 0..1
  double buttonFade = 1;    // the prompt's exit fade
  double uiFade = 1;        // the whole column's exit fade
  double exitProgress = 0;  // the exit driver, 0..1
  std::int64_t spinnerMs = 0;

  bool operator==(const SplashContentState&) const = default;
};

// The splash's centre column: the glowing emblem, the title painted through its moving shimmer, and
// beneath them the loading indicator or the pulsing prompt. It sizes itself from the screen's height
// (`relayout`), with room above and below for the emblem's glow.
class SplashContent final : public QWidget {
 public:
  SplashContent(QString title, QString prompt, QString loading, QWidget* parent = nullptr);

  // Places the column centred on a screen of `screen` size.
  void relayout(QSize screen);
  // Holds the state; the splash screen paints the column at its own pace.
  void setState(const SplashContentState& state);
  // Where the column changes while it waits: the emblem with its widest glow, the letters of the
  // shimmering title and those of the prompt or the loading indicator at their largest (the whole
  // column once the exit shrinks it).
  QRegion animatedRegion() const;
  const SplashContentState& state() const { return _state; }
  const SplashLayout& layout() const { return _layout; }

  const QString& titleText() const { return _title; }
  const QString& promptText() const { return _prompt; }
  const QString& loadingText() const { return _loading; }
  // Where each part is drawn, in the column's own coordinates (before the exit's shrink).
  QRectF emblemRect() const { return _emblem; }
  QRectF titleRect() const { return _titleBox; }
  QRectF promptBox() const { return _promptBox; }
  // The title's font after any shrinking to fit the width.
  QFont titleFont() const;
  double titleFitScale() const { return _titleFit; }

  // The emblem's glow at glow value g and emblem size `size`, and its icon colour.
  static QColor emblemGlowColor(double glow);
  static double emblemSpread(double glow, double size);
  static double emblemBlur(double glow, double size);
  static QColor emblemIconColor(double glow);

  static QFont promptFont();
  static QFont loadingFont();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void paintEmblem(QPainter& painter) const;
  void paintTitle(QPainter& painter) const;
  void paintLoading(QPainter& painter) const;
  void paintPrompt(QPainter& painter) const;
  static QRectF inkBox(const QFont& font, const QString& text);
  QRect aroundPromptCentre(const QRectF& box, double scale) const;
  // How the prompt and the loading indicator are fitted into the prompt's box, and where they may
  // leave ink around its centre before the fit's scale.
  double promptFit() const;
  QRectF promptInk() const;
  QSizeF loadingColumn() const;
  double loadingFit() const;
  QRectF loadingInk() const;

  QString _title;
  QString _prompt;
  QString _loading;
  SplashLayout _layout;
  SplashContentState _state;
  QRectF _emblem;
  QRectF _titleBox;
  QRectF _promptBox;
  double _titleFit = 1.0;
  bool _settled = false;
};

// The bottom-right line: the "DEMO" badge in demo builds, then the version.
class SplashVersionLine final : public QWidget {
 public:
  static constexpr const char* kVersion = "v0.1.57-alpha";
  static constexpr int kEdgeMargin = 16;

  explicit SplashVersionLine(bool demo, QWidget* parent = nullptr);

  bool showsDemoBadge() const { return _demo; }
  QString versionText() const { return QString::fromLatin1(kVersion); }
  // Holds the opacity; the splash screen paints the line at its own pace.
  void setFade(double opacity);
  double fade() const { return _fade; }
  // The badge's box and the version text's box, in the line's coordinates.
  QRectF badgeRect() const { return _badge; }
  QRectF versionRect() const { return _version; }
  // Moves the line to the bottom-right corner of a screen of `screen` size.
  void place(QSize screen);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _demo;
  double _fade = 1.0;
  QRectF _badge;
  QRectF _version;
};

// The modal error message of a failed start: it covers the screen, a tap outside it does nothing,
// and its one button asks to try again.
class SplashErrorDialog final : public QWidget {
 public:
  SplashErrorDialog(const QString& title, const QString& retry, QWidget* parent = nullptr);

  // Shows the message for `error` over the whole parent.
  void showError(const QString& message);
  QPushButton* retryButton() const { return _retry; }
  QString messageText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QWidget* _panel;
  QLabel* _heading;
  QLabel* _message;
  QPushButton* _retry;
};

}  // namespace zv::splash
