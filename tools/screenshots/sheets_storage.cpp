/*
 * Installs process-wide services over a temporary folder and removes them in reverse order; the
 * database is reset last on the way in and first on the way out, both times with this environment
 * installed.
 */
#include "sheets_storage.h"

#include "data/database_helper.h"

namespace zv::screenshots {

SheetsStorage::SheetsStorage() {
  _environment->setVariable("XDG_DATA_HOME", _folder.path().toStdString());
  _environment->setVariable("LOCALAPPDATA", _folder.path().toStdString());
  _environment->setExecutableFolder(_folder.path().toStdString() + "/app");
  Environment::setInstance(_environment);
  Preferences::setInstance(_preferences);
  DatabaseHelper::resetInstance();
}

SheetsStorage::~SheetsStorage() {
  DatabaseHelper::resetInstance();
  Preferences::setInstance(nullptr);
  Environment::setInstance(nullptr);
}

}  // namespace zv::screenshots
