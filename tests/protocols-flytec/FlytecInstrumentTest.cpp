#include <gtest/gtest.h>

#include <string>

#include "protocols/flytec/Sentences.h"
#include "sim/flytec/FlytecInstrument.h"

using namespace logvane::sim::flytec;
namespace proto = logvane::protocols::flytec;

namespace {

const char kFlight[] =
    "AXYZ123\r\nHFDTEDATE:050908,01\r\n"
    "B2359000000000N00000000EA0000000000\r\n"
    "B0001150000000N00000000EA0000000000\r\n";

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
  EXPECT_EQ(t.duration, "00:02:15");
  EXPECT_EQ(t.igc, kFlight);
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
  EXPECT_EQ(device.requests(),
            (std::vector<std::string>{"PBRSNP,", "PBRTL,", "PBRIGC,", "PBRTR,01", "PBRTR,02"}));
}

TEST(FlytecInstrument, RequestsMaySplitAnywhereAndBadOnesAreIgnored) {
  FlytecInstrument device(Config());
  const std::string request = proto::ProductDataRequest();
  std::string reply;
  for (char c : request) reply += device.receive(std::string(1, c));
  EXPECT_EQ(reply, proto::FrameSentence("PBRSNP,COMPEO+,TEST PILOT,4711,1.20"));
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
      ASSERT_EQ(sent[i + 1], 0x11);
      ++pairs;
      ++i;
      continue;
    }
    clean.push_back(sent[i]);
  }
  EXPECT_EQ(clean, kFlight);
  EXPECT_EQ(pairs, static_cast<int>((clean.size() - 1) / 10));
}
