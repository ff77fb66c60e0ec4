#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <string>

namespace zv::test {

// The bytes of a small picture in one colour, in an image format the art loader reads.
inline std::string solidImageBytes(const QColor& color, int size = 16, const char* format = "PNG") {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(color);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return buffer.data().toStdString();
}

}  // namespace zv::test
