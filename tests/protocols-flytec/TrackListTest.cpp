#include <gtest/gtest.h>

#include <string>

#include "protocols/flytec/Sentences.h"
#include "protocols/flytec/TrackList.h"

using namespace logvane::protocols::flytec;

namespace {

// Feeds every byte; returns the number of sentences stored, or the first error.
int FeedAll(TrackListParser& parser, const std::string& bytes) {
  int stored = 0;
  for (char c : bytes) {
    const int r = parser.feed(static_cast<unsigned char>(c));
    if (r < 0) return r;
    if (r == 0) ++stored;
  }
  return stored;
}

std::string Line(const std::string& fields) { return FrameSentence("PBRTL," + fields); }

}  // namespace

TEST(FlytecTrackList, SeveralSentencesFillTheirEntries) {
  TrackList list;
  TrackListParser parser(list);
  const std::string bytes = ProductDataRequest().substr(1) + TrackListRequest().substr(1) +
                            Line("03,00,05.09.08,10:56:40,02:30:15") + "noise" +
                            Line("03,01,04.09.08,09:00:00,0:00:59") +
                            Line("03,2,01.09.08,12:00:00,10:01:00");
  ASSERT_EQ(FeedAll(parser, bytes), 3);
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ(list.entries[0], "00   05.09.08   10:56:40   02:30:15");
  EXPECT_EQ(list.durations[0], 2u * 3600 + 30 * 60 + 15);
  EXPECT_EQ(list.entries[1], "01   04.09.08   09:00:00   0:00:59");
  EXPECT_EQ(list.durations[1], 59u);
  EXPECT_EQ(list.entries[2], "02   01.09.08   12:00:00   10:01:00");
  EXPECT_EQ(list.durations[2], 10u * 3600 + 60);
  EXPECT_TRUE(list.entries[3].empty());
}

TEST(FlytecTrackList, ACutOffSentenceIsDroppedAtTheNextDollar) {
  TrackList list;
  TrackListParser parser(list);
  ASSERT_EQ(FeedAll(parser, "$PBRTL,03,00,05.0" + Line("03,01,a,b,0:0:1")), 1);
  EXPECT_TRUE(list.entries[0].empty());
  EXPECT_EQ(list.entries[1], "01   a   b   0:0:1");
}

TEST(FlytecTrackList, NumbersAbove99FillEntry99) {
  TrackList list;
  TrackListParser parser(list);
  ASSERT_EQ(FeedAll(parser, Line("1,120,a,b,1:2:3")), 1);
  EXPECT_EQ(list.entries[99], "99   a   b   1:2:3");
  EXPECT_EQ(list.durations[99], 3723u);
  ASSERT_EQ(FeedAll(parser, Line("1,99999999999999999999,c,d,0:0:1")), 1);
  EXPECT_EQ(list.entries[99], "99   c   d   0:0:1");
}

TEST(FlytecTrackList, EntryTextStopsAt81Characters) {
  TrackList list;
  TrackListParser parser(list);
  ASSERT_EQ(FeedAll(parser, Line("1,5," + std::string(100, 'd') + ",12:00:00,1:00:00")), 1);
  EXPECT_EQ(list.entries[5].size(), kTrackEntryMax);
  EXPECT_EQ(list.entries[5], "05   " + std::string(76, 'd'));
}

TEST(FlytecTrackList, ABadChecksumStoresNothing) {
  TrackList list;
  TrackListParser parser(list);
  EXPECT_EQ(FeedAll(parser, "$PBRTL,1,0,a,b,0:0:0*00\r\n"), -13);
  EXPECT_EQ(list.count(), 0);
}

TEST(FlytecTrackList, ErrorTable) {
  struct Case {
    const char* bytes;
    int error;
  };
  const Case cases[] = {
      {"$PBRTL,1\r", -1},         {"$PBRTL,1x", -2},          {"$PBRTL,1,2\n", -3},
      {"$PBRTL,1,2a", -4},        {"$PBRTL,1,2,date\r", -5},  {"$PBRTL,1,2,d,start\n", -6},
      {"$PBRTL,1,2,d,s,1x", -7},  {"$PBRTL,1,2,d,s,1*", -7},  {"$PBRTL,1,2,d,s,1:2x", -8},
      {"$PBRTL,1,2,d,s,1:2:3x", -9}, {"$PBRTL,1,2,d,s,1:2:3:", -9},
      {"$PBRTL,1,2,d,s,1:2:3*\r", -10}, {"$PBRTL,1,2,d,s,1:2:3*x", -11},
      {"$PBRTL,1,2,d,s,1:2:3*00x", -12},
  };
  for (const Case& c : cases) {
    TrackList list;
    TrackListParser parser(list);
    EXPECT_EQ(FeedAll(parser, c.bytes), c.error) << c.bytes;
  }
  EXPECT_EQ(TrackListErrorText(-7), "E505 Format error 7");
}
