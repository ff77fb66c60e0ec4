# The folder decides the layer:
#   zv_app      — src/screens/, src/widgets/, src/navigation/ and every painting/ folder (Qt Widgets
#                 code), and the app's start at the root (main, main_platform_io)
#   zv_services — every qt/ folder (Qt adapters of the core's ports)
#   zv_core     — everything else (standard library only); src/core/ and src/server/ are split from
#                 it by src/CMakeLists.txt into the runtime and the server
# Tests follow the same rule under tests/: a test sits in the folder of what it tests.

function(zv_split_sources root out_core out_services out_app)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS "${root}/*.cpp" "${root}/*.h")
  set(core "")
  set(services "")
  set(app "")
  foreach(f IN LISTS all)
    file(RELATIVE_PATH rel "${root}" "${f}")
    if(rel MATCHES "(^|/)qt/")
      list(APPEND services "${f}")
    elseif(rel MATCHES "^(screens|widgets|navigation)/" OR rel MATCHES "(^|/)painting/"
           OR rel MATCHES "^main_platform_io(_test)?\\.(h|cpp)$")
      list(APPEND app "${f}")
    else()
      list(APPEND core "${f}")
    endif()
  endforeach()
  set(${out_core} "${core}" PARENT_SCOPE)
  set(${out_services} "${services}" PARENT_SCOPE)
  set(${out_app} "${app}" PARENT_SCOPE)
endfunction()
