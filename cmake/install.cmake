# Install rules: the programs that exist in this tree, their manual pages,
# the README and the license. Test helpers, the demo builder, campaign, bench
# and fuzz programs are never installed.
include(GNUInstallDirs)

set(corvane_programs)
foreach(program corvane corvane-layout corvane-preview corvane-backups corvane-state)
  if(TARGET ${program})
    list(APPEND corvane_programs ${program})
  endif()
endforeach()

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
