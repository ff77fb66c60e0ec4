#include "board_feedback_sheets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

#include "feedback_board.h"

namespace zv::screenshots {
namespace {

// Feedback is staged to be on show at this moment of the picture.
constexpr std::int64_t kPictureMs = 3000;

std::unique_ptr<QWidget> buildBoardFeedback(SceneContext& context) {
  auto page = std::make_unique<SheetPage>(
      QStringLiteral("Board feedback"),
      QStringLiteral("Everything the match draws over the board, bottom to top: unit overlays, effects with their "
                     "particles and suit mark, floating combat numbers and a socket's \u201CTRIGGERED!\u201D popup."),
      context.size);
  // The board takes what the page leaves below its title, as the match screen gives it its height.
  const int room = context.size.height() - page->px(150);
  auto* board = new FeedbackBoard(context.scheduler, context.frames, FeedbackBoard::cellFor(room), shippedCard);
  board->stage(kPictureMs, true);
  page->body()->addWidget(board, 0, Qt::AlignHCenter);
  page->body()->addStretch(1);
  return page;
}

}  // namespace

std::vector<Scene> boardFeedbackScenes() { return {Scene{"board_feedback", buildBoardFeedback, kPictureMs}}; }

}  // namespace zv::screenshots
