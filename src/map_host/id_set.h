// SPDX-License-Identifier: MIT
// A sorted set of feature ids kept as runs of consecutive ids, so that a
// selection of a whole layer, or of a few ranges of it, takes a few bytes
// instead of eight per id.
#ifndef QUARVIK_MAP_HOST_ID_SET_H_
#define QUARVIK_MAP_HOST_ID_SET_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quarvik::map_host {

class IdSet {
 public:
  struct Run {
    int64_t first;
    int64_t last;  // inclusive
  };

  IdSet() = default;
  // From ids sorted and without repeats.
  explicit IdSet(const std::vector<int64_t>& sorted);

  // Appends `id`, which is greater than every id held.
  void Append(int64_t id);

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const std::vector<Run>& runs() const { return runs_; }

  // Whether `id` is in the set. `*hint` is a run index kept by the caller
  // between calls: a walk over rising ids then costs a comparison or two.
  bool Contains(int64_t id, size_t* hint) const;

  // The ids in rising order.
  std::vector<int64_t> ToVector() const;

  bool operator==(const IdSet& other) const;

  // Walks the ids in rising order.
  class Walk {
   public:
    explicit Walk(const IdSet& set) : set_(set) {}
    // The next id; false after the last.
    bool Next(int64_t* id);

   private:
    const IdSet& set_;
    size_t run_ = 0;
    int64_t offset_ = 0;
  };

 private:
  std::vector<Run> runs_;
  size_t size_ = 0;
};

// The shared, never-changed set of selected ids of a layer.
using IdList = std::shared_ptr<const IdSet>;

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_ID_SET_H_
