# corvane_program(NAME FOLDER [DEPENDENCY ...])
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
function(corvane_program name folder)
  corvane_subsystem(${folder} ${ARGN})
  add_executable(${name} ${PROJECT_SOURCE_DIR}/src/${folder}/main.cpp)
  target_link_libraries(${name} PRIVATE corvane_${folder} corvane_options)
  set_property(GLOBAL APPEND PROPERTY CORVANE_PROGRAMS ${name})
  set_property(GLOBAL APPEND PROPERTY CORVANE_PROGRAM_LIBRARIES corvane_${folder})
endfunction()
