# corvane_subsystem(NAME [DEPENDENCY ...])
#
# Builds src/NAME/*.cpp (tests and a program's main.cpp excluded) into the
# static library corvane_NAME. corvane_folder_library(NAME DIRECTORY
# [DEPENDENCY ...]) does the same for the folder DIRECTORY of the project
# (a program of the tests lives under tests/).
# Sources named *-posix.cpp or *-win32.cpp are platform implementations: only
# the ones of the target platform are built. A folder without sources yet
# becomes an interface library so that dependants link the same way.
function(corvane_subsystem name)
  corvane_folder_library(${name} src/${name} ${ARGN})
endfunction()

function(corvane_folder_library name directory)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${directory}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(CORVANE_PLATFORM STREQUAL "win32")
    list(FILTER sources EXCLUDE REGEX "-posix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "-win32\\.cpp$")
  endif()
  set(deps)
  foreach(dep IN LISTS ARGN)
    list(APPEND deps corvane_${dep})
  endforeach()
  if(sources)
    add_library(corvane_${name} STATIC ${sources})
    target_link_libraries(corvane_${name} PUBLIC corvane_options ${deps})
  else()
    add_library(corvane_${name} INTERFACE)
    target_link_libraries(corvane_${name} INTERFACE corvane_options ${deps})
  endif()
  if(name STREQUAL "platform" AND CORVANE_PLATFORM STREQUAL "win32")
    target_link_libraries(corvane_${name} PUBLIC ole32 advapi32)
  endif()
endfunction()
