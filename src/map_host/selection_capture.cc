// SPDX-License-Identifier: MIT
#include "map_host/selection_capture.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace quarvik::map_host {

bool IsSelectionId(const Json& value) {
  return value.is_number_integer() &&
         !(value.is_number_unsigned() &&
           value.get<uint64_t>() >
               static_cast<uint64_t>(std::numeric_limits<int64_t>::max()));
}

void SelectionBuilder::TakeId(int64_t id) {
  // Rising ids (the common case) are kept as runs; any other order as
  // given.
  if (sorted_ && set_.size() > 0 && id <= last_) {
    sorted_ = false;
    given_ = set_.ToVector();
    set_ = IdSet();
  }
  last_ = id;
  if (sorted_) {
    set_.Append(id);
  } else {
    given_.push_back(id);
  }
  ++position_;
}

DocumentSelection SelectionBuilder::Finish(Json others) {
  DocumentSelection selection;
  selection.others = std::move(others);
  selection.other_positions = std::move(other_positions_);
  if (sorted_) {
    selection.ids = std::make_shared<const IdSet>(std::move(set_));
  } else {
    std::vector<int64_t> sorted = given_;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    selection.ids = std::make_shared<const IdSet>(sorted);
    selection.as_given =
        std::make_shared<const std::vector<int64_t>>(std::move(given_));
  }
  *this = SelectionBuilder();
  return selection;
}

bool SelectionCapture::operator()(int depth, Json::parse_event_t event,
                                  Json& parsed) {
  using Event = Json::parse_event_t;
  if (array_depth_ >= 0) return InArray(depth, event, parsed);
  if (event == Event::key) {
    key_depth_ = parsed == "selection" ? depth : -1;
    return true;
  }
  if (event == Event::array_start && depth == key_depth_) {
    array_depth_ = depth;
    builder_ = SelectionBuilder();
  }
  key_depth_ = -1;
  return true;
}

bool SelectionCapture::InArray(int depth, Json::parse_event_t event,
                               Json& parsed) {
  using Event = Json::parse_event_t;
  if (depth == array_depth_ && event == Event::array_end) {
    // The array holds the other elements now; a marker takes its place.
    out_.push_back(builder_.Finish(std::move(parsed)));
    parsed = SelectionMarkerFor(out_.size() - 1);
    array_depth_ = -1;
    return true;
  }
  if (depth != array_depth_ + 1) return true;  // inside an element
  if (event == Event::value) {
    if (IsSelectionId(parsed)) {
      builder_.TakeId(parsed.get<int64_t>());
      return false;
    }
    builder_.TakeOther();
    return true;
  }
  if (event == Event::array_start || event == Event::object_start) {
    builder_.TakeOther();
  }
  return true;
}

Json SelectionMarkerFor(size_t index) {
  return Json::binary({}, static_cast<std::uint64_t>(index));
}

std::optional<size_t> SelectionMarker(const Json& value) {
  if (!value.is_binary() || !value.get_binary().has_subtype()) {
    return std::nullopt;
  }
  return static_cast<size_t>(value.get_binary().subtype());
}

Json SelectionArray(const DocumentSelection& selection) {
  Json array = Json::array();
  IdSet::Walk walk(*selection.ids);
  size_t given = 0;
  size_t other = 0;
  const size_t ids =
      selection.as_given ? selection.as_given->size() : selection.ids->size();
  const size_t total = ids + selection.other_positions.size();
  for (size_t position = 0; position < total; ++position) {
    if (other < selection.other_positions.size() &&
        selection.other_positions[other] == position) {
      array.push_back(selection.others[other++]);
    } else if (selection.as_given) {
      array.push_back((*selection.as_given)[given++]);
    } else {
      int64_t id = 0;
      walk.Next(&id);
      array.push_back(id);
    }
  }
  return array;
}

void RestoreSelections(Json& json,
                       const std::vector<DocumentSelection>& selections) {
  if (const auto marker = SelectionMarker(json)) {
    json = SelectionArray(selections[*marker]);
    return;
  }
  if (json.is_structured()) {
    for (auto& element : json) RestoreSelections(element, selections);
  }
}

}  // namespace quarvik::map_host
