#pragma once

#include <filesystem>

namespace zv::test {

// The checkout's root, where "assets/" lies.
std::filesystem::path sourceRoot();

}  // namespace zv::test
