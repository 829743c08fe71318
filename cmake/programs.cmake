# corvane_program(NAME FOLDER [TESTS] [DEPENDENCY ...])
#
# One program in one folder: src/FOLDER/main.cpp is the entry of the
# executable NAME, and the folder's other sources (tests excluded) become the
# library corvane_FOLDER on the named subsystems, built as corvane_subsystem
# builds a subsystem, so that the test binary and other programs can use it.
# The program's entry does no more than open the standard streams and call
# the folder's library. Programs are installed in the order they are
# declared (cmake/install.cmake reads CORVANE_PROGRAMS), and the test binary
# links every program's library (CORVANE_PROGRAM_LIBRARIES) and waits for
# every program, so a new program is one folder and one line.
#
# With TESTS the program is one of the tests' own, made of their support
# (the demo builder, tests/demo): its folder is tests/FOLDER, it may use
# test_support, and it is built like the others but never installed or
# packaged (CORVANE_TEST_PROGRAMS instead of CORVANE_PROGRAMS). The tests
# that cover every program take both lists.
function(corvane_program name folder)
  set(dependencies ${ARGN})
  set(directory src/${folder})
  set(programs CORVANE_PROGRAMS)
  if(ARGC GREATER 2 AND ARGV2 STREQUAL "TESTS")
    list(REMOVE_AT dependencies 0)
    set(directory tests/${folder})
    set(programs CORVANE_TEST_PROGRAMS)
  endif()
  corvane_folder_library(${folder} ${directory} ${dependencies})
  add_executable(${name} ${PROJECT_SOURCE_DIR}/${directory}/main.cpp)
  target_link_libraries(${name} PRIVATE corvane_${folder} corvane_options)
  set_property(GLOBAL APPEND PROPERTY ${programs} ${name})
  if(programs STREQUAL "CORVANE_PROGRAMS")
    set_property(GLOBAL APPEND PROPERTY CORVANE_PROGRAM_LIBRARIES corvane_${folder})
  endif()
endfunction()
