// SPDX-License-Identifier: MIT
// The "selection" arrays of a map document: read while the document is
// parsed, their whole-number elements kept as id sets instead of a JSON
// value per id, each array left in the tree as a marker; and put back as
// the document had them when it is written.
#ifndef QUARVIK_MAP_HOST_SELECTION_CAPTURE_H_
#define QUARVIK_MAP_HOST_SELECTION_CAPTURE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "map_host/document_json.h"
#include "map_host/id_set.h"

namespace quarvik::map_host {

// One "selection" array of a document.
struct DocumentSelection {
  IdList ids;  // the whole-number elements, sorted and without repeats
  // Those elements in document order, where that is not the order of
  // `ids`; empty when it is.
  std::shared_ptr<const std::vector<int64_t>> as_given;
  std::vector<size_t> other_positions;  // where the other elements stood
  Json others = Json::array();          // those elements
};

// Whether `value`, an element of a "selection" array, is one of its ids: a
// whole number that fits 64 bits.
bool IsSelectionId(const Json& value);

// Builds one DocumentSelection from the elements of its array in order.
class SelectionBuilder {
 public:
  // Takes the whole number `id`.
  void TakeId(int64_t id);
  // Notes that an element other than an id stands at the next position;
  // the element itself is handed to Finish.
  void TakeOther() { other_positions_.push_back(position_++); }
  // The selection of the elements taken, `others` being the elements other
  // than ids in order; the builder starts again empty.
  DocumentSelection Finish(Json others);

 private:
  IdSet set_;                   // the ids while they rise
  std::vector<int64_t> given_;  // else all of them as given
  bool sorted_ = true;
  int64_t last_ = 0;
  size_t position_ = 0;
  std::vector<size_t> other_positions_;
};

// The parser callback that captures the "selection" arrays into `out`; the
// marker of each is its index in `out`.
class SelectionCapture {
 public:
  explicit SelectionCapture(std::vector<DocumentSelection>& out) : out_(out) {}

  bool operator()(int depth, Json::parse_event_t event, Json& parsed);

 private:
  bool InArray(int depth, Json::parse_event_t event, Json& parsed);

  std::vector<DocumentSelection>& out_;
  int key_depth_ = -1;
  int array_depth_ = -1;
  SelectionBuilder builder_;
};

// The value that stands for selection `index` in a document's JSON until
// it is written.
Json SelectionMarkerFor(size_t index);

// The index of the selection a marker stands for; nullopt for any other
// value.
std::optional<size_t> SelectionMarker(const Json& value);
// The selection array as the document had it.
Json SelectionArray(const DocumentSelection& selection);
// Puts back into `json` every selection marker left in it.
void RestoreSelections(Json& json,
                       const std::vector<DocumentSelection>& selections);

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_SELECTION_CAPTURE_H_
