# Removes what the last install wrote: every file of the manifest (which lists them without DESTDIR;
# give the same DESTDIR as the install), then the folders of our own that are left empty
# (share/vornlens and below, share/doc/vornlens). Shared folders (bin, share/applications, the icon
# theme) stay.
#   DESTDIR=... cmake -DMANIFEST=<build>/install_manifest.txt -P cmake/Uninstall.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} does not exist (run make install first)")
endif()
# The manifest read line by line as plain text: a path may hold any character, and one with "[" or
# ";" would not survive as an element of a CMake list, so each line is taken out of the text itself.
file(READ "${MANIFEST}" manifest)
set(folders "")
while(NOT manifest STREQUAL "")
  string(FIND "${manifest}" "\n" end)
  if(end EQUAL -1)
    set(line "${manifest}")
    set(manifest "")
  else()
    string(SUBSTRING "${manifest}" 0 ${end} line)
    math(EXPR next "${end} + 1")
    string(SUBSTRING "${manifest}" ${next} -1 manifest)
  endif()
  if(line STREQUAL "")
    continue()
  endif()
  set(file "$ENV{DESTDIR}${line}")
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
      message(FATAL_ERROR "Could not remove ${file}")
    endif()
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  # Kept as a newline-separated text, not a list, for the same reason.
  string(APPEND folders "${folder}\n")
endwhile()

# A folder of our own goes only when it is empty, and then its parent of our own, deepest first so
# that share/vornlens/demo-game goes before share/vornlens. rmdir decides emptiness itself and
# never removes what is in a folder: no pattern or listing reads the path, which may hold "[" or "*".
# A folder holding anything else (a capture, a game beside the demo) stays, and so do those above.
while(NOT folders STREQUAL "")
  # The longest path left first: a folder always comes after the folders below it.
  set(longest "")
  set(rest "${folders}")
  while(NOT rest STREQUAL "")
    string(FIND "${rest}" "\n" end)
    string(SUBSTRING "${rest}" 0 ${end} candidate)
    math(EXPR next "${end} + 1")
    string(SUBSTRING "${rest}" ${next} -1 rest)
    string(LENGTH "${candidate}" candidateLength)
    string(LENGTH "${longest}" longestLength)
    if(candidateLength GREATER longestLength)
      set(longest "${candidate}")
    endif()
  endwhile()
  string(REPLACE "${longest}\n" "" folders "${folders}")
  set(folder "${longest}")
  while(folder MATCHES "/share/(doc/)?vornlens(/[^/]+)*$" AND IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    execute_process(COMMAND rmdir -- "${folder}" RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
    if(failed)
      break()
    endif()
    message(STATUS "Removing ${folder}/")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endwhile()
