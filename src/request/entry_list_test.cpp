#include "request/entry_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

std::vector<std::string> Texts(const EntryList& list) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < list.Size(); ++i) texts.push_back(list.Text(i));
  return texts;
}

TEST(EntryList, StoresKeyEqualsValueInAppendOrder) {
  EntryList list;
  EXPECT_TRUE(list.Empty());
  list.Append("Port", "23");
  list.Append("Name", "a=b");
  list.Append("Empty", "");
  EXPECT_FALSE(list.Empty());
  EXPECT_EQ(list.Size(), 3u);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"Port=23", "Name=a=b", "Empty="}));

  std::vector<std::pair<std::string, std::string>> seen;
  for (const EntryList::Entry entry : list) seen.emplace_back(entry.key, entry.value);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{
                      {"Port", "23"}, {"Name", "a=b"}, {"Empty", ""}}));
  EXPECT_EQ(list.At(1).key, "Name");
  EXPECT_EQ(list.At(1).value, "a=b");
}

TEST(EntryList, FindsByKeyIgnoringAsciiCaseUpToTheFirstEquals) {
  EntryList list;
  list.Append("MaxIPs", "4");
  list.Append("Path", "C:\\x=y");
  list.Append("Caf\xC9", "high");
  list.Append("maxips", "second");

  struct Case {
    std::string key;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"MaxIPs", "4"},  // the first of equal keys wins
      {"MAXIPS", "4"},
      {"path", "C:\\x=y"},
      {"Path=C:\\x", std::nullopt},  // a key ends at the first "="
      {"Pat", std::nullopt},
      {"PathX", std::nullopt},
      {"", std::nullopt},
      {"Caf\xC9", "high"},
      {"caf\xE9", std::nullopt},  // only ASCII letters pair up
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list.Find(c.key), c.value) << c.key;
    EXPECT_EQ(list.Contains(c.key), c.value.has_value()) << c.key;
  }
}

// Entries kept as views of the caller's text and entries copied agree: the
// same entries, the same refusal of a key met before (in any case), the same
// lookups; a key holding "=" is copied, as it is stored up to its "=".
TEST(EntryList, ViewedEntriesAgreeWithCopiedOnes) {
  const std::vector<std::pair<std::string, std::string>> entries = {{"Name", "a"},
                                                                    {"NAME", "b"},
                                                                    {"Port", "23"},
                                                                    {"k=x", "v"},
                                                                    {"k", "w"},
                                                                    {"port", "24"},
                                                                    {"", "e"},
                                                                    {"Long.Path[12].Field", "=v="},
                                                                    {"long.path[12].FIELD", "z"}};
  EntryList copied;
  EntryList viewed;
  for (const auto& [key, value] : entries) {
    EXPECT_EQ(viewed.AppendViewIfNew(key, value), copied.AppendIfNew(key, value)) << key;
  }
  EXPECT_EQ(Texts(viewed), Texts(copied));
  for (const char* key : {"name", "PORT", "k", "k=x", "", "long.path[12].field", "none"}) {
    EXPECT_EQ(viewed.Find(key), copied.Find(key)) << key;
  }
  // A copy outlives the list it was copied from.
  auto source = std::make_unique<EntryList>(copied);
  const EntryList copy = *source;
  source.reset();
  EXPECT_EQ(Texts(copy), Texts(copied));
  EXPECT_EQ(copy.Find("PORT"), copied.Find("PORT"));

  viewed.Clear();
  EXPECT_TRUE(viewed.Empty());
  EXPECT_FALSE(viewed.Contains("Name"));
  EXPECT_TRUE(viewed.AppendViewIfNew("Name", "again"));
  EXPECT_EQ(Texts(viewed), (std::vector<std::string>{"Name=again"}));
}

// Keys of every length up to three words: the same key in other letter
// cases is a duplicate, a key with one byte changed (or "=" in it, stored up
// to there) is not, for lists of copies and of views alike.
TEST(EntryList, KeysOfEveryLengthAreComparedWithoutRegardToCase) {
  for (std::size_t size = 1; size <= 24; ++size) {
    std::string key;
    for (std::size_t i = 0; i < size; ++i) key += static_cast<char>('a' + i % 26);
    std::string upper = key;
    for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
    for (const bool viewed : {false, true}) {
      SCOPED_TRACE(key + (viewed ? " viewed" : " copied"));
      EntryList list;
      const auto append = [&](const std::string& k) {
        return viewed ? list.AppendViewIfNew(k, "v") : list.AppendIfNew(k, "v");
      };
      EXPECT_TRUE(append(key));
      EXPECT_FALSE(append(upper));
      EXPECT_TRUE(list.Contains(upper));
      for (std::size_t at = 0; at < size; ++at) {
        std::string other = key;
        other[at] = '_';
        EXPECT_TRUE(append(other)) << at;
        EXPECT_FALSE(append(other)) << at;
        other[at] = '=';
        EXPECT_TRUE(append(other)) << at;  // never found, so always appended
      }
      EXPECT_EQ(list.Find(upper), "v");
    }
  }
}

}  // namespace
}  // namespace corvane
