#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "state/state_document.h"

namespace corvane {

// The instance of the resource Velkor.Corvane/State
// =================================================
//
// The configuration engine hands corvane-state dsc (dsc_resource.h) one JSON
// object on standard input, an instance of the schema embedded in the
// resource manifest (src/state/corvane-state.dsc.resource.json.in):
//
//   root            the installation's root, as a string (required; the key)
//   document        a state document's text (state_document.h), or
//   path            the path of a document file: one of the two for get,
//                   test and set; export reads neither
//   skipMissing     true: fields the layout lacks are left out (--skip-missing)
//   exact           true: records no block selects are gathered (--exact)
//   planSha256      the digest of a plan (plan_digest.h): set applies only
//                   a plan of this digest, as --apply --expect-plan does;
//                   get and test answer it and ignore it in the input
//   pendingChanges, transaction, _inDesiredState
//                   read-only: what the resource answers; accepted in the
//                   input (an answer fed back) and ignored
//
// Every other property, a value of another JSON type, text that is not one
// JSON object, and a missing document or root are refused with ToolError.
//
// Text in the answers goes out through state_json.h's JsonLine: ASCII, each
// other character as \uXXXX.
//
// JSON text is UTF-8 and the program's text is 8-bit: a document's text is
// decoded as a document file with a UTF-8 byte-order mark is (characters up
// to U+00FF become that byte, others "?"; lines end at CR LF, LF or a lone
// CR), and 8-bit text goes out with each byte as the character of that
// number (JsonText), so that an exported document read back gives its own
// bytes. root and path are taken as their UTF-8 bytes, as a command line
// gives a path.

// Whether an operation plans a document (get, test, set) or not (export).
enum class InstanceUse { kDocument, kRootOnly };

struct DscInstance {
  std::string root;
  // The document's text (decoded, every line followed by CR LF) when the
  // instance gave `document`; empty when it gave `path`.
  std::optional<std::string> document;
  std::optional<std::string> path;
  bool skip_missing = false;
  bool exact = false;
  std::optional<std::string> expected_plan;  // planSha256

  // The property that carries the document: "document" or "path".
  const char* DocumentProperty() const { return path ? "path" : "document"; }
  // The document's name in messages: its path, or "document".
  std::string DocumentName() const { return path ? *path : "document"; }
};

DscInstance ParseDscInstance(std::string_view json_text, InstanceUse use);

// The instance's document, loaded and split (state_document.h).
StateDocument LoadInstanceDocument(const DscInstance& instance);

// 8-bit text as a JSON string's UTF-8: each byte becomes the character of
// that number (U+0000 to U+00FF).
std::string JsonText(std::string_view bytes);

}  // namespace corvane
