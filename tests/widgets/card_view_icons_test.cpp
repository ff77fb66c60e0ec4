/*
 * Checks that the icon names returned for manifests and for kinds of card, by both the tile
 * painter and the detail dialog, have a code point in the icon font.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "models/card_stats.h"
#include "support/match_builder.h"
#include "utils/manifest_display.h"
#include "widgets/card_detail_dialog.h"
#include "widgets/painting/card_tile_painter.h"
#include "widgets/painting/icon_font.h"

namespace zv {
namespace {

// An icon name the font's table does not know draws nothing, so every name the views ask for
// must be in it.
void expectKnown(std::string_view name) { EXPECT_TRUE(IconFont::codepoint(name).has_value()) << name; }

TEST(CardViewIcons, EveryManifestIconIsInTheIconTable) {
  for (const std::string_view manifest : kManifests) expectKnown(getManifestIcon(manifest));
  // These two names are asked for outright, in addition to the manifests in the list.
  expectKnown(getManifestIcon("physical"));
  expectKnown(getManifestIcon("healing"));
}

TEST(CardViewIcons, EveryCardKindsIconIsInTheIconTable) {
  // The second socket entry is not one-shot, because that setting leads the detail dialog to a
  // different icon.
  const CardModel kinds[] = {*test::unitCard().build(),
                             CardModel{.type = "spell"},
                             CardModel{.type = "socket"},
                             CardModel{.type = "zephyn_socket", .socketConfig = ZephynSocketConfig{.oneShot = false}},
                             *test::itemCard().build(),
                             *test::trapCard().build(),
                             CardModel{.type = "relic"}};
  for (const CardModel& card : kinds) {
    // A failure is reported inside the helper, so the trace is what tells which card was being
    // checked.
    SCOPED_TRACE(card.type);
    expectKnown(CardTilePainter::cardTypeIcon(card));
    expectKnown(CardDetailDialog::_getCardIcon(card));
  }
}

}  // namespace
}  // namespace zv
