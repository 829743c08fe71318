/*
 * Feeds written-out memory-map listings to MappedFilesIn and compares the complete result, so that
 * a missing, extra, repeated or misplaced name fails the test. No running process is read, which
 * keeps the cases the same on every system.
 */
#include "platform/process_maps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::platform {
namespace {

using Files = std::vector<std::string>;

// Lines as the kernel writes them: the name starts after padding to a
// column, and mappings of no file have none.
TEST(ProcessMaps, NamesEachMappedFileOnceInTheOrderFirstMapped) {
  // vis.exe returns in the seventh line with other files in between, so comparing with the last
  // name found is not enough to drop it; the two ntdll.dll lines are neighbours. The third line
  // ends right after its inode, without the blank that the second one has, and the last line has
  // no line end.
  const std::string listing =
      "00400000-00401000 r--p 00000000 08:01 1234                       /srv/bbs/vis.exe\n"
      "00401000-00480000 ---p 00000000 00:00 0 \n"
      "7f0000000000-7f0000021000 rw-p 00000000 00:00 0\n"
      "7f1000000000-7f1000010000 r--p 00000000 08:01 77   /usr/lib/wine/x86_64-windows/ntdll.dll\n"
      "7f1000010000-7f1000020000 r-xp 00010000 08:01 77   /usr/lib/wine/x86_64-windows/ntdll.dll\n"
      "7f2000000000-7f2000001000 r--s 00000000 08:01 78   /srv/bbs/data/my file.dat\n"
      "7f3000000000-7f3000001000 r--p 00000000 08:01 1234 /srv/bbs/vis.exe\n"
      "7f4000000000-7f4000001000 rw-s 00000000 00:01 9    /memfd:wine-mapping (deleted)\n"
      "7f5000000000-7f5000001000 r--p 00000000 08:01 80   /srv/old/tool.exe (deleted)\n"
      "7ffc00000000-7ffc00021000 rw-p 00000000 00:00 0                          [stack]\n"
      "7ffd00000000-7ffd00002000 r-xp 00000000 00:00 0                          [vdso]\n"
      "7ffe00000000-7ffe00001000 rw-p 00000000 00:0e 12   anon_inode:[perf_event]\n"
      "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0  [vsyscall]";
  // The memfd entry stays because its name begins with a slash; [stack], [vdso] and anon_inode do
  // not.
  EXPECT_EQ(MappedFilesIn(listing),
            (Files{"/srv/bbs/vis.exe", "/usr/lib/wine/x86_64-windows/ntdll.dll",
                   "/srv/bbs/data/my file.dat", "/memfd:wine-mapping (deleted)",
                   "/srv/old/tool.exe (deleted)"}));
}

TEST(ProcessMaps, TurnsTheKernelsNewlineEscapeBackAndKeepsOtherBackslashes) {
  // The doubled backslash puts the four characters \012 into the listing, not a newline, which
  // would split the line in two.
  const std::string listing =
      "00400000-00401000 r--p 00000000 08:01 1 /srv/b\\012bs/vis.exe\n"
      "00401000-00402000 r--p 00000000 08:01 2 /srv/b\\bs/tool.exe\n";
  EXPECT_EQ(MappedFilesIn(listing), (Files{"/srv/b\nbs/vis.exe", "/srv/b\\bs/tool.exe"}));
}

TEST(ProcessMaps, ListingWithoutFilesOrCutShortNamesNone) {
  // The third and fourth texts run out of blanks before five fields are passed, so they yield no
  // name. The last one has all its fields, but its name does not begin with a slash.
  for (const char* listing : {"", "\n", "00400000-00401000 r--p", "garbage without fields\n",
                              "00400000-00401000 rw-p 00000000 00:00 0 [heap]\n"}) {
    EXPECT_EQ(MappedFilesIn(listing), Files{}) << listing;
  }
}

}  // namespace
}  // namespace corvane::platform
