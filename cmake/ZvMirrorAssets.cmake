# Copies the data assets into the build folder and removes what the source no longer has, so a
# renamed or deleted picture never lingers beside its successor (the art index reads whole folders).
# What the build adds itself (the icon font and its folder) is listed in KEEP and stays.
#   cmake -DSOURCE=<assets> -DDESTINATION=<build>/assets "-DKEEP=<relative path>;..." -P ZvMirrorAssets.cmake
cmake_minimum_required(VERSION 3.25)
if(EXISTS "${DESTINATION}")
  file(GLOB_RECURSE copied LIST_DIRECTORIES true RELATIVE "${DESTINATION}" "${DESTINATION}/*")
  foreach(relative IN LISTS copied)
    if(NOT EXISTS "${SOURCE}/${relative}" AND NOT relative IN_LIST KEEP)
      file(REMOVE_RECURSE "${DESTINATION}/${relative}")
    endif()
  endforeach()
endif()
file(COPY "${SOURCE}/" DESTINATION "${DESTINATION}")
