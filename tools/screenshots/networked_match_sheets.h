#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The networked match screen of a LAN client over the shipped cards, its host a second match in the
// same process on the in-memory network: loading while it waits for the host, the error of a start
// without a seed, the match on the client's turn, while it waits for the host, with its battle unit
// acting, the side panel narrow and short, the opponent-left question and the error bar.
std::vector<Scene> networkedMatchScenes();

}  // namespace zv::screenshots
