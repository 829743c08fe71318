# Install rules: the programs of this tree, their manual pages,
# the README and the license. Test helpers, the demo builder, campaign, bench
# and fuzz programs are never installed.
include(GNUInstallDirs)

# Every program that corvane_program declared, in the order declared.
get_property(corvane_programs GLOBAL PROPERTY CORVANE_PROGRAMS)

install(TARGETS ${corvane_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(program IN LISTS corvane_programs)
  install(FILES ${PROJECT_SOURCE_DIR}/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# scripts/package builds only this target, and its checks read the list to
# know which programs every package must hold.
add_custom_target(corvane-programs)
add_dependencies(corvane-programs ${corvane_programs})
list(JOIN corvane_programs "\n" program_lines)
file(WRITE ${CMAKE_BINARY_DIR}/corvane-programs.txt "${program_lines}\n")
