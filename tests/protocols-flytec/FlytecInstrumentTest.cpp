/*
 * Checks the virtual Flytec instrument without a port: request bytes go into receive(), and the
 * reply comes back as a string. Requests are built with the program's own sentence functions, so
 * both sides of the protocol are held to the same framing. The list fields come from the IGC text
 * of the stored tracks, while the tracks themselves are sent as that text, unframed. The last two
 * tests cover the command line that configures the instrument and the generated flight, which is
 * fed to the real receiver.
 */
#include <gtest/gtest.h>

#include <string>

#include "protocols/flytec/IgcReceiver.h"
#include "protocols/flytec/Sentences.h"
#include "sim/flytec/FlytecInstrument.h"
#include "sim/flytec/FlytecSim.h"
#include "sim/flytec/SyntheticFlight.h"

using namespace logvane::sim::flytec;
namespace proto = logvane::protocols::flytec;

namespace {

// The two fixes lie on either side of midnight, under a single date record, so the duration has to
// carry over into the next day.
const char kFlight[] =
    "AXYZ123\r\nHFDTEDATE:050908,01\r\n"
    "B2359000000000N00000000EA0000000000\r\n"
    "B0001150000000N00000000EA0000000000\r\n";

// The two tracks differ in date form and in line ends, and the replies must keep both as they are.
InstrumentConfig Config() {
  InstrumentConfig c;
  c.model = "COMPEO+";
  c.version = "1.20";
  c.pilot = "TEST PILOT";
  c.serial = "4711";
  c.tracks.push_back(*StoredTrackFromIgc(kFlight));
  c.tracks.push_back(*StoredTrackFromIgc("HFDTE010120\nB1000000000000N00000000EA0000000000\n"));
  return c;
}

}  // namespace

TEST(FlytecInstrument, ListFieldsFromTheIgcText) {
  const StoredTrack t = *StoredTrackFromIgc(kFlight);
  EXPECT_EQ(t.date, "05.09.08");
  EXPECT_EQ(t.start, "23:59:00");
  // From 23:59:00 to 00:01:15 the clock runs backwards; with a day added the difference is 135
  // seconds.
  EXPECT_EQ(t.duration, "00:02:15");
  EXPECT_EQ(t.igc, kFlight);
  // A text without a date, or without a fix, gives no track at all.
  EXPECT_FALSE(StoredTrackFromIgc("AXXX001\r\nB0000000000000N00000000EA0000000000\r\n"));
  EXPECT_FALSE(StoredTrackFromIgc("HFDTE010120\r\n"));
}

TEST(FlytecInstrument, AnswersEveryRequest) {
  FlytecInstrument device(Config());
  EXPECT_EQ(device.receive(proto::ProductDataRequest()),
            proto::FrameSentence("PBRSNP,COMPEO+,TEST PILOT,4711,1.20"));
  EXPECT_EQ(device.receive(proto::TrackListRequest()),
            proto::FrameSentence("PBRTL,02,00,05.09.08,23:59:00,00:02:15") +
                proto::FrameSentence("PBRTL,02,01,01.01.20,10:00:00,00:00:00"));
  EXPECT_EQ(device.receive(proto::LatestTrackRequest()), kFlight);
  EXPECT_EQ(device.receive(proto::ListedTrackRequest(1)),
            "HFDTE010120\nB1000000000000N00000000EA0000000000\n");
  EXPECT_EQ(device.receive(proto::ListedTrackRequest(2)), "");  // no such track: silence
  // Requests are logged in the order of arrival, without "$" and checksum. The one for the missing
  // track is logged too, although it got no answer.
  EXPECT_EQ(device.requests(),
            (std::vector<std::string>{"PBRSNP,", "PBRTL,", "PBRIGC,", "PBRTR,01", "PBRTR,02"}));
}

TEST(FlytecInstrument, RequestsMaySplitAnywhereAndBadOnesAreIgnored) {
  FlytecInstrument device(Config());
  const std::string request = proto::ProductDataRequest();
  std::string reply;
  for (char c : request) reply += device.receive(std::string(1, c));
  EXPECT_EQ(reply, proto::FrameSentence("PBRSNP,COMPEO+,TEST PILOT,4711,1.20"));
  // The checksum is the XOR of the characters between "$" and "*". For "PBRSNP," that is 21 in
  // hex, so 22 must be refused, and the request is not logged.
  EXPECT_EQ(device.receive("$PBRSNP,*22\r\n"), "");  // bad checksum
  EXPECT_EQ(device.receive("$PBRXX,*00\r\n"), "");
  EXPECT_EQ(device.requests().size(), 1u);
}

