/*
 * Gives named colours as compile-time QRgb numbers, each packed as 0xAARRGGBB. They are inline
 * constants, so any number of source files can include them and share one definition. Each has an
 * alpha of FF, so QColor(value), which ignores the alpha, and QColor::fromRgba(value), which keeps
 * it, give the same opaque colour. A new entry needs that leading FF too: without it, fromRgba()
 * would make the colour fully transparent.
 */
#pragma once

#include <QColor>

// The material palette the screens name their colours from ("amber 700", "green 400" ...), so each
// view writes the shade it means instead of a bare number.
namespace zv::material {

// Read byte by byte, this is alpha 255, red 255, green 193 and blue 7. Within a hue a higher
// number is a darker shade, and the name without a number belongs between 400 and 600: the green
// byte falls from 202 in kAmber400 to 193 here and 179 in kAmber600.
inline constexpr QRgb kAmber = 0xFFFFC107;
inline constexpr QRgb kAmber200 = 0xFFFFE082;
inline constexpr QRgb kAmber300 = 0xFFFFD54F;
inline constexpr QRgb kAmber400 = 0xFFFFCA28;
inline constexpr QRgb kAmber600 = 0xFFFFB300;
inline constexpr QRgb kAmber700 = 0xFFFFA000;
inline constexpr QRgb kAmber800 = 0xFFFF8F00;
inline constexpr QRgb kAmber900 = 0xFFFF6F00;
inline constexpr QRgb kBlue = 0xFF2196F3;
inline constexpr QRgb kBlue200 = 0xFF90CAF9;
inline constexpr QRgb kBlue300 = 0xFF64B5F6;
inline constexpr QRgb kBlue400 = 0xFF42A5F5;
inline constexpr QRgb kBlue700 = 0xFF1976D2;
inline constexpr QRgb kBlue800 = 0xFF1565C0;
inline constexpr QRgb kBlue900 = 0xFF0D47A1;
// Not a neutral grey: its channels are 96, 125 and 139, so it leans to blue, unlike the kGrey
// shades, whose three channels are equal.
inline constexpr QRgb kBlueGrey = 0xFF607D8B;
inline constexpr QRgb kBlueGrey300 = 0xFF90A4AE;
inline constexpr QRgb kBrown = 0xFF795548;
inline constexpr QRgb kBrown200 = 0xFFBCAAA4;
inline constexpr QRgb kBrown300 = 0xFFA1887F;
inline constexpr QRgb kCyan = 0xFF00BCD4;
inline constexpr QRgb kCyan200 = 0xFF80DEEA;
inline constexpr QRgb kCyan300 = 0xFF4DD0E1;
inline constexpr QRgb kCyan400 = 0xFF26C6DA;
inline constexpr QRgb kCyan700 = 0xFF0097A7;
inline constexpr QRgb kCyan900 = 0xFF006064;
inline constexpr QRgb kDeepPurple = 0xFF673AB7;
inline constexpr QRgb kDeepPurple200 = 0xFFB39DDB;
inline constexpr QRgb kDeepPurple300 = 0xFF9575CD;
inline constexpr QRgb kDeepPurple900 = 0xFF311B92;
inline constexpr QRgb kGreen = 0xFF4CAF50;
inline constexpr QRgb kGreen100 = 0xFFC8E6C9;
inline constexpr QRgb kGreen200 = 0xFFA5D6A7;
inline constexpr QRgb kGreen300 = 0xFF81C784;
inline constexpr QRgb kGreen400 = 0xFF66BB6A;
inline constexpr QRgb kGreen700 = 0xFF388E3C;
inline constexpr QRgb kGreen800 = 0xFF2E7D32;
inline constexpr QRgb kGreen900 = 0xFF1B5E20;
// The accent is a more vivid colour outside the numbered scale: 105, 240, 174 against 76, 175, 80
// for kGreen.
inline constexpr QRgb kGreenAccent = 0xFF69F0AE;
inline constexpr QRgb kGrey = 0xFF9E9E9E;
inline constexpr QRgb kGrey300 = 0xFFE0E0E0;
inline constexpr QRgb kGrey400 = 0xFFBDBDBD;
inline constexpr QRgb kGrey600 = 0xFF757575;
inline constexpr QRgb kGrey700 = 0xFF616161;
inline constexpr QRgb kGrey800 = 0xFF424242;
// An extra step between its neighbours: each channel is 48, where kGrey800 has 66 and kGrey900 has
// 33.
inline constexpr QRgb kGrey850 = 0xFF303030;
inline constexpr QRgb kGrey900 = 0xFF212121;
inline constexpr QRgb kIndigo = 0xFF3F51B5;
inline constexpr QRgb kIndigo300 = 0xFF7986CB;
inline constexpr QRgb kIndigo400 = 0xFF5C6BC0;
inline constexpr QRgb kIndigo700 = 0xFF303F9F;
inline constexpr QRgb kIndigo900 = 0xFF1A237E;
inline constexpr QRgb kLightBlue300 = 0xFF4FC3F7;
inline constexpr QRgb kLightBlue700 = 0xFF0288D1;
inline constexpr QRgb kLightBlue900 = 0xFF01579B;
inline constexpr QRgb kOrange = 0xFFFF9800;
inline constexpr QRgb kOrange300 = 0xFFFFB74D;
inline constexpr QRgb kOrange400 = 0xFFFFA726;
inline constexpr QRgb kOrange600 = 0xFFFB8C00;
inline constexpr QRgb kOrange700 = 0xFFF57C00;
inline constexpr QRgb kOrange800 = 0xFFEF6C00;
inline constexpr QRgb kOrange900 = 0xFFE65100;
inline constexpr QRgb kPink = 0xFFE91E63;
inline constexpr QRgb kPink400 = 0xFFEC407A;
inline constexpr QRgb kPurple = 0xFF9C27B0;
inline constexpr QRgb kPurple200 = 0xFFCE93D8;
inline constexpr QRgb kPurple300 = 0xFFBA68C8;
inline constexpr QRgb kPurple400 = 0xFFAB47BC;
inline constexpr QRgb kPurple700 = 0xFF7B1FA2;
inline constexpr QRgb kPurple800 = 0xFF6A1B9A;
inline constexpr QRgb kPurple900 = 0xFF4A148C;
inline constexpr QRgb kRed = 0xFFF44336;
inline constexpr QRgb kRed100 = 0xFFFFCDD2;
inline constexpr QRgb kRed200 = 0xFFEF9A9A;
inline constexpr QRgb kRed300 = 0xFFE57373;
inline constexpr QRgb kRed400 = 0xFFEF5350;
inline constexpr QRgb kRed700 = 0xFFD32F2F;
inline constexpr QRgb kRed800 = 0xFFC62828;
inline constexpr QRgb kRed900 = 0xFFB71C1C;
// Lighter than kRed: 255, 82, 82 against 244, 67, 54.
inline constexpr QRgb kRedAccent = 0xFFFF5252;
inline constexpr QRgb kTeal = 0xFF009688;
inline constexpr QRgb kTeal200 = 0xFF80CBC4;
inline constexpr QRgb kTeal300 = 0xFF4DB6AC;
inline constexpr QRgb kTeal400 = 0xFF26A69A;
inline constexpr QRgb kTeal700 = 0xFF00796B;
inline constexpr QRgb kTeal800 = 0xFF00695C;
inline constexpr QRgb kTeal900 = 0xFF004D40;
inline constexpr QRgb kYellow = 0xFFFFEB3B;
inline constexpr QRgb kYellow200 = 0xFFFFF59D;
inline constexpr QRgb kYellow700 = 0xFFFBC02D;

}  // namespace zv::material
