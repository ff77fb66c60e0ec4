#pragma once

#include <QImage>
#include <QSize>

namespace zv::splash {

// Enlarges a premultiplied ARGB image by a whole factor with bilinear weights into an image of
// `target` pixels, as the painter's smooth scaling would: output pixel x reads the source at
// (x + 0.5) / factor - 0.5, the edges held. The source must reach at least target / factor. Done
// with four channels at once in plain integers, it costs a few operations a pixel: the sky enlarges
// its soft parts to the whole screen four times a second.
QImage upscaleSoftImage(const QImage& source, int factor, QSize target);
// The same into `result`, whose pixels are written over where it already has that size and format,
// so the screen-sized image is not made anew at every step.
void upscaleSoftImageInto(const QImage& source, int factor, QSize target, QImage& result);

}  // namespace zv::splash
