#pragma once

#include <filesystem>

namespace zv::test {

// The checkout's root, where "assets/" lies.
std::filesystem::path sourceRoot();
// The test build's folder, which holds the assets the build copies in ("assets/fonts/" among them).
std::filesystem::path buildRoot();

}  // namespace zv::test
