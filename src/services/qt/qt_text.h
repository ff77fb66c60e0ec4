#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace zv {

// The one place where engine text (UTF-8 std::string) meets Qt text.
inline QString toQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string toStdString(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace zv
