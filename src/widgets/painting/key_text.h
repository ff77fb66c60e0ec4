#pragma once

#include <QString>

#include <string_view>

#include "services/qt/qt_text.h"

namespace zv {

// A data key as the player reads it: its words apart ("zephyn_socket" reads "zephyn socket").
inline QString keyText(std::string_view key) { return toQString(key).replace(QLatin1Char('_'), QLatin1Char(' ')); }

}  // namespace zv
