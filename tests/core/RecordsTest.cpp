/*
 * Checks helpers for track logs and waypoint lists: message templates, altitude rounding, clearing
 * a log, traits by source kind, and inserting and collecting waypoints. The waypoint tests build
 * their lists through InsertWaypoint, so its handling of order and duplicates also shapes what
 * CollectSelectedWaypoints receives.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/PercentTemplate.h"
#include "core/TrackLog.h"
#include "core/Waypoint.h"

using namespace logvane::core;

// Each % takes the next value and values left over are ignored. A fifth mark repeats the fourth
// value, so five marks with 1, 2, 3, 4 give 12344.
TEST(PercentTemplate, FillsCountsInOrder) {
  EXPECT_EQ(FormatPercentTemplate("Reading track log % of %", 0, 12), "Reading track log 0 of 12");
  EXPECT_EQ(FormatPercentTemplate("% points received", 1234), "1234 points received");
  EXPECT_EQ(FormatPercentTemplate("%%%%%", 1, 2, 3, 4), "12344");
  EXPECT_EQ(FormatPercentTemplate("", 1, 2, 3, 4), "");
  EXPECT_EQ(FormatPercentTemplate("no marks", 1), "no marks");
  EXPECT_EQ(FormatPercentTemplate("%", 2147483647), "2147483647");
}

// Adding 5 and dividing by 10 would be wrong below zero: -15 would become -1 in integer division,
// where -2 is expected.
TEST(TrackRecords, GpsAltitudeRoundsHalfAwayFromZero) {
  const struct {
    int decimetres, metres;
  } cases[] = {{0, 0}, {4, 0}, {5, 1}, {14, 1}, {15, 2}, {-4, 0}, {-5, -1}, {-15, -2}, {-14, -1}};
  for (const auto& c : cases) EXPECT_EQ(GpsAltitudeMetres(c.decimetres), c.metres) << c.decimetres;
}

// The log is filled first so that kept and reset fields can be told apart. Replacing source as a
// whole would not do: its product text, kind, UTC flag and protocol must survive, while logClass
// and hasPressureAltitude go back to 0 and false.
TEST(TrackRecords, ClearKeepsProductKindUtcAndProtocol) {
  TrackLog log;
  log.points.resize(3);
  log.saved = true;
  log.source.productText = "IQ-Compeo";
  log.source.sourceKind = 5;
  log.source.logClass = 8;
  log.source.timesAreUtc = true;
  log.source.hasPressureAltitude = true;
  log.source.protocol = ProtocolType::FlytecIq;
  log.rawIgc.text = "AXXX\r\n";
  log.rawIgc.startTime = 77;
  log.rawTopNav.bytes = {1, 2};
  ClearTrackLog(log);
  EXPECT_TRUE(log.points.empty());
  EXPECT_FALSE(log.saved);
  EXPECT_EQ(log.source.logClass, 0);
  EXPECT_FALSE(log.source.hasPressureAltitude);
  EXPECT_TRUE(log.rawIgc.empty());
  EXPECT_EQ(log.rawIgc.startTime, 0u);
  EXPECT_TRUE(log.rawTopNav.bytes.empty());
  EXPECT_EQ(log.source.productText, "IQ-Compeo");
  EXPECT_EQ(log.source.sourceKind, 5);
  EXPECT_TRUE(log.source.timesAreUtc);
  EXPECT_EQ(log.source.protocol, ProtocolType::FlytecIq);
}

// In these rows the result matters for kinds 5, 9 and 11: above 0 they give class 8, at 0 or below
// class 9. Kinds 0 and 12 lie outside the known range and give class 0 with every flag false.
TEST(TrackRecords, SourceKindTable) {
  const struct {
    int kind, result, logClass;
    bool utc, pressure, rawIgc, rawTopNav;
  } cases[] = {
      {1, 1, 1, true, false, false, false},   {2, 1, 2, true, false, false, false},
      {3, 1, 3, false, false, false, true},   {4, 1, 4, false, false, false, false},
      {5, 1, 8, true, true, true, false},     {5, 0, 9, true, true, true, false},
      {6, 1, 5, false, false, false, false},  {7, 1, 6, false, false, false, false},
      {8, 1, 10, true, true, false, false},   {9, 2, 8, true, true, true, false},
      {9, -1, 9, true, true, true, false},    {10, 1, 11, true, false, false, false},
      {11, 1, 8, true, false, true, false},   {11, 0, 9, true, false, true, false},
      {0, 1, 0, false, false, false, false},  {12, 1, 0, false, false, false, false},
  };
  for (const auto& c : cases) {
    const SourceKindTraits t = SourceKindTraitsFor(c.kind, c.result);
    EXPECT_EQ(t.logClass, c.logClass) << c.kind;
    EXPECT_EQ(t.timesAreUtc, c.utc) << c.kind;
    EXPECT_EQ(t.hasPressureAltitude, c.pressure) << c.kind;
    EXPECT_EQ(t.keepsRawIgc, c.rawIgc) << c.kind;
    EXPECT_EQ(t.keepsRawTopNav, c.rawTopNav) << c.kind;
  }
}

namespace {

Waypoint Named(const std::string& id, const std::string& comment = "", int altitude = 0) {
  Waypoint w;
  w.id = id;
  w.comment = comment;
  w.altitude = altitude;
  return w;
}

}  // namespace

TEST(Waypoints, DuplicateIdAsksAndAnswerDecides) {
  WaypointList list;
  InsertWaypoint(list, Named("A01", "first"), nullptr);
  InsertWaypoint(list, Named("B02"), nullptr);
  int asked = 0;
  auto no = [&](const Waypoint&, const Waypoint&) { return ++asked, false; };
  auto yes = [&](const Waypoint&, const Waypoint&) { return ++asked, true; };

  EXPECT_EQ(InsertWaypoint(list, Named("A01", "second"), no), InsertResult::Appended);
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list.items[2].comment, "second");

  // Both A01 entries are asked about; Yes on the first replaces it and ends.
  asked = 0;
  // The list is now A01, B02, A01. The replacement happens in place at index 0, so order and count
  // stay and the later A01 keeps its comment.
  EXPECT_EQ(InsertWaypoint(list, Named("A01", "third", 100), yes), InsertResult::Replaced);
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list.items[0].comment, "third");
  EXPECT_EQ(list.items[0].altitude, 100);
  EXPECT_EQ(list.items[2].comment, "second");

  // IDs compare case-sensitively.
  asked = 0;
  InsertWaypoint(list, Named("a01"), no);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(OverwriteQuestionText("A01"), "Waypoint A01 already exists, overwrite ?");
}

TEST(Waypoints, RoomDoublesFromFifty) {
  WaypointList list;
  const struct {
    int count;
    std::size_t capacity;
  } steps[] = {{1, 50}, {50, 50}, {51, 100}, {100, 100}, {101, 200}};
  // Runs on across the steps, so each count is the total in one list: the 51st insert raises the
  // capacity from 50 to 100, the 101st to 200.
  int inserted = 0;
  for (const auto& s : steps) {
    while (inserted < s.count) InsertWaypoint(list, Named("W" + std::to_string(inserted++)), nullptr);
    EXPECT_EQ(list.capacity, s.capacity) << s.count;
  }
}

TEST(Waypoints, CollectSelectedRewritesComments) {
  WaypointList list;
  InsertWaypoint(list, Named("LAUNCH", "Take-off meadow above the village of Sankt Ulrich"), nullptr);
  InsertWaypoint(list, Named("GOAL", ""), nullptr);
  InsertWaypoint(list, Named("TP1", "turn"), nullptr);
  // Cuts the 49 characters to the limit before the table below copies the comment as an expected
  // value.
  list.items[0].comment.resize(kWaypointCommentMax);
  const std::vector<bool> selected = {true, true, false};

  const struct {
    CommentMode mode;
    std::string first, second;
  } cases[] = {
      {CommentMode::Unchanged, list.items[0].comment, ""},
      {CommentMode::IdWhenEmpty, list.items[0].comment, "GOAL"},
      {CommentMode::IdAndComment, "LAUNCH " + list.items[0].comment.substr(0, 33), "GOAL "},
      {CommentMode::IdOnly, "LAUNCH", "GOAL"},
  };
  // All modes run over the same list, so collecting must leave it unchanged: if IdWhenEmpty stored
  // GOAL in the source, IdAndComment would return "GOAL GOAL" instead of "GOAL ".
  for (const auto& c : cases) {
    const CollectedWaypoints out = CollectSelectedWaypoints(list, selected, c.mode);
    ASSERT_EQ(out.items.size(), 2u);
    // Two collected items already have room for 100, unlike a list grown by InsertWaypoint, which
    // starts at 50.
    EXPECT_EQ(out.capacity, 100u);
    EXPECT_EQ(out.items[0].comment, c.first);
    // LAUNCH and a space take 7 characters, which leaves 33 of the comment within the limit of 40.
    EXPECT_EQ(out.items[0].comment.size(), std::min<std::size_t>(c.first.size(), 40));
    EXPECT_EQ(out.items[1].comment, c.second);
    EXPECT_EQ(out.items[0].id, "LAUNCH");
  }
}
