// The preparation of set-record blocks on worker threads against the plan's
// own thread: every block of a document of every kind of block comes out the
// same whatever the number of workers, batches without a set-record block
// included; and a preparation left early stops its workers.
#include "state/block_preparation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layout/load_catalog.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "support/state_root.h"

namespace corvane {
namespace {

using testing::StateRoot;

// A document with a run of blocks of other commands first (batches the plan
// passes over), then set-record blocks of every outcome in turn: plain, a
// ROOT-relative path, a field the layout lacks, a parse refusal, another
// file, a file outside the catalog, and another command between them.
std::string MixedDocument() {
  std::string text = "# mixed\r\n";
  for (int i = 0; i < 150; ++i) text += "[set-config]\r\n[Fields]\r\nBBSName=Node\r\n";
  const std::vector<std::string> requests = {
      "[Match]\r\nIndex=1\r\n[Fields]\r\nName=General\r\nMaxMsgs=7\r\n",
      "[Match]\r\nIndex=2\r\n[Fields]\r\nPath=%ROOT%/msgs/sail\r\n",
      "[Match]\r\nIndex=3\r\n[Fields]\r\nBogus=1\r\nName=x\r\n",
      "[Match]\r\nIndex=3\r\n[Fields]\r\nName=a\r\nNAME=b\r\n",
  };
  for (int i = 0; i < 420; ++i) {
    switch (i % 6) {
      case 4:
        text +=
            "[set-record security.dat]\r\n[Match]\r\nDescription=Member\r\n[Fields]\r\nTime=5\r\n";
        break;
      case 5:
        text += i % 12 == 5 ? "[set-record nosuch.dat]\r\n[Fields]\r\nA=1\r\n"
                            : "[set-server TELNET]\r\n[Fields]\r\nPort=23\r\n";
        break;
      default:
        text += "[set-record mbases.dat]\r\n" + requests[(i / 6 + i % 6) % requests.size()];
    }
  }
  return text;
}

std::string Summary(const PreparedBlock& block) {
  std::string text;
  for (const RequestLine& line : block.lines) {
    text += std::to_string(static_cast<int>(line.kind)) + " " + std::string(line.name) + "=" +
            std::string(line.value) + "\n";
  }
  for (const SkippedField& field : block.absent) {
    text += "absent " + std::to_string(field.line) + " " + field.file + " " + field.field + "=" +
            field.value + "\n";
  }
  if (!block.absent.empty()) return text;
  if (block.parse_refusal) {
    try {
      std::rethrow_exception(block.parse_refusal);
    } catch (const ToolError& error) {
      return text + "refused " + error.Message() + "\n";
    }
  }
  for (const EntryList* list :
       {&block.sections.match, &block.sections.fields, &block.sections.options}) {
    text += "section";
    for (const EntryList::Entry entry : *list) {
      text += " " + std::string(entry.key) + "=" + std::string(entry.value);
    }
    text += "\n";
  }
  return text;
}

std::vector<std::string> Prepared(const StateDocument& document, const TRecordCatalog& catalog,
                                  const std::string& root, std::size_t workers) {
  BlockPreparation preparation(document.blocks, catalog, root, workers);
  std::vector<std::string> summaries;
  for (std::size_t k = 0; k < document.blocks.size(); ++k) {
    if (document.blocks[k].command == "set-record") {
      summaries.push_back(Summary(preparation.Take(k)));
    }
  }
  return summaries;
}

TEST(BlockPreparation, WorkersPrepareEveryBlockAsThePlansOwnThreadDoes) {
  StateRoot root;
  const std::unique_ptr<TRecordCatalog> catalog = LoadRecordCatalog(root.Root());
  const StateDocument document = ParseStateDocument("STATE", MixedDocument());
  const std::vector<std::string> own = Prepared(document, *catalog, root.Root(), 0);
  ASSERT_EQ(own.size(), 385u);
  // What the plan's thread makes of them, so that agreement is not vacuous.
  const std::string resolved = platform::JoinPath(platform::JoinPath(root.Root(), "msgs"), "sail");
  EXPECT_NE(own[1].find("section Index=2\nsection Path=" + resolved + "\n"), std::string::npos)
      << own[1];
  EXPECT_EQ(own[2].substr(own[2].find("absent")), "absent 467 mbases.dat Bogus=1\n");
  EXPECT_NE(own[3].find("refused Duplicate request key NAME.\n"), std::string::npos) << own[3];
  for (const std::size_t workers : {1, 2, 3}) {
    EXPECT_EQ(Prepared(document, *catalog, root.Root(), workers), own) << workers << " workers";
  }
}

TEST(BlockPreparation, APlanRefusedEarlyStopsItsWorkers) {
  StateRoot root;
  const std::unique_ptr<TRecordCatalog> catalog = LoadRecordCatalog(root.Root());
  const StateDocument document = ParseStateDocument("STATE", MixedDocument());
  for (const std::size_t taken : {std::size_t{0}, std::size_t{150}, std::size_t{300}}) {
    BlockPreparation preparation(document.blocks, *catalog, root.Root(), 2);
    if (taken > 0) {
      EXPECT_FALSE(Summary(preparation.Take(taken)).empty());
    }
    // Leaving the scope joins the workers, which wait for slots the plan
    // never hands back: the test ends only if they stop.
  }
}

}  // namespace
}  // namespace corvane
