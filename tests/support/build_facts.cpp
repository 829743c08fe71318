/*
 * Turns two macros set by the build into values for tests, splitting the comma-separated program
 * list once, on the first call.
 */
#include "support/build_facts.h"

#ifndef CORVANE_BUILT_PROGRAMS
#error "The build passes its programs as CORVANE_BUILT_PROGRAMS."
#endif
#ifndef CORVANE_PROJECT_VERSION
#error "The build passes the project version as CORVANE_PROJECT_VERSION."
#endif

namespace corvane::testing {

const std::vector<std::string>& BuiltPrograms() {
  static const std::vector<std::string> programs = [] {
    std::vector<std::string> names;
    const std::string text = CORVANE_BUILT_PROGRAMS;
    std::size_t start = 0;
    // The last name ends at the text's size, so start then passes it: "a,b" gives starts 0, 2, 4.
    // An empty text yields one empty name.
    while (start <= text.size()) {
      const std::size_t comma = text.find(',', start);
      const std::size_t end = comma == std::string::npos ? text.size() : comma;
      names.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return names;
  }();
  return programs;
}

std::string BuildVersion() { return CORVANE_PROJECT_VERSION; }

}  // namespace corvane::testing
