#include "support/test_paths.h"

namespace zv::test {

std::filesystem::path sourceRoot() { return std::filesystem::path(ZV_SOURCE_DIR); }

}  // namespace zv::test
