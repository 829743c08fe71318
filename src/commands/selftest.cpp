// --self-test: the empty, "abc" and million-a vectors of SHA-256, then the
// verdict line.
#include "hash/sha256.h"
#include "platform/arguments.h"
#include "platform/output.h"
#include "platform/tool_error.h"
#include "write/report.h"

namespace corvane {

namespace {

// Throws on the first mismatch, so RunSelfTest reaches its verdict line only after all three
// vectors agree. The comparison is exact, so Sha256Hex has to return lowercase hex.
void ExpectDigest(std::string_view message, const char* expected, const char* failure) {
  if (Sha256Hex(message) != expected) throw ToolError(failure);
}

}  // namespace

void RunSelfTest(const Arguments&, Output& out, WritePreview*) {
  ExpectDigest("", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
               "SHA-256 empty-message self-test failed.");
  ExpectDigest("abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
               "SHA-256 short-message self-test failed.");
  // SHA-256 works on 64-byte blocks: 1000000 / 64 is exactly 15625 full blocks, so the padding
  // falls in a block of its own.
  const std::string million_a(1000000, 'a');
  ExpectDigest(million_a, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
               "SHA-256 multiblock self-test failed.");
  out.Line("PASS SHA-256 empty, abc and million-a vectors.");
}

}  // namespace corvane