TEST(FlytecInstrument, FlowControlPairsInTheStream) {
  InstrumentConfig c = Config();
  c.flowControlEvery = 10;
  FlytecInstrument device(c);
  const std::string sent = device.receive(proto::LatestTrackRequest());
  std::string clean;
  int pairs = 0;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (sent[i] == 0x13) {
      // If 0x13 were the last byte, the index would equal the size; a const string gives a null
      // character there, and the check fails cleanly.
      ASSERT_EQ(sent[i + 1], 0x11);
      ++pairs;
      ++i;
      continue;
    }
    clean.push_back(sent[i]);
  }
  EXPECT_EQ(clean, kFlight);
  // Pairs stand between blocks of ten, with none after the last byte. The flight has 104 bytes, so
  // (104 - 1) / 10 gives 10 pairs.
  EXPECT_EQ(pairs, static_cast<int>((clean.size() - 1) / 10));
}

TEST(FlytecInstrument, CommandLineArguments) {
  const std::string file = std::string(LOGVANE_SHARED_DATA) + "/igc/goigc_0237_brauniger-iq-basic.igc";
  // The same file is given twice on purpose: each mention adds a track.
  const std::vector<std::string_view> args = {"--model", "COMPETINO", "--version", "1.13",
                                              "--pilot", "A Pilot",   "--serial",  "999",
                                              "--flow-control", "64", file, file};
  InstrumentConfig c;
  std::string error;
  ASSERT_TRUE(ParseFlytecArguments(args, c, error)) << error;
  EXPECT_EQ(c.model, "COMPETINO");
  EXPECT_EQ(c.version, "1.13");
  EXPECT_EQ(c.pilot, "A Pilot");
  EXPECT_EQ(c.serial, "999");
  EXPECT_EQ(c.flowControlEvery, 64u);
  ASSERT_EQ(c.tracks.size(), 2u);
  EXPECT_EQ(c.tracks[0].date, "04.10.23");

  InstrumentConfig demo;
  // Without arguments the parser still succeeds and supplies two tracks of its own.
  ASSERT_TRUE(ParseFlytecArguments({}, demo, error));
  EXPECT_EQ(demo.tracks.size(), 2u);

  struct Bad {
    std::vector<std::string_view> args;
    const char* error;
  };
  const Bad bad[] = {
      {{"--model"}, "--model needs a value"},
      {{"--flow-control", "x"}, "--flow-control needs a number"},
      {{"--baud", "1"}, "unknown option --baud"},
      {{"/nonexistent.igc"}, "cannot open /nonexistent.igc"},
  };
  for (const Bad& b : bad) {
    InstrumentConfig ignored;
    EXPECT_FALSE(ParseFlytecArguments(b.args, ignored, error));
    EXPECT_EQ(error, b.error);
  }
}

TEST(FlytecInstrument, SyntheticFlightIsAValidTrack) {
  SyntheticFlightPlan plan;
  plan.fixes = 250;
  // Starts at 23:58:20, so the fix with index 100 falls on midnight. 250 fixes one second apart
  // span 249 seconds, which is the 00:04:09 expected below.
  plan.startSecondOfDay = 86400 - 100;  // runs past midnight
  const std::string igc = SyntheticIgcFlight(plan);
  proto::IgcTrackReceiver receiver;
  receiver.beginTrack();
  ASSERT_FALSE(receiver.feed(igc));
  const auto& points = receiver.track().points;
  ASSERT_EQ(points.size(), 250u);
  for (std::size_t i = 1; i < points.size(); ++i) ASSERT_EQ(points[i].time, points[i - 1].time + 1);
  EXPECT_EQ(receiver.track().gRecords, 1);
  EXPECT_EQ(receiver.track().loggerId, "001");
  const StoredTrack t = *StoredTrackFromIgc(igc);
  EXPECT_EQ(t.start, "23:58:20");
  EXPECT_EQ(t.duration, "00:04:09");
}
