# The suite must leave the program folder as the build made it: a developer's debug
# log, settings beside the program or any other file there is theirs, and a test that
# writes or deletes there would lose it. Run by ctest as a fixture around every test:
#
#   cmake -DFOLDER=<program folder> -DSTATE=<file> -DMODE=record  -P ProgramFolderCheck.cmake
#   cmake -DFOLDER=<program folder> -DSTATE=<file> -DMODE=compare -P ProgramFolderCheck.cmake
#
# record writes a listing of the folder (every file and folder below it, each file with
# its size, modification time and SHA-256) to STATE; compare lists the folder again
# and fails, naming each entry that was added, removed or changed, when it differs.

cmake_minimum_required(VERSION 3.25)

if(NOT FOLDER OR NOT STATE OR NOT MODE)
  message(FATAL_ERROR "ProgramFolderCheck.cmake needs FOLDER, STATE and MODE")
endif()

function(list_folder out)
  if(NOT IS_DIRECTORY "${FOLDER}")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${FOLDER}" "${FOLDER}/*")
  list(SORT entries)
  set(lines "")
  foreach(entry IN LISTS entries)
    set(path "${FOLDER}/${entry}")
    if(IS_SYMLINK "${path}")
      file(READ_SYMLINK "${path}" target)
      list(APPEND lines "link ${entry} -> ${target}")
    elseif(IS_DIRECTORY "${path}")
      list(APPEND lines "folder ${entry}")
    else()
      file(SIZE "${path}" size)
      file(TIMESTAMP "${path}" mtime "%Y-%m-%dT%H:%M:%S" UTC)
      file(SHA256 "${path}" hash)
      list(APPEND lines "file ${entry} ${size} bytes ${mtime} ${hash}")
    endif()
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

list_folder(now)

if(MODE STREQUAL "record")
  string(REPLACE ";" "\n" text "${now}")
  file(WRITE "${STATE}" "${text}\n")
  list(LENGTH now count)
  message(STATUS "Program folder ${FOLDER}: ${count} entries recorded")
elseif(MODE STREQUAL "compare")
  if(NOT EXISTS "${STATE}")
    message(FATAL_ERROR "No listing of the program folder was recorded before the tests (${STATE})")
  endif()
  file(STRINGS "${STATE}" before)
  set(problems "")
  foreach(line IN LISTS before)
    if(NOT line IN_LIST now)
      list(APPEND problems "  before: ${line}")
    endif()
  endforeach()
  foreach(line IN LISTS now)
    if(NOT line IN_LIST before)
      list(APPEND problems "  after:  ${line}")
    endif()
  endforeach()
  if(problems)
    string(REPLACE ";" "\n" text "${problems}")
    message(FATAL_ERROR "The tests changed the program folder ${FOLDER}:\n${text}")
  endif()
  list(LENGTH now count)
  message(STATUS "Program folder ${FOLDER}: ${count} entries as before")
else()
  message(FATAL_ERROR "MODE must be record or compare, not ${MODE}")
endif()
