#include "tk/selection_read.hpp"

namespace tk {

bool SelectionRead::notice(const Conversion& n) {
  // The time stamp is not compared: owners are told to repeat the request's (ICCCM 2.2), but
  // some put CurrentTime or their own, and each read asks on a requestor window of its own, so
  // an earlier read's late answer names another window.
  const bool ours = n.requestor == request_.requestor && n.selection == request_.selection &&
                    n.target == request_.target &&
                    (n.property == request_.property || n.property == 0);
  if (!ours || state_ != State::waiting_for_notice) return ours;
  state_ = n.property == 0 ? State::failed : State::property_to_read;
  return true;
}

void SelectionRead::property(const PropertyValue& value) {
  if (state_ != State::property_to_read) return;
  if (value.type == incr_) {
    // The owner will write the data in chunks, each once this read has deleted the last.
    state_ = State::reading_chunks;
    return;
  }
  if (value.type == 0 || value.format == 0) {
    // No property where the answer said it would be.
    state_ = State::failed;
    return;
  }
  chunk_type_ = value.type;
  chunk_format_ = value.format;
  append(value);
  if (state_ != State::failed) state_ = State::done;
}

void SelectionRead::chunk(const PropertyValue& value) {
  if (state_ != State::reading_chunks) return;
  if (value.bytes.empty()) {
    state_ = chunk_format_ != 0 ? State::done : State::failed;
    return;
  }
  // Every chunk has the type and format of the first.
  if (chunk_format_ == 0) {
    chunk_type_ = value.type;
    chunk_format_ = value.format;
  } else if (value.type != chunk_type_ || value.format != chunk_format_) {
    state_ = State::failed;
    data_.clear();
    return;
  }
  append(value);
}

void SelectionRead::time_out() {
  if (finished()) return;
  state_ = State::failed;
  data_.clear();
}

void SelectionRead::append(const PropertyValue& value) {
  if (value.format != 8 && value.format != 16 && value.format != 32) {
    state_ = State::failed;
    data_.clear();
    return;
  }
  if (value.bytes.size() > limit_ - data_.size()) {
    state_ = State::failed;
    data_.clear();
    return;
  }
  data_ += value.bytes;
}

}  // namespace tk
