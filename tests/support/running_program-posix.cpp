/*
 * Tells RunningProgram which helper to copy and which loader, if any, must start it on a POSIX
 * system. The dynamic linker is not assumed: it is read from the 64-bit ELF headers of the built
 * helper, and an empty result makes that launch unavailable.
 */
#include <elf.h>

#include <cstring>

#include "support/command.h"
#include "support/running_program.h"
#include "support/source_tree.h"
#include "support/wine_start.h"

namespace corvane::testing {

namespace {

// The dynamic linker that a program names in its PT_INTERP header; empty
// for a program without one.
std::string DynamicLinkerOf(const std::string& program) {
  const Bytes image = ReadFileBytesForTest(program);
  Elf64_Ehdr header;
  if (image.size() < sizeof header) return "";
  // Copied out rather than cast, because the byte buffer promises no alignment for the header
  // types.
  std::memcpy(&header, image.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
    return "";
  }
  for (std::size_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr entry;
    // The step is the entry size the file states: with e_phoff 64 and e_phentsize 56, entry 2
    // starts at 176.
    const std::size_t at = header.e_phoff + i * header.e_phentsize;
    if (at + sizeof entry > image.size()) return "";
    std::memcpy(&entry, image.data() + at, sizeof entry);
    if (entry.p_type != PT_INTERP || entry.p_offset + entry.p_filesz > image.size()) continue;
    const char* text = reinterpret_cast<const char*>(image.data() + entry.p_offset);
    // p_filesz counts the terminating NUL, so the length is cut there; otherwise the path would
    // carry it.
    return std::string(text, ::strnlen(text, entry.p_filesz));
  }
  return "";
}

}  // namespace

std::string LaunchUnavailable(Launch launch) {
  switch (launch) {
    case Launch::kDirect:
      return "";
    case Launch::kDynamicLinker:
      if (DynamicLinkerOf(IdleProgramSource(launch)).empty()) {
        return "the idle helper names no dynamic linker";
      }
      return "";
    case Launch::kWine:
      return WindowsBuildUnavailable();
  }
  // Reached only by a value outside the enumerators.
  return "unknown launch";
}

std::string LoaderOf(Launch launch) {
  switch (launch) {
    case Launch::kDirect:
      return "";
    case Launch::kDynamicLinker:
      return DynamicLinkerOf(IdleProgramSource(launch));
    case Launch::kWine:
      return WineRunner();
  }
  return "";
}

std::string IdleProgramSource(Launch launch) {
  return launch == Launch::kWine ? WindowsBuildProgram("corvane_test_idle")
                                 : BuiltProgramPath("corvane_test_idle");
}

}  // namespace corvane::testing
