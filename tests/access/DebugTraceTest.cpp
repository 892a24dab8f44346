#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "access/DebugTrace.h"

using logvane::access::DebugTrace;

namespace {

std::string Text(const DebugTrace& trace) {
  const std::vector<std::uint8_t> bytes = trace.snapshot();
  return std::string(bytes.begin(), bytes.end());
}

void FillTo(DebugTrace& trace, std::int32_t length) {
  trace.TraceReset();
  trace.TraceText(std::string(static_cast<std::size_t>(length), '.'));
  ASSERT_EQ(trace.length(), length);
}

const std::vector<std::uint8_t> kOneByte = {0xAB};

TEST(DebugTrace, RoomRulesAtTheBoundaries) {
  struct Case {
    const char* what;
    std::int32_t before;
    std::function<void(DebugTrace&)> append;
    std::string appended;
  };
  const std::vector<Case> cases = {
      {"byte in the last place", 99999, [](DebugTrace& t) { t.TraceByte('x'); }, "x"},
      {"byte when full", 100000, [](DebugTrace& t) { t.TraceByte('x'); }, ""},
      {"three bytes after 99997", 99997,
       [](DebugTrace& t) {
         for (int i = 0; i < 4; ++i) t.TraceByte('x');
       },
       "xxx"},
      {"text is cut", 99998, [](DebugTrace& t) { t.TraceText("abc"); }, "ab"},
      {"hex byte at 99997", 99997, [](DebugTrace& t) { t.TraceHex(kOneByte); }, ""},
      {"hex byte at 99996 without its line break", 99996,
       [](DebugTrace& t) { t.TraceHex(kOneByte); }, " AB"},
      {"hex byte at 99995: 99998 takes no line break", 99995,
       [](DebugTrace& t) { t.TraceHex(kOneByte); }, " AB"},
      {"hex byte at 99994 with its line break", 99994, [](DebugTrace& t) { t.TraceHex(kOneByte); },
       " AB\r\n"},
      {"hex stops before the byte that has no room", 99991,
       [](DebugTrace& t) {
         t.TraceHex(std::vector<std::uint8_t>{1, 2, 3});
       },
       " 01 02"},
      {"hex32 at 99991", 99991, [](DebugTrace& t) { t.TraceHex32(0xDEADBEEF); }, "DEADBEEF"},
      {"hex32 at 99992", 99992, [](DebugTrace& t) { t.TraceHex32(0xDEADBEEF); }, ""},
  };
  DebugTrace trace;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FillTo(trace, c.before);
    c.append(trace);
    EXPECT_LE(trace.length(), DebugTrace::kCapacity);
    EXPECT_EQ(Text(trace).substr(static_cast<std::size_t>(c.before)), c.appended);
  }
}

TEST(DebugTrace, HexLayout) {
  struct Case {
    int count;
    std::string expected;
  };
  auto groups = [](int from, int to) {
    std::string s;
    static const char* kDigits = "0123456789ABCDEF";
    for (int i = from; i < to; ++i) {
      s += ' ';
      s += kDigits[i >> 4];
      s += kDigits[i & 15];
    }
    return s;
  };
  const std::vector<Case> cases = {
      {0, ""},
      {1, groups(0, 1) + "\r\n"},
      {16, groups(0, 16) + "\r\n"},
      {17, groups(0, 16) + "\r\n" + groups(16, 17) + "\r\n"},
      {32, groups(0, 16) + "\r\n" + groups(16, 32) + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < c.count; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
    DebugTrace trace;
    trace.TraceHex(bytes);
    EXPECT_EQ(Text(trace), c.expected);
  }
}

TEST(DebugTrace, Hex32TextAndReset) {
  DebugTrace trace;
  trace.TraceHex32(0x1ABCD);
  trace.TraceText(std::string_view("ab\0cd", 5));  // a text ends at its NUL
  trace.TraceByte(0x00);                           // raw bytes keep theirs
  EXPECT_EQ(Text(trace), std::string("0001ABCDab\0", 11));
  trace.TraceReset();
  EXPECT_EQ(trace.length(), 0);
  EXPECT_TRUE(trace.snapshot().empty());
}

TEST(DebugTrace, ADumpWhileAWorkerAppendsSeesAConsistentPrefix) {
  DebugTrace trace;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < DebugTrace::kCapacity + 10; ++i) {
      trace.TraceByte(static_cast<std::uint8_t>(i % 251));
    }
    done = true;
  });
  std::size_t previous = 0;
  bool consistent = true;
  while (!done) {
    const std::vector<std::uint8_t> bytes = trace.snapshot();
    consistent = consistent && bytes.size() >= previous;
    for (std::size_t i = previous; i < bytes.size(); ++i) {
      consistent = consistent && bytes[i] == i % 251;
    }
    previous = bytes.size();
  }
  worker.join();
  EXPECT_TRUE(consistent);
  EXPECT_EQ(trace.length(), DebugTrace::kCapacity);
}

}  // namespace
