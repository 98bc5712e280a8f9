#include "tk/selection_read.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tk {
namespace {

using State = SelectionRead::State;

constexpr XId incr = 90, uri_list = 91, other = 92;
const Conversion request{
    .requestor = 7, .selection = 3, .target = uri_list, .property = 40, .time = 1234};

Conversion answer(XId property = request.property) {
  return {.requestor = request.requestor,
          .selection = request.selection,
          .target = request.target,
          .property = property,
          .time = request.time};
}

PropertyValue bytes(std::string b, XId type = uri_list, int format = 8) {
  return {.type = type, .format = format, .bytes = std::move(b)};
}

TEST(SelectionRead, TakesTheDataFromTheAnswerToItsOwnRequest) {
  SelectionRead read(request, incr);
  EXPECT_EQ(read.state(), State::waiting_for_notice);
  ASSERT_TRUE(read.notice(answer()));
  ASSERT_EQ(read.state(), State::property_to_read);
  read.property(bytes("file:///a\r\n"));
  EXPECT_EQ(read.state(), State::done);
  EXPECT_EQ(read.data(), "file:///a\r\n");
  // Once done, nothing changes it.
  read.time_out();
  read.chunk(bytes("more"));
  EXPECT_EQ(read.state(), State::done);
  EXPECT_EQ(read.data(), "file:///a\r\n");
}

// An answer to another request (an earlier drop's, arriving late; another program's) is not this
// read's, whatever its property holds.
TEST(SelectionRead, AnAnswerToAnotherRequestIsNotTaken) {
  Conversion others[] = {answer(), answer(), answer(), answer()};
  others[0].requestor = 8;
  others[1].selection = 4;
  others[2].target = other;
  others[3].property = 41;
  for (const Conversion& n : others) {
    SelectionRead read(request, incr);
    EXPECT_FALSE(read.notice(n));
    EXPECT_EQ(read.state(), State::waiting_for_notice);
    read.property(bytes("stale"));
    EXPECT_EQ(read.state(), State::waiting_for_notice);
    EXPECT_EQ(read.data(), "");
  }
  // Owners that put another time stamp in the answer still answer this request.
  Conversion own_time = answer();
  own_time.time = 0;
  SelectionRead read(request, incr);
  EXPECT_TRUE(read.notice(own_time));
  EXPECT_EQ(read.state(), State::property_to_read);
}

TEST(SelectionRead, FailsWhenRefusedMalformedTooLongOrLate) {
  {
    SelectionRead refused(request, incr);
    EXPECT_TRUE(refused.notice(answer(0)));  // the owner refused, or there is none
    EXPECT_EQ(refused.state(), State::failed);
  }
  {
    SelectionRead missing(request, incr);
    missing.notice(answer());
    missing.property(PropertyValue{});  // no property where the answer said
    EXPECT_EQ(missing.state(), State::failed);
  }
  {
    SelectionRead odd_format(request, incr);
    odd_format.notice(answer());
    odd_format.property(bytes("x", uri_list, 7));
    EXPECT_EQ(odd_format.state(), State::failed);
  }
  {
    SelectionRead too_long(request, incr, 4);
    too_long.notice(answer());
    too_long.property(bytes("12345"));
    EXPECT_EQ(too_long.state(), State::failed);
    EXPECT_EQ(too_long.data(), "");
  }
  {
    SelectionRead late(request, incr);
    late.time_out();
    EXPECT_EQ(late.state(), State::failed);
    // The answer that comes after is no longer taken.
    late.notice(answer());
    late.property(bytes("file:///a\r\n"));
    EXPECT_EQ(late.state(), State::failed);
    EXPECT_EQ(late.data(), "");
  }
}

TEST(SelectionRead, ALongAnswerComesInChunksUntilAnEmptyOne) {
  SelectionRead read(request, incr, 10);
  read.notice(answer());
  read.property(bytes("\x10\0\0\0", incr, 32));
  ASSERT_EQ(read.state(), State::reading_chunks);
  read.chunk(bytes("file:"));
  read.chunk(bytes("///a"));
  EXPECT_EQ(read.state(), State::reading_chunks);
  read.chunk(bytes(""));
  EXPECT_EQ(read.state(), State::done);
  EXPECT_EQ(read.data(), "file:///a");

  // A chunk of another type, one past the limit, an empty transfer, and one that is not over in
  // time all fail.
  const auto transfer = [&](std::size_t limit) {
    SelectionRead r(request, incr, limit);
    r.notice(answer());
    r.property(bytes("", incr, 32));
    return r;
  };
  SelectionRead mixed = transfer(10);
  mixed.chunk(bytes("file:"));
  mixed.chunk(bytes("///a", other));
  EXPECT_EQ(mixed.state(), State::failed);
  SelectionRead over = transfer(8);
  over.chunk(bytes("file:"));
  over.chunk(bytes("///a"));
  EXPECT_EQ(over.state(), State::failed);
  SelectionRead empty = transfer(10);
  empty.chunk(bytes(""));
  EXPECT_EQ(empty.state(), State::failed);
  SelectionRead slow = transfer(10);
  slow.chunk(bytes("file:"));
  slow.time_out();
  EXPECT_EQ(slow.state(), State::failed);
  EXPECT_EQ(slow.data(), "");
}

}  // namespace
}  // namespace tk
