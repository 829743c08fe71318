#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "layout/leaf_fields.h"
#include "layout/record_type.h"

namespace corvane {

// The walk over the leaves of a type, made or not, for readers that look at
// each leaf once (the schema printer, Flatten). It is a template so that the
// reader's code is inlined into the walk instead of called per leaf, and it
// hands each leaf over with IsCredentialField of its path, found while the
// path is built: below a name, a path's base name is decided by that name
// alone, so the name is judged once for all the leaves under it instead of
// every full path being scanned again.
//
// visit(const TLeaf& leaf, bool credential) receives one leaf object that is
// valid only during the call.
template <typename Visit>
void WalkLeaves(const TRecordType& type, Visit&& visit);

namespace leaf_walk {

// Whether `path` holds a name of its own; a path that is empty or only
// indexes ("[3]", "[1][2]") keeps the base name of the path it is joined to.
inline bool NamesItsBase(std::string_view path) {
  return !path.empty() && (path.front() != '[' || path.find('.') != std::string_view::npos);
}

// IsCredentialField of `path` joined to a prefix whose verdict is
// `prefix_credential`.
inline bool JoinedCredential(bool prefix_credential, std::string_view path) {
  return NamesItsBase(path) ? IsCredentialField(path) : prefix_credential;
}

// The path of a leaf at `path` under `prefix`: an empty path becomes the
// prefix, an index path ("[3]") is joined directly, a field path with a ".".
inline void JoinPath(std::string& prefix, std::string_view path) {
  if (path.empty()) return;
  if (!prefix.empty() && path.front() != '[') prefix.push_back('.');
  prefix.append(path);
}

template <typename Visit>
void EmitLeaves(const TRecordType& type, TLeaf& scratch, bool credential, std::int32_t offset,
                Visit& visit);

// Hands over the leaves of one part of a type under the path in
// `scratch.Path`, moved by `offset`; the path is back as it was afterwards.
template <typename Visit>
void EmitPart(const TLeafSource& part, TLeaf& scratch, bool credential, std::int32_t offset,
              Visit& visit) {
  std::string& path = scratch.Path;
  const std::size_t keep = path.size();
  if (!part.Indexed) {
    JoinPath(path, part.Name);
    EmitLeaves(*part.Type, scratch, JoinedCredential(credential, part.Name), offset + part.Offset,
               visit);
    path.resize(keep);
    return;
  }
  std::int32_t at = offset + part.Offset;
  for (std::int64_t i = part.Low; i <= part.High; ++i, at += part.Type->Size) {
    JoinPath(path, IndexText(i).View());
    EmitLeaves(*part.Type, scratch, credential, at, visit);
    path.resize(keep);
  }
}

// Hands over the leaves of `type` in the one object `scratch`, whose path is
// the buffer every path is built in.
template <typename Visit>
void EmitLeaves(const TRecordType& type, TLeaf& scratch, bool credential, std::int32_t offset,
                Visit& visit) {
  std::string& path = scratch.Path;
  const std::size_t keep = path.size();
  for (const TLeaf& leaf : type.Leaves) {
    JoinPath(path, leaf.Path);
    scratch.Offset = leaf.Offset + offset;
    scratch.Size = leaf.Size;
    scratch.Kind = leaf.Kind;
    scratch.Capacity = leaf.Capacity;
    scratch.SetLow = leaf.SetLow;
    scratch.SetHigh = leaf.SetHigh;
    visit(static_cast<const TLeaf&>(scratch), JoinedCredential(credential, leaf.Path));
    path.resize(keep);
  }
  for (const TLeafSource& part : type.Parts) EmitPart(part, scratch, credential, offset, visit);
}

}  // namespace leaf_walk

template <typename Visit>
void WalkLeaves(const TRecordType& type, Visit&& visit) {
  for (const TLeaf& leaf : type.Leaves) visit(leaf, IsCredentialField(leaf.Path));
  TLeaf scratch;
  for (const TLeafSource& part : type.Parts) {
    leaf_walk::EmitPart(part, scratch, false, 0, visit);
  }
}

}  // namespace corvane
