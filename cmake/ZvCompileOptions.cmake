# Warning and sanitizer flags shared by every target of the project.
add_library(zv_options INTERFACE)
# Records built in code use designated initialisers that name only the members they set; g++
# would flag every omitted member, which is the point of the idiom, so that one warning is off.
target_compile_options(zv_options INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(ZV_WERROR)
  target_compile_options(zv_options INTERFACE -Werror)
endif()
if(ZV_SANITIZE STREQUAL "thread")
  # Matches run on many threads; a race between two of them is a report and a failed test.
  target_compile_options(zv_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(zv_options INTERFACE -fsanitize=thread)
elseif(ZV_SANITIZE)
  target_compile_options(zv_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                              -fno-sanitize-recover=undefined)
  target_link_options(zv_options INTERFACE -fsanitize=address,undefined)
endif()
