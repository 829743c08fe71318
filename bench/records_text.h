#pragma once

#include <cstddef>
#include <string>

namespace corvane::bench {

// A developer records file in the style of a release's own, grown to close
// below `limit` characters with CR LF line ends: a header, then one block per
// subsystem with its Const section and Type section (subranges, sets, short
// strings, nested and inline records, multi-dimensional arrays, qualified
// type names, conditional directives, comments of all three forms, typed and
// string constants that the layout reader skips, a credential field, reserved
// filler and a non-storable type with pointer members). Every name is
// declared once, so a Pascal compiler accepts the same text as a unit's
// interface when WINDOWS is defined.
std::string RecordsText(std::size_t limit);

}  // namespace corvane::bench
