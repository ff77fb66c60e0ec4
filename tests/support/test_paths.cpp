/*
 * Turns two folder paths, fixed at compile time by macros, into filesystem paths.
 */
#include "support/test_paths.h"

namespace zv::test {

std::filesystem::path sourceRoot() { return std::filesystem::path(ZV_SOURCE_DIR); }

std::filesystem::path buildRoot() { return std::filesystem::path(ZV_BINARY_DIR); }

}  // namespace zv::test
