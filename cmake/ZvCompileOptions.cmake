# Warning and sanitizer flags shared by every target of the project.
add_library(zv_options INTERFACE)
# Records built in code use designated initialisers that name only the members they set; g++
# would flag every omitted member, which is the point of the idiom, so that one warning is off.
target_compile_options(zv_options INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
# The compiler hands its assembly to the assembler through a pipe instead of a temporary file: one
# batch of the unity build writes hundreds of megabytes of it, more than a nearly full disk holds.
target_compile_options(zv_options INTERFACE -pipe)
if(ZV_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # In a batch only the first file is the main file, so g++ would take a type of another file's
  # anonymous namespace, held by that file's own class, for one leaking out of a header.
  target_compile_options(zv_options INTERFACE -Wno-subobject-linkage)
endif()
# lld links the large test programs in a fraction of the time the default linker takes.
find_program(ZV_LLD ld.lld)
if(ZV_LLD)
  target_link_options(zv_options INTERFACE -fuse-ld=lld)
endif()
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
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang 14 cannot emit the function sanitizer's prologue data for coroutines ("Cannot represent
    # a difference across sections"); g++ has no such check, so both compilers check the same.
    target_compile_options(zv_options INTERFACE -fno-sanitize=function)
  endif()
endif()
# The Qt layers (zv_services, zv_app) and everything that links them, built with AddressSanitizer
# and UndefinedBehaviorSanitizer over an unchecked core (scripts/test.sh's ZV_SANITIZE_APP): the
# screens' suites, where most coroutines live, checked by the compiler that builds the game without
# building the engine a second time.
option(ZV_SANITIZE_APP "Build the Qt layers with AddressSanitizer and UBSan over an unchecked core" OFF)
add_library(zv_app_options INTERFACE)
if(ZV_SANITIZE_APP)
  if(ZV_SANITIZE STREQUAL "thread")
    message(FATAL_ERROR "ZV_SANITIZE_APP checks with AddressSanitizer, which cannot join ThreadSanitizer")
  endif()
  target_compile_options(zv_app_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                  -fno-sanitize-recover=undefined)
  target_link_options(zv_app_options INTERFACE -fsanitize=address,undefined)
endif()
if(ZV_FUZZ)
  # Coverage for libFuzzer everywhere; the fuzz executables add its driver when they link. Any
  # sanitizer report stops the run, so it counts as a finding. clang 14 cannot emit the function
  # sanitizer's prologue data for coroutines with coverage on ("Cannot represent a difference
  # across sections"), so that one check, of calls through mistyped function pointers, is off.
  target_compile_options(zv_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
                                              -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(zv_options INTERFACE -fsanitize=address,undefined)
endif()
