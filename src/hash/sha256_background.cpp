#include "hash/sha256_background.h"

#include <algorithm>
#include <system_error>

namespace corvane {

namespace {

// Between pieces the thread looks whether it is still wanted.
constexpr std::size_t kPiece = std::size_t{1} << 20;

}  // namespace

Sha256InBackground::Sha256InBackground(Sha256Stream stream, std::span<const std::uint8_t> data)
    : stream_(stream), data_(data) {
  try {
    thread_ = std::thread([this] { Hash(); });
  } catch (const std::system_error&) {
    // No thread to spare: Finish hashes all of it.
  }
}

Sha256InBackground::~Sha256InBackground() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void Sha256InBackground::Hash() {
  while (hashed_ < data_.size() && !stop_) {
    const std::size_t piece = std::min(kPiece, data_.size() - hashed_);
    stream_.Update(data_.subspan(hashed_, piece));
    hashed_ += piece;
  }
}

Sha256Stream Sha256InBackground::Finish() {
  if (thread_.joinable()) thread_.join();
  stream_.Update(data_.subspan(hashed_));
  hashed_ = data_.size();
  return stream_;
}

}  // namespace corvane
