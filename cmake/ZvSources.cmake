# The folder does not decide the layer, the file's place in these patterns does:
#   zv_app      — src/screens/ (but for the core places listed below), src/widgets/, src/navigation/,
#                 any painting/ folder and the app places listed below (Qt Widgets code)
#   zv_services — any qt/ folder (Qt adapters of the core's ports)
#   zv_core     — everything else (standard library only)
# Tests follow the same patterns under tests/.

# Places under screens/ that need no Qt and so belong to zv_core all the same: records and state the
# screens share with the match controller, the scenario library and headless matches. A place ending
# in "/" is a folder with everything below it; any other place is one file named without its
# extension, whose test "<name>_test.cpp" follows it.
set(ZV_CORE_SCREEN_PLACES
  "screens/avatar_builder/avatar_builder_controller"
  "screens/debug/ai_vs_ai/"
  "screens/debug/debug_gameplay_state"
  "screens/debug/models/game_mode_selection"
  "screens/debug/online_bot/"
  "screens/debug/scenarios/"
  "screens/debug/widgets/game_mode_dialog_state"
  "screens/debug/widgets/unit_movement_animator"
  "screens/deck_builder/deck_builder_controller"
  "screens/deck_builder/models/deck_draft"
  "screens/main_menu/main_menu_items"
  "screens/online/lan_host_state"
  "screens/online/lan_join_state"
  "screens/online/lan_mode_state"
  "screens/online/network_sources"
  "screens/online/networked_match"
  "screens/online/networked_match_setup"
  "screens/online/networked_side_panel_state"
  "screens/online/online_hub_rules"
  "screens/online/online_room_join"
  "screens/splash/constellations"
  "screens/splash/splash_sky"
  "screens/story/story_battle_rules"
  "screens/story/story_deck_builder_model"
  "screens/story/story_gameplay_state"
  "screens/story/story_menu_rules"
  "screens/story/widgets/character_metadata"
  "screens/story/widgets/choice_filter"
  "screens/story/widgets/dialogue_stage"
  "screens/story/widgets/scene_layout"
  "screens/world/equipment"
  "screens/world/equipment_loadout"
  "screens/world/world_acquisition"
  "screens/world/world_alchemy"
  "screens/world/world_beats"
  "screens/world/world_calendar"
  "screens/world/world_camera"
  "screens/world/world_collision"
  "screens/world/world_conditions"
  "screens/world/world_confidants"
  "screens/world/world_day_cycle"
  "screens/world/world_dialogue"
  "screens/world/world_duels"
  "screens/world/world_frame"
  "screens/world/world_geometry"
  "screens/world/world_input"
  "screens/world/world_map_test_screen_state"
  "screens/world/world_movement"
  "screens/world/world_npcs"
  "screens/world/world_overlays"
  "screens/world/world_save_service"
  "screens/world/world_shop"
  "screens/world/world_shop_entry"
  "screens/world/world_state"
  "screens/world/world_story_events"
  "screens/world/world_zone")

# Places outside screens/, widgets/ and navigation/ that are Qt Widgets code all the same and so
# belong to zv_app, written like the places above: the app shell.
set(ZV_APP_PLACES
  "config/launch_settings"
  "main_platform_io")

function(zv_is_listed_place rel places out)
  set(found FALSE)
  foreach(place IN LISTS ${places})
    if(place MATCHES "/$")
      string(FIND "${rel}" "${place}" at)
      if(at EQUAL 0)
        set(found TRUE)
      endif()
    elseif(rel STREQUAL "${place}.h" OR rel STREQUAL "${place}.cpp" OR rel STREQUAL "${place}_test.cpp")
      set(found TRUE)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(zv_split_sources root out_core out_services out_app)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS "${root}/*.cpp" "${root}/*.h")
  set(core "")
  set(services "")
  set(app "")
  foreach(f IN LISTS all)
    file(RELATIVE_PATH rel "${root}" "${f}")
    zv_is_listed_place("${rel}" ZV_CORE_SCREEN_PLACES core_screen_place)
    zv_is_listed_place("${rel}" ZV_APP_PLACES app_place)
    if(core_screen_place AND NOT rel MATCHES "(^|/)qt/")
      list(APPEND core "${f}")
    elseif(app_place OR rel MATCHES "^(screens|widgets|navigation)/" OR rel MATCHES "(^|/)painting/")
      list(APPEND app "${f}")
    elseif(rel MATCHES "(^|/)qt/")
      list(APPEND services "${f}")
    else()
      list(APPEND core "${f}")
    endif()
  endforeach()
  set(${out_core} "${core}" PARENT_SCOPE)
  set(${out_services} "${services}" PARENT_SCOPE)
  set(${out_app} "${app}" PARENT_SCOPE)
endfunction()
