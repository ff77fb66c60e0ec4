/*
 * Keeps the match screen's body exactly as large as this widget: the constructor makes it as a
 * child, each resize passes the new rectangle on, and the destructor disposes of it while it still
 * exists, before Qt deletes the children.
 */
#include "screens/debug/widgets/match_screen_view.h"

#include <QResizeEvent>

#include <utility>

#include "game/unified/unified_game_controller.h"

namespace zv {

MatchScreenView::MatchScreenView(UnifiedGameController& controller, MatchScreenViewServices services,
                                 ActionPanelBuilder actionPanelBuilder, MatchScreenBodyOptions options, QWidget* parent)
    : QWidget(parent), _controller(controller), _services(std::move(services)) {
  _body = new UnifiedGameScreenBody(_controller, _services.frames, _services.settings, std::move(actionPanelBuilder),
                                    std::move(options), this);
  _body->setGeometry(rect());
}

MatchScreenView::~MatchScreenView() { dispose(); }

void MatchScreenView::dispose() {
  if (_body != nullptr) _body->dispose();
}

void MatchScreenView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _body->setGeometry(rect());
}

}  // namespace zv
