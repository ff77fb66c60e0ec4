#pragma once

#include <QString>

#include <string_view>

#include "services/localization.h"

namespace zv {

// The shipped text under `key`, for a label.
inline QString localizedText(const Localization& texts, std::string_view key) {
  return QString::fromStdString(texts.text(key));
}

}  // namespace zv
