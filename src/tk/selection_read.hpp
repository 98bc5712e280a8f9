// Reading one X selection (a drop's data) as the protocol has it, as a value: a request, the
// SelectionNotify that answers it, the property it names, and, for a long answer, the chunks of
// an INCR transfer. The X calls stay in dnd.cpp; what counts as this request's answer, when the
// data are whole and when the read has failed is decided here, so it is tested without a server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tk {

/// An X atom or time stamp as the protocol numbers it.
using XId = std::uint64_t;

/// A conversion of a selection: the request (the selection converted to `target` into
/// `property` of `requestor`, with the time stamp of the event that caused it), and the
/// SelectionNotify that answers it, whose `property` is 0 (None) when the owner refused.
struct Conversion {
  XId requestor = 0;
  XId selection = 0;
  XId target = 0;
  XId property = 0;
  XId time = 0;
};

/// The value of the property as one read of it found it.
struct PropertyValue {
  XId type = 0;
  int format = 0;
  std::string bytes;
};

class SelectionRead {
 public:
  enum class State {
    /// The request is out; nothing has answered it yet.
    waiting_for_notice,
    /// The answer names the property: it is to be read (and deleted).
    property_to_read,
    /// An INCR transfer runs: each new value of the property is the next chunk, to be read and
    /// deleted, and an empty one ends it.
    reading_chunks,
    /// The data are whole (`data`).
    done,
    /// No data: refused, malformed, too long, or not in time.
    failed,
  };

  /// `incr` is the atom INCR; data longer than `limit` bytes fail the read.
  SelectionRead(Conversion request, XId incr, std::size_t limit = 16u << 20)
      : request_(request), incr_(incr), limit_(limit) {}

  /// A SelectionNotify. One that answers another request (another requestor window, selection,
  /// target or property) changes nothing: it is another read's answer, perhaps arriving late.
  /// Returns whether it was this request's.
  bool notice(const Conversion& n);

  /// The property's value, read once the answer named it (`property_to_read`): the data, or the
  /// start of an INCR transfer.
  void property(const PropertyValue& value);

  /// The next value of the property during an INCR transfer; an empty one ends the transfer.
  void chunk(const PropertyValue& value);

  /// The time allowed has passed: a read that is not done fails.
  void time_out();

  State state() const { return state_; }
  bool finished() const { return state_ == State::done || state_ == State::failed; }
  const Conversion& request() const { return request_; }
  /// The data, once `done`; "" otherwise.
  const std::string& data() const { return data_; }

 private:
  void append(const PropertyValue& value);

  Conversion request_;
  XId incr_;
  std::size_t limit_;
  XId chunk_type_ = 0;
  int chunk_format_ = 0;
  State state_ = State::waiting_for_notice;
  std::string data_;
};

}  // namespace tk
