# The five game files' names, read from the one table that holds them (GameFileTable in
# src/data/GameFiles.h), in its order: VORN_GAME_FILES for the build, and
# ${CMAKE_BINARY_DIR}/game-files.txt, one name a line, for the scripts that get the build folder.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/data/GameFiles.h game_file_rows
     REGEX "^ *{GameFileKind::[A-Za-z]+, \"[^\"]+\"")
set(VORN_GAME_FILES)
foreach(row ${game_file_rows})
  string(REGEX REPLACE "^ *{GameFileKind::[A-Za-z]+, \"([^\"]+)\".*$" "\\1" name "${row}")
  list(APPEND VORN_GAME_FILES ${name})
endforeach()
list(LENGTH VORN_GAME_FILES game_file_count)
if(game_file_count EQUAL 0)
  message(FATAL_ERROR "no game file names found in src/data/GameFiles.h")
endif()
list(JOIN VORN_GAME_FILES "\n" game_file_lines)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/game-files.txt CONTENT "${game_file_lines}\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/data/GameFiles.h)
