// SPDX-License-Identifier: MIT
#include "map_host/id_set.h"

#include <algorithm>

namespace quarvik::map_host {

IdSet::IdSet(const std::vector<int64_t>& sorted) {
  // Exactly as many runs as there are, no room to grow: a selection found by
  // shape is often made of single ids.
  size_t runs = 0;
  for (size_t i = 0; i < sorted.size(); ++i) {
    // Any id that isn't one above its predecessor starts a run: 3, 4, 5, 9 count as two runs, 3 to
    // 5 and 9 to 9.
    if (i == 0 || sorted[i - 1] + 1 != sorted[i]) ++runs;
  }
  runs_.reserve(runs);
  for (const int64_t id : sorted) Append(id);
}

void IdSet::Append(int64_t id) {
  // The order of the tests matters: `id - 1` is computed only once `id` is known to exceed another
  // value, so it can't overflow, as `last + 1` could at the largest id.
  if (!runs_.empty() && runs_.back().last < id && id - 1 == runs_.back().last) {
    runs_.back().last = id;
  } else {
    runs_.push_back({id, id});
  }
  ++size_;
}

bool IdSet::Contains(int64_t id, size_t* hint) const {
  if (runs_.empty()) return false;
  // A hint beyond the last run falls back to run 0; a wrong hint costs time, not correctness.
  size_t at = *hint < runs_.size() ? *hint : 0;
  if (id >= runs_[at].first && id <= runs_[at].last) return true;
  if (at + 1 < runs_.size() && id >= runs_[at + 1].first &&
      id <= runs_[at + 1].last) {
    *hint = at + 1;
    return true;
  }
  // The first run that ends at or after `id`.
  const auto found = std::lower_bound(
      runs_.begin(), runs_.end(), id,
      [](const Run& run, int64_t value) { return run.last < value; });
  if (found == runs_.end()) return false;
  *hint = static_cast<size_t>(found - runs_.begin());
  // With runs 3 to 5 and 9 to 9, id 7 finds the second run and is refused, but the hint moves
  // there, so 9 then matches at the first test.
  return id >= found->first;
}

std::vector<int64_t> IdSet::ToVector() const {
  std::vector<int64_t> ids;
  ids.reserve(size_);
  Walk walk(*this);
  int64_t id = 0;
  while (walk.Next(&id)) ids.push_back(id);
  return ids;
}

bool IdSet::operator==(const IdSet& other) const {
  if (size_ != other.size_ || runs_.size() != other.runs_.size()) {
    return false;
  }
  // Append joins neighbouring ids, so sets with the same ids have the same runs and comparing
  // bounds is enough.
  for (size_t i = 0; i < runs_.size(); ++i) {
    if (runs_[i].first != other.runs_[i].first ||
        runs_[i].last != other.runs_[i].last) {
      return false;
    }
  }
  return true;
}

bool IdSet::Walk::Next(int64_t* id) {
  while (run_ < set_.runs_.size()) {
    const Run& run = set_.runs_[run_];
    if (run.first + offset_ <= run.last) {
      *id = run.first + offset_++;
      // Moving on at the last id keeps `first + offset_` from ever stepping past `last`.
      if (*id == run.last) {
        ++run_;
        offset_ = 0;
      }
      return true;
    }
    ++run_;
    offset_ = 0;
  }
  return false;
}

}  // namespace quarvik::map_host
