// SPDX-License-Identifier: MIT
#include "map_host/selection_capture.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace quarvik::map_host {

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
    set_ = IdSet();
    given_.clear();
    sorted_ = true;
    current_ = DocumentSelection();
    position_ = 0;
    last_ = std::numeric_limits<int64_t>::min();
  }
  key_depth_ = -1;
  return true;
}

bool SelectionCapture::InArray(int depth, Json::parse_event_t event,
                               Json& parsed) {
  using Event = Json::parse_event_t;
  if (depth == array_depth_ && event == Event::array_end) {
    EndArray(parsed);
    return true;
  }
  if (depth != array_depth_ + 1) return true;  // inside an element
  if (event == Event::value) {
    const bool whole =
        parsed.is_number_integer() &&
        !(parsed.is_number_unsigned() &&
          parsed.get<uint64_t>() >
              static_cast<uint64_t>(std::numeric_limits<int64_t>::max()));
    if (whole) {
      TakeId(parsed.get<int64_t>());
      return false;
    }
    current_.other_positions.push_back(position_++);
    return true;
  }
  if (event == Event::array_start || event == Event::object_start) {
    current_.other_positions.push_back(position_++);
  }
  return true;
}

void SelectionCapture::EndArray(Json& parsed) {
  current_.others = std::move(parsed);
  if (sorted_) {
    current_.ids = std::make_shared<const IdSet>(std::move(set_));
  } else {
    std::vector<int64_t> sorted = given_;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    current_.ids = std::make_shared<const IdSet>(sorted);
    current_.as_given =
        std::make_shared<const std::vector<int64_t>>(std::move(given_));
  }
  set_ = IdSet();
  given_ = {};
  parsed = Json::binary({}, out_.size());
  out_.push_back(std::move(current_));
  array_depth_ = -1;
}

void SelectionCapture::TakeId(int64_t id) {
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
