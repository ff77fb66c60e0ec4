// A board map file as the map loader reads it: the text becomes a document, and the document
// becomes the tiles of a board. Either the board is built or the reader names what is wrong.

#include <cstddef>
#include <cstdint>

#include "core/json/json.h"
#include "fuzz_support.h"
#include "game/core/board/board_layout.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zv::fuzz::quietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zv;
  const auto document = tryParseJson(fuzz::textOf(data, size));
  if (!document) return 0;
  try {
    const TileMap tiles = createBoardTilesFromMap(*document);
    for (const auto& [position, tile] : tiles) {
      (void)position.allNeighbors();
      (void)tile.blocksVision();
    }
  } catch (const JsonTypeError&) {
  }
  return 0;
}
