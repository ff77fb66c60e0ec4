# Build-time settings of the game: one value per build, written into a generated header that only
# src/config/build_settings.cpp includes (changing one rebuilds one file).
set(ZV_APP_MODE "debug" CACHE STRING "App mode: debug, demo or release (\"regular\" also means release)")
set(ZV_LAUNCH "default" CACHE STRING "Screen to open on: main_menu, deck_builder, ai_vs_ai, story_mode ...")
set(ZV_LAUNCH_VARS "" CACHE STRING "Developer launch variables, e.g. gold=50,ratio=0.5")
set(ZV_LAUNCH_FLAGS "" CACHE STRING "Developer launch flags, e.g. met_mentor,chapter_two")
set(ZV_LAUNCH_SLOT "" CACHE STRING "Developer launch: the story save slot the episode list loads first, e.g. 2")
set(ZV_START_FULLSCREEN "false" CACHE STRING "Start in full screen (true/false)")
set(ZV_DEMO_BUILD_ID "" CACHE STRING "Demo build id (13 digits); empty picks the configure time in demo builds")
set(ZV_HUMAN_SIDE "" CACHE STRING "Human side of a match host opened without a selection")
set(ZV_SCENARIO_ID "" CACHE STRING "Scenario to open at once")
set(ZV_AI_RANDOM_P1 "" CACHE STRING "Computer-versus-computer: a random personality for player 1 (switch)")
set(ZV_AI_RANDOM_P2 "" CACHE STRING "Computer-versus-computer: a random personality for player 2 (switch)")
set(ZV_AI_GAME_SPEED "" CACHE STRING "Computer-versus-computer: game speed (decimal)")
set(ZV_AI_AUTO_RESTART "" CACHE STRING "Computer-versus-computer: restart after each match (switch)")
set(ZV_AI_VISION "" CACHE STRING "Computer-versus-computer: spectator vision (show-all, p1, p2)")
set(ZV_AI_AUTO_LAUNCH "" CACHE STRING "Computer-versus-computer: start the first match by itself (switch)")
set(ZV_DEV_CHECKOUT "" CACHE STRING
    "Developer checkout whose card files and art a debug build prefers; empty: this source tree in debug builds, OFF: none")
set(ZV_ACCOUNT_SERVICE_URL "https://accounts.zephynvantor.com"
    CACHE STRING "Online account service of demo and release builds (debug builds use http://127.0.0.1:5000)")

# The login token and passwords travel to this address, so it must be encrypted.
if(NOT ZV_ACCOUNT_SERVICE_URL MATCHES "^https://[^/?#]+")
  message(FATAL_ERROR "ZV_ACCOUNT_SERVICE_URL must be an https:// address, got \"${ZV_ACCOUNT_SERVICE_URL}\"")
endif()

set(zv_demo_build_id "${ZV_DEMO_BUILD_ID}")
string(TOLOWER "${ZV_APP_MODE}" zv_app_mode_lower)
if(zv_demo_build_id STREQUAL "" AND zv_app_mode_lower STREQUAL "demo")
  string(TIMESTAMP zv_configure_seconds "%s" UTC)
  set(zv_demo_build_id "${zv_configure_seconds}000")
endif()

# The developer checkout: this source tree unless named, and nothing outside debug builds (which
# would not honour it anyway).
set(zv_dev_checkout "${ZV_DEV_CHECKOUT}")
if(zv_dev_checkout STREQUAL "" AND zv_app_mode_lower STREQUAL "debug")
  set(zv_dev_checkout "${CMAKE_SOURCE_DIR}")
elseif(zv_dev_checkout STREQUAL "OFF" OR NOT zv_app_mode_lower STREQUAL "debug")
  set(zv_dev_checkout "")
endif()

configure_file("${CMAKE_SOURCE_DIR}/cmake/zv_build_settings.h.in"
               "${CMAKE_BINARY_DIR}/generated/zv_build_settings.h" @ONLY)
