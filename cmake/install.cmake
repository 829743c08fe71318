# Install rules: the programs of this tree, their manual pages, corvane-state's
# resource manifest, the README and the license. Test helpers, the demo builder, campaign, bench
# and fuzz programs are never installed.
include(GNUInstallDirs)

# Every program that corvane_program declared, in the order declared.
get_property(corvane_programs GLOBAL PROPERTY CORVANE_PROGRAMS)

install(TARGETS ${corvane_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The installed pages name the release in their .Os line ("corvane 0.6.1" in
# the footer of man), from the project version; the pages under man/ leave it
# empty. A changed page configures the build again.
foreach(program IN LISTS corvane_programs)
  set(page ${PROJECT_SOURCE_DIR}/man/${program}.1)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page})
  file(READ ${page} text)
  string(REGEX REPLACE "\n\\.Os\n" "\n.Os corvane ${PROJECT_VERSION}\n" versioned "${text}")
  if(versioned STREQUAL text)
    message(FATAL_ERROR "man/${program}.1 has no empty .Os line for the version")
  endif()
  set(text "${versioned}")
  file(WRITE ${CMAKE_BINARY_DIR}/man/${program}.1.new "${text}")
  configure_file(${CMAKE_BINARY_DIR}/man/${program}.1.new ${CMAKE_BINARY_DIR}/man/${program}.1 COPYONLY)
  install(FILES ${CMAKE_BINARY_DIR}/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# The configuration engine's resource manifest of corvane-state, found beside
# the program (in the same PATH directory): its version is the project's.
set(dsc_manifest corvane-state.dsc.resource.json)
configure_file(${PROJECT_SOURCE_DIR}/src/state/${dsc_manifest}.in ${CMAKE_BINARY_DIR}/${dsc_manifest}
               @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${dsc_manifest} DESTINATION ${CMAKE_INSTALL_BINDIR})
# The installed LICENSE carries the notice of the library built into the
# programs after the project's own.
set(license_parts ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/third_party/nlohmann-json.notice)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${license_parts})
set(license_text "")
foreach(part IN LISTS license_parts)
  file(READ ${part} part_text)
  string(APPEND license_text "${part_text}")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/LICENSE.new "${license_text}")
configure_file(${CMAKE_BINARY_DIR}/LICENSE.new ${CMAKE_BINARY_DIR}/LICENSE COPYONLY)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# scripts/package builds only this target, and its checks read the list to
# know which programs every package must hold.
add_custom_target(corvane-programs)
add_dependencies(corvane-programs ${corvane_programs})
list(JOIN corvane_programs "\n" program_lines)
file(WRITE ${CMAKE_BINARY_DIR}/corvane-programs.txt "${program_lines}\n")
# The project version, the one the programs print, for the scripts that name
# packages after it.
file(WRITE ${CMAKE_BINARY_DIR}/corvane-version.txt "${PROJECT_VERSION}\n")
