# The headers nearly every file of a layer includes, parsed once per target instead of once per
# translation unit. Only third-party and standard headers: a change to one of the project's own
# headers then rebuilds only the files that include it.
set(zv_core_pch
  <nlohmann/json.hpp> <tsl/ordered_map.h> <fmt/format.h>
  <coroutine> <functional> <memory> <optional> <string> <string_view> <vector>)
# The Qt headers of the widgets, painters and screens.
set(zv_qt_pch ${zv_core_pch}
  <QString> <QObject> <QPointer> <QColor> <QImage> <QPainter> <QPainterPath> <QFontMetricsF>
  <QWidget> <QLabel> <QVBoxLayout> <QHBoxLayout> <QScrollArea> <QMouseEvent>)
set(zv_test_pch <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp> <fmt/format.h>)
set(zv_qt_test_pch ${zv_qt_pch} <gtest/gtest.h> <gmock/gmock.h> <QApplication> <QTest>)
