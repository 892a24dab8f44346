/*
 * Checks how IGC bytes from the instrument become track points, and how several tracks are merged.
 * beginTrack() opens a track and feed() takes its bytes, dropping flow control and collecting
 * lines; the result is a fault or, through the callback, each new point with the running count.
 * InterpretIgcLine() is also tested alone, with a table for its error numbers, which the receiver
 * turns into E206 texts. The raw text is kept beside the points and carries on from one track to
 * the next. MergeTrack() accepts a track only if it lies wholly before or after the points
 * gathered so far.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/GpsTime.h"
#include "protocols/flytec/IgcReceiver.h"

using namespace logvane;
using namespace logvane::protocols::flytec;

namespace {

core::GpsTime Midnight(int year, int month, int day) {
  core::CalendarTime c;
  c.year = static_cast<std::uint16_t>(year);
  c.month = static_cast<std::uint16_t>(month);
  c.day = static_cast<std::uint16_t>(day);
  return core::CalendarToGpsTime(c);
}

// The Semicircle of degrees, minutes and thousandths of minutes, straight
// from the definition (2^31 units = 180 degrees).
double ExpectedSemicircle(int degrees, int minutes, int thousandths, bool negative) {
  // A thousandth of a minute is 1/60000 of a degree. 39 degrees and 0.201 minutes make 39.00335
  // degrees.
  const double deg = degrees + minutes / 60.0 + thousandths / 60000.0;
  return (negative ? -deg : deg) * 2147483648.0 / 180.0;
}

const char kTrack[] =
    "ABRA00565\r\n"
    "HFDTE050908\r\n"
    "HFPLTPILOT:SOMEONE\r\n"
    "I013638TAS\r\n"
    "B1056403900201N02119819EA0065600707000\r\n"
    "B1056433854999S17959999WA-001200012000\r\n"
    "LXXX anything\r\n"
    "B1056460000000N00000000EV  -12-0005000\r\n"
    "G0123456789ABCDEF\r\n"
    "GFEDCBA\r\n";

struct Received {
  IgcTrackReceiver receiver;
  std::vector<std::int32_t> counts;
  IgcFault fault;
};

// beginTrack() has to come before the bytes. The callback keeps only the counts, since the points
// can be read from the receiver afterwards.
void Receive(Received& r, const std::string& bytes) {
  r.receiver.beginTrack();
  r.fault = r.receiver.feed(bytes, [&](const core::TrackPoint&, std::int32_t count) {
    r.counts.push_back(count);
  });
}

}  // namespace

TEST(FlytecIgcReceiver, BuildsPointsFromBRecords) {
  Received r;
  Receive(r, kTrack);
  ASSERT_FALSE(r.fault) << IgcFaultText(r.fault);
  const IgcTrack& t = r.receiver.track();
  EXPECT_EQ(t.manufacturer, "BRA");
  // Only three characters of the logger number are kept; the "65" after them is dropped.
  EXPECT_EQ(t.loggerId, "005");
  EXPECT_EQ(t.gRecords, 2);
  // The number starts at 1 and goes up with each finished line, so ten lines leave it at 11.
  EXPECT_EQ(t.lineNumber, 11);
  ASSERT_EQ(t.points.size(), 3u);
  EXPECT_EQ(r.counts, (std::vector<std::int32_t>{1, 2, 3}));

  const core::GpsTime day = Midnight(2008, 9, 5);
  EXPECT_EQ(t.flightDate, day);
  EXPECT_EQ(t.startTime, day + 10 * 3600 + 56 * 60 + 40);
  const core::TrackPoint& p = t.points[0];
  EXPECT_EQ(p.flags, core::kSegmentStartFlag);
  EXPECT_EQ(p.time, t.startTime);
  EXPECT_NEAR(p.latitude, ExpectedSemicircle(39, 0, 201, false), 1.0);
  EXPECT_NEAR(p.longitude, ExpectedSemicircle(21, 19, 819, false), 1.0);
  EXPECT_EQ(p.pressureAltitude, 656);
  // The record gives whole metres. The GPS altitude is stored times ten, 00707 as 7070, while the
  // pressure altitude stays as it is.
  EXPECT_EQ(p.gpsAltitude, 7070);

  const core::TrackPoint& q = t.points[1];
  EXPECT_EQ(q.flags, 0u);
  EXPECT_EQ(q.time, t.startTime + 3);
  EXPECT_NEAR(q.latitude, ExpectedSemicircle(38, 54, 999, true), 1.0);
  EXPECT_NEAR(q.longitude, ExpectedSemicircle(179, 59, 999, true), 1.0);
  EXPECT_EQ(q.pressureAltitude, -12);
  EXPECT_EQ(q.gpsAltitude, 120);

  // The V in this record does not keep the fix out. "  -12" reads as -12, and "-0005" becomes -50
  // for the GPS altitude.
  const core::TrackPoint& z = t.points[2];
  EXPECT_EQ(z.latitude, 0);
  EXPECT_EQ(z.longitude, 0);
  EXPECT_EQ(z.pressureAltitude, -12);
  EXPECT_EQ(z.gpsAltitude, -50);

  EXPECT_EQ(r.receiver.rawText(), kTrack);
}

TEST(FlytecIgcReceiver, FlowControlBytesAreDroppedEverywhere) {
  std::string withFlow;
  for (char c : std::string(kTrack)) {
    withFlow.push_back(c);
    // Puts a stop and start pair inside numbers as well as between lines, where a receiver that
    // filtered only at line starts would miss it.
    if (c == '0' || c == '\n') withFlow += "\x13\x11";
  }
  Received r;
  Receive(r, "\x11" + withFlow);
  ASSERT_FALSE(r.fault) << IgcFaultText(r.fault);
  EXPECT_EQ(r.receiver.rawText(), kTrack);
  EXPECT_EQ(r.receiver.track().points.size(), 3u);
}

TEST(FlytecIgcReceiver, BareLineFeedsAndBlankLinesAreFine) {
  Received r;
  Receive(r, "\n\r\nAXYZABC\nHFDTE010120\n\nB0000000000000N00000000EA0000000000\n");
  ASSERT_FALSE(r.fault) << IgcFaultText(r.fault);
  EXPECT_EQ(r.receiver.track().points.size(), 1u);
  EXPECT_EQ(r.receiver.track().points[0].time, Midnight(2020, 1, 1));
}

TEST(FlytecIgcReceiver, DateForms) {
  struct Case {
    const char* line;
    int result;
    core::GpsTime date;
  };
  // The numbers tell which part failed: -1 day digits, -2 month digits, -3 month out of range, -4
  // year digits, -5 day out of range. A failed line leaves the date at 0. Two-digit years count
  // from 2000, so 99 is 2099. "HFDTE:20131110" is taken as the short form, and the colon fails as
  // a day digit.
  const Case cases[] = {
      {"HFDTE050908", 0, Midnight(2008, 9, 5)},
      {"HFDTEDATE:160722,01", 0, Midnight(2022, 7, 16)},
      {"HFDTEDATE:311299", 0, Midnight(2099, 12, 31)},
      {"HFDTEx50908", -1, 0},
      {"HFDTE05x908", -2, 0},
      {"HFDTE051308", -3, 0},
      {"HFDTE050008", -3, 0},
      {"HFDTE0509x8", -4, 0},
      {"HFDTE320908", -5, 0},
      {"HFDTE000908", -5, 0},
      {"HFDTEDATE:1x0722,01", -1, 0},
      {"HFDTEDATE:161322", -3, 0},
      {"HFDTE:20131110", -1, 0},
      {"HFDTE05090", 0, 0},   // too short: not a date line
      {"HFDTEDATE:1607", 0, 0},
      {"HPDTE050908", 0, 0},
  };
  for (const Case& c : cases) {
    IgcTrack t;
    EXPECT_EQ(InterpretIgcLine(c.line, t), c.result) << c.line;
    EXPECT_EQ(t.flightDate, c.date) << c.line;
  }
}

TEST(FlytecIgcReceiver, RecordErrorTable) {
  struct Case {
    const char* line;
    int result;
  };
  // A good fix, then one broken field at a time.
  const char* good = "B1056403900201N02119819EA0065600707";
  // Each broken line has a number of its own, except for the altitudes, which share -7. There
  // blanks may only lead, and at least one digit must follow; a blank between digits, an empty
  // field or a double sign is refused. Record types that are not interpreted give 0.
  const Case cases[] = {
      {good, 0},
      {"B105640390020N02119819EA0065600707", -24},
      {"Bx056403900201N02119819EA0065600707", -22},
      {"B2456403900201N02119819EA0065600707", -23},
      {"B10x6403900201N02119819EA0065600707", -20},
      {"B1060403900201N02119819EA0065600707", -21},
      {"B10564x3900201N02119819EA0065600707", -18},
      {"B1056603900201N02119819EA0065600707", -19},
      {"B105640x900201N02119819EA0065600707", -15},
      {"B1056409000201N02119819EA0065600707", -16},
      {"B10564039x0201N02119819EA0065600707", -14},
      {"B1056403900x01N02119819EA0065600707", -13},
      {"B1056403900201X02119819EA0065600707", -17},
      {"B1056403900201Nx2119819EA0065600707", -10},
      {"B1056403900201N18019819EA0065600707", -11},
      {"B1056403900201N021x9819EA0065600707", -9},
      {"B1056403900201N02119x19EA0065600707", -8},
      {"B1056403900201N02119819XA0065600707", -12},
      {"B1056403900201N02119819EA00x5600707", -7},
      {"B1056403900201N02119819EA00656007 7", -7},
      {"B1056403900201N02119819EA     00707", -7},
      {"B1056403900201N02119819EA--12300707", -7},
      {"A12", -28},
      {"ABR-005", -29},
      {"Ab r005", -29},
      {"CXXX", 0},
      {"Ianything", 0},
      {"Z", 0},
  };
  for (const Case& c : cases) {
    IgcTrack t;
    // A B record needs a date before it, and any value but 0 counts as one. The case without a
    // date follows after the loop, with -25.
    t.flightDate = 1;
    EXPECT_EQ(InterpretIgcLine(c.line, t), c.result) << c.line;
  }
  IgcTrack noDate;
  EXPECT_EQ(InterpretIgcLine(good, noDate), -25);
}

// Separates a new day from a clock that was set back a little. From 23:59:59 to 00:00:01 the time
// of day falls by nearly 24 hours, so a day is added and the fixes are 2 seconds apart. Falls of
// one second and of 30 minutes stay on the same day, and the times then really run backwards.
TEST(FlytecIgcReceiver, MidnightAndSmallStepsBack) {
  Received r;
  Receive(r,
          "AXXX001\r\nHFDTE311221\r\n"
          "B2359590000000N00000000EA0000000000\r\n"
          "B0000010000000N00000000EA0000000000\r\n"
          "B0000000000000N00000000EA0000000000\r\n"  // back 1 s: taken as it comes
          "B2330000000000N00000000EA0000000000\r\n"  // on by 23.5 h: the same day
          "B2300000000000N00000000EA0000000000\r\n");  // back 30 min: as it comes
  ASSERT_FALSE(r.fault) << IgcFaultText(r.fault);
  const auto& p = r.receiver.track().points;
  const core::GpsTime start = Midnight(2021, 12, 31) + 86399;
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[0].time, start);
  EXPECT_EQ(p[1].time, start + 2);
  EXPECT_EQ(p[2].time, start + 1);
  EXPECT_EQ(p[3].time, start + 1 + 23 * 3600 + 1800);
  EXPECT_EQ(p[4].time, p[3].time - 1800);
}

TEST(FlytecIgcReceiver, FatalFaults) {
  struct Case {
    std::string bytes;
    const char* text;
  };
  // The first byte of a line decides whether the record type is good, so "bad" fails on its first
  // letter (62 in hex) with no line end in sight. Interpretation errors appear without their sign,
  // -25 as 25. The long line fails with its 82nd byte.
  const Case cases[] = {
      {"AXXX001\r\n\x07", "E205 Bad record type (07)"},
      {"bad", "E205 Bad record type (62)"},
      {"$PBRIGC,*21\r\n", "E205 Bad record type (24)"},
      {"\xff", "E205 Bad record type (FF)"},
      {"B1056403900201N02119819EA0065600707\r\n", "E206 Format error 25"},
      {"HFDTE320908\r\n", "E206 Format error 5"},
      {"L" + std::string(80, 'x') + "y", "E207 Too long sentence"},
  };
  for (const Case& c : cases) {
    Received r;
    Receive(r, c.bytes);
    ASSERT_TRUE(r.fault) << c.text;
    EXPECT_EQ(IgcFaultText(r.fault), c.text);
  }
  // 81 bytes before the LF are still one line.
  Received r;
  Receive(r, "L" + std::string(79, 'x') + "\r\n");
  EXPECT_FALSE(r.fault);
}

TEST(FlytecIgcReceiver, RawTextCarriesOnAcrossTracks) {
  IgcTrackReceiver receiver;
  receiver.beginTrack();
  ASSERT_FALSE(receiver.feed("AXXX001\r\nHFDTE010120\r\nB0000000000000N00000000EA0000000000\r\n"));
  // The new track starts empty, without the date of the one before, so it needs a date record of
  // its own before its first fix. Only the raw text survives.
  receiver.beginTrack();
  EXPECT_TRUE(receiver.track().points.empty());
  EXPECT_EQ(receiver.track().flightDate, 0u);
  EXPECT_TRUE(receiver.track().loggerId.empty());
  EXPECT_EQ(receiver.track().lineNumber, 1);
  ASSERT_FALSE(receiver.feed("AYYY002\r\n"));
  EXPECT_EQ(receiver.rawText(),
            "AXXX001\r\nHFDTE010120\r\nB0000000000000N00000000EA0000000000\r\nAYYY002\r\n");
}

namespace {
// As in a received track, only the first point carries the segment flag.
std::vector<core::TrackPoint> Track(std::initializer_list<core::GpsTime> times) {
  std::vector<core::TrackPoint> points;
  for (core::GpsTime t : times) {
    core::TrackPoint p;
    p.time = t;
    p.flags = points.empty() ? core::kSegmentStartFlag : 0;
    points.push_back(p);
  }
  return points;
}
std::vector<core::GpsTime> Times(const std::vector<core::TrackPoint>& points) {
  std::vector<core::GpsTime> out;
  for (const auto& p : points) out.push_back(p.time);
  return out;
}
}  // namespace

TEST(FlytecMerge, AppendPrependAndOverlap) {
  std::vector<core::TrackPoint> gathered;
  ASSERT_EQ(MergeTrack(gathered, Track({100, 110, 120})), 0);
  ASSERT_EQ(MergeTrack(gathered, Track({200, 210})), 0);  // later: appended
  ASSERT_EQ(MergeTrack(gathered, Track({10, 20})), 0);  // earlier: put before
  EXPECT_EQ(Times(gathered), (std::vector<core::GpsTime>{10, 20, 100, 110, 120, 200, 210}));
  // Putting the earlier track in front must take the flag from the point at 100, or the result
  // would fall into two segments.
  int starts = 0;
  for (const auto& p : gathered) starts += p.startsSegment() ? 1 : 0;
  EXPECT_EQ(starts, 1);
  EXPECT_TRUE(gathered.front().startsSegment());

  // Sharing a single time already counts as overlap. A refused track must leave the gathered
  // points untouched, which the comparison with this copy shows after all four attempts.
  const auto before = gathered;
  EXPECT_EQ(MergeTrack(gathered, Track({150, 160})), -1);  // inside
  EXPECT_EQ(MergeTrack(gathered, Track({210, 300})), -1);  // touches the end
  EXPECT_EQ(MergeTrack(gathered, Track({0, 10})), -1);  // touches the start
  EXPECT_EQ(MergeTrack(gathered, Track({0, 1000})), -1);  // around
  EXPECT_EQ(gathered, before);
}
