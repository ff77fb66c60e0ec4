/*
 * Stores preferences through QSettings and reads them back as typed values, giving nullopt when
 * the key is absent or the value does not fit the type. Reads go through QVariant, so a number
 * that comes back as text still converts. Lists take a path of their own: they are written as JSON
 * bytes, and both that form and Qt's own string list can be read.
 */
#include "services/qt/qt_preferences.h"

#include <QByteArray>
#include <QStringList>

#include "core/json/json.h"
#include "services/qt/qt_text.h"

namespace zv {
namespace {

// Covers both stored forms of a list, so that getString does not hand out a raw JSON array as if
// it were text.
bool holdsList(const QVariant& value) {
  return value.typeId() == QMetaType::QByteArray || value.typeId() == QMetaType::QStringList;
}

}  // namespace

QtPreferences::QtPreferences()
    : _settings(std::make_unique<QSettings>(QStringLiteral("ZephynVantor"), QStringLiteral("ZephynVantor"))) {}

QtPreferences::QtPreferences(const QString& iniFile)
    : _settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

std::optional<std::string> QtPreferences::getString(std::string_view key) const {
  const QVariant value = _settings->value(toQString(key));
  if (!value.isValid() || holdsList(value)) return std::nullopt;
  return toStdString(value.toString());
}

std::optional<std::int64_t> QtPreferences::getInt(std::string_view key) const {
  const QVariant value = _settings->value(toQString(key));
  // Turns false for text that is no whole number: "42" reads as 42, "abc" gives nullopt.
  bool ok = false;
  const auto result = value.toLongLong(&ok);
  if (!value.isValid() || !ok) return std::nullopt;
  return result;
}

std::optional<double> QtPreferences::getDouble(std::string_view key) const {
  const QVariant value = _settings->value(toQString(key));
  // Whole numbers convert too: a 3 stored by setInt reads as 3.0.
  bool ok = false;
  const double result = value.toDouble(&ok);
  if (!value.isValid() || !ok) return std::nullopt;
  return result;
}

std::optional<bool> QtPreferences::getBool(std::string_view key) const {
  const QVariant value = _settings->value(toQString(key));
  if (!value.isValid()) return std::nullopt;
  // Only a real bool goes through toBool, since QVariant would take a text such as "maybe" for
  // true. A stored 1 or "True" gives nullopt.
  if (value.typeId() == QMetaType::Bool) return value.toBool();
  const QString text = value.toString();
  if (text == QLatin1String("true")) return true;
  if (text == QLatin1String("false")) return false;
  return std::nullopt;
}

std::optional<std::vector<std::string>> QtPreferences::getStringList(std::string_view key) const {
  const QVariant value = _settings->value(toQString(key));
  std::vector<std::string> out;
  if (value.typeId() == QMetaType::QStringList) {
    for (const QString& entry : value.toStringList()) out.push_back(toStdString(entry));
    return out;
  }
  // An absent key ends here as well: its invalid QVariant has neither list type.
  if (value.typeId() != QMetaType::QByteArray) return std::nullopt;
  const QByteArray bytes = value.toByteArray();
  const auto list = tryParseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (!list || !list->is_array()) return std::nullopt;
  for (const auto& entry : *list) {
    // One entry of another kind drops the whole list: ["a", 1] gives nullopt, not a shortened
    // list.
    if (!entry.is_string()) return std::nullopt;
    out.push_back(entry.get<std::string>());
  }
  return out;
}

void QtPreferences::setString(std::string_view key, std::string_view value) {
  _settings->setValue(toQString(key), toQString(value));
}
void QtPreferences::setInt(std::string_view key, std::int64_t value) {
  // std::int64_t is long on some platforms, which matches no QVariant constructor exactly; the
  // cast picks one.
  _settings->setValue(toQString(key), static_cast<qlonglong>(value));
}
void QtPreferences::setDouble(std::string_view key, double value) { _settings->setValue(toQString(key), value); }
void QtPreferences::setBool(std::string_view key, bool value) { _settings->setValue(toQString(key), value); }
void QtPreferences::setStringList(std::string_view key, const std::vector<std::string>& value) {
  // An empty list is stored as [] and so stays distinct from an absent key.
  const std::string encoded = Json(value).dump();
  _settings->setValue(toQString(key), QByteArray(encoded.data(), static_cast<qsizetype>(encoded.size())));
}
// True for a value of any type, so a typed read of the same key may still give nullopt.
bool QtPreferences::contains(std::string_view key) const { return _settings->contains(toQString(key)); }
// QSettings removes the keys below this one too: removing "audio" also takes "audio/volume".
void QtPreferences::remove(std::string_view key) { _settings->remove(toQString(key)); }
void QtPreferences::clear() { _settings->clear(); }

}  // namespace zv
