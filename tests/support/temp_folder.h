#pragma once

#include <filesystem>

namespace zv::test {

// A fresh, empty folder under the system's temporary folder, deleted with everything inside when
// the object goes.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;  // owns the folder on disk
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  const std::filesystem::path& path() const { return _path; }

 private:
  std::filesystem::path _path;
};

}  // namespace zv::test
