// Names from a document or a request come back in output lines and error
// lines. Each byte outside 32 to 126 in such a name is shown as \xNN, as the
// value text shows it, so that no escape sequence, form feed or C1 control
// from a file reaches the terminal.

#include <gtest/gtest.h>

#include <functional>

#include "install/root.h"
#include "support/command.h"
#include "support/state_root.h"

namespace corvane {
namespace {

using testing::CommandResult;
using testing::Lines;
using testing::RunInProcess;
using testing::RunState;
using testing::StateErrorLine;

struct EchoedByte {
  char byte;
  const char* shown;
};

void PrintTo(const EchoedByte& echoed, std::ostream* os) { *os << echoed.shown; }

class EchoedTextTest : public ::testing::TestWithParam<EchoedByte> {
 protected:
  // "No", the byte, "Such": a field no layout has.
  std::string Name() const { return std::string("No") + GetParam().byte + "Such"; }
  std::string Shown() const { return std::string("No") + GetParam().shown + "Such"; }

  std::string Request(const std::string& text) const {
    return state_.Document(text, "request.ini");
  }

  testing::StateRoot state_;
  std::string root_ = ResolveRoot(state_.Root());
};

const std::string kMbasesBlock = "[set-record mbases.dat]\r\n[Match]\r\nIndex=1\r\n[Fields]\r\n";

// A field no release holds is refused, with --skip-missing too, its name
// shown escaped.
TEST_P(EchoedTextTest, AnUnknownFieldIsShownEscapedInItsRefusal) {
  const std::string document = state_.Document(kMbasesBlock + "MaxMsgs=7\r\n" + Name() + "=1\r\n");
  for (const bool skip : {false, true}) {
    Arguments args{root_, document};
    if (skip) args.push_back("--skip-missing");
    const CommandResult refused = RunState(args);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              StateErrorLine(document + " line 6: " + Shown() +
                             ": Unknown field; no known release's layout of mbases.dat holds it."));
  }
}

TEST_P(EchoedTextTest, AnUnknownBlockIsShownEscaped) {
  const std::string document = state_.Document("[" + Name() + "]\r\n");
  const CommandResult result = RunState({root_, document});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            StateErrorLine(document + " line 1: unknown command " + Shown() +
                           "; a block is one of set-record, set-config, set-server, set-archive, "
                           "ban-event."));
}

TEST_P(EchoedTextTest, ARequestKeyIsShownEscapedInTheRefusals) {
  const struct {
    std::string request;
    std::string message;
  } cases[] = {
      {"[Match]\r\nIndex=1\r\n[Fields]\r\n" + Name() + "=1\r\n",
       "Unknown field " + Shown() + " in RecMessageBase."},
      {"[Match]\r\n" + Name() + "=1\r\n[Fields]\r\nMaxMsgs=1\r\n",
       "Unknown field " + Shown() + " in RecMessageBase."},
      {"[Match]\r\nIndex=1\r\n[Fields]\r\nMaxMsgs=1\r\n" + Name() + "=1\r\n" + Name() + "=2\r\n",
       "Duplicate request key " + Shown() + "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const CommandResult result =
        RunInProcess({"set-record", root_, "mbases.dat", Request(c.request)});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, testing::ErrorLine(c.message));
  }
}

INSTANTIATE_TEST_SUITE_P(EachByte, EchoedTextTest,
                         ::testing::Values(EchoedByte{'\x01', "\\x01"}, EchoedByte{'\x1B', "\\x1B"},
                                           EchoedByte{'\x0C', "\\x0C"}, EchoedByte{'\x7F', "\\x7F"},
                                           EchoedByte{'\x80', "\\x80"}, EchoedByte{'\x85', "\\x85"},
                                           EchoedByte{'\x9B', "\\x9B"},
                                           EchoedByte{'\xFF', "\\xFF"}),
                         [](const ::testing::TestParamInfo<EchoedByte>& param_info) {
                           return std::string("Byte") + (param_info.param.shown + 2);
                         });

}  // namespace
}  // namespace corvane
