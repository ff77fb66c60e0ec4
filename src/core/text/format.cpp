/*
 * Turns reals into text through fmt, adjusting its output to one fixed style, and joins strings.
 */
#include "core/text/format.h"

#include <cmath>

#include <fmt/format.h>

namespace zv {

std::string formatReal(double value) {
  // Handled first because fmt writes "inf", which the suffix step below would turn into "inf.0".
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  std::string text = fmt::format("{}", value);
  // fmt writes 2.0 as "2", which gains ".0" here; "1e+20" has an exponent and stays.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string formatFixed(double value, int decimals) {
  if (decimals < 0) decimals = 0;
  const double scale = std::pow(10.0, decimals);
  // Halves are settled here, before fmt sees the value: 0.125 with 2 decimals goes 12.5, 13, 0.13.
  const double rounded = std::round(value * scale) / scale;
  return fmt::format("{:.{}f}", rounded, decimals);
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) out += separator;
    out += parts[i];
  }
  return out;
}

}  // namespace zv
