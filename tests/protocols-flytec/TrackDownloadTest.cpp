// The Flytec track download run for real: the access manager opens a
// pseudo-terminal, the routine talks to the virtual instrument on its
// other side.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DownloadHarness.h"
#include "protocols/flytec/Sentences.h"

using namespace flytec_test;
namespace proto = logvane::protocols::flytec;
namespace simf = logvane::sim::flytec;

namespace {

constexpr char kCompeoPlus[] = "goigc_brauniger-compeo+_2008-09-05.igc";  // 2008-09-05, Brauniger
constexpr char kCompeoLf[] = "vali3_brauniger-compeo_fail-sample_TAMPERED.igc";  // 2008-04-11, LF only
constexpr char kIqBasic[] = "goigc_0237_brauniger-iq-basic.igc";  // 2023-10-04, small
constexpr char kMidnight[] = "igcparser_xcsoar_crosses-midnight.igc";  // 22:43 to 04:43
constexpr char kUnsigned[] = "igclib_new_zealand_crosses-midnight.igc";  // no G record
constexpr char kNewDateForm[] = "aerofiles_xctrack-2020.igc";  // HFDTEDATE:040920,01

simf::InstrumentConfig Instrument(const char* model, const char* version,
                                  std::vector<std::string> files) {
  simf::InstrumentConfig c;
  c.model = model;
  c.version = version;
  c.pilot = "  Test   Pilot ";
  c.serial = "12345";
  for (const std::string& f : files) c.tracks.push_back(SharedTrack(f));
  return c;
}

// Points equal the B records: times exactly, positions rounded to the unit
// (the degree factors the program uses are exact to 1e-13, a thousandth of a
// unit at 180 degrees).
void ExpectPoints(const std::vector<core::TrackPoint>& got, const std::vector<ExpectedPoint>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].time, want[i].time) << i;
    ASSERT_NEAR(got[i].latitude, want[i].latitude, 0.501) << i;
    ASSERT_NEAR(got[i].longitude, want[i].longitude, 0.501) << i;
    ASSERT_EQ(got[i].pressureAltitude, want[i].pressureAltitude) << i;
    ASSERT_EQ(got[i].gpsAltitude, want[i].gpsAltitude) << i;
    ASSERT_EQ(got[i].startsSegment(), i == 0) << i;
  }
}

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

}  // namespace

TEST(FlytecDownload, LatestTrackDeliversTheBytesAndPointsOfTheBRecords) {
  DownloadSetup run;
  run.config = Instrument("COMPETINO", "1.13", {kCompeoPlus});
  const Outcome out = Download(run);
  ASSERT_TRUE(out.completed);
  EXPECT_TRUE(out.messages.empty());
  EXPECT_EQ(out.result.result, 1);
  EXPECT_EQ(out.result.kind, 5);
  const core::TrackLog* log = out.log();
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(out.result.count, log->count());

  const std::string igc = ReadShared(kCompeoPlus);
  EXPECT_EQ(log->rawIgc.text, igc);
  const std::vector<ExpectedPoint> want = ExpectedPoints(igc);
  ExpectPoints(log->points, want);
  EXPECT_EQ(log->rawIgc.startTime, want.front().time);

  const core::TrackLogSource& s = log->source;
  EXPECT_EQ(s.productText, "COMPETINO, SN12345, SW1.13");
  EXPECT_EQ(s.instrumentName, "Competino");
  EXPECT_EQ(s.nameAndSerial, "Competino: 12345");
  EXPECT_EQ(s.igcManufacturer, "BRA");
  EXPECT_EQ(s.frSerial, "005");
  EXPECT_EQ(s.sourceKind, 5);
  EXPECT_TRUE(s.hasPressureAltitude);
  EXPECT_EQ(s.protocol, core::ProtocolType::FlytecIq);

  EXPECT_EQ(out.deviceReceivedText(),
            proto::ProductDataRequest() + proto::LatestTrackRequest());
  ASSERT_FALSE(out.instrumentTexts.empty());
  EXPECT_EQ(out.instrumentTexts.back(), "COMPETINO, SN12345, SW1.13");
  for (const char* text : {"Requesting product information", "Product data read",
                           "Requesting track log", "Receiving track log", "Track position 101",
                           "Track position 3901", "3914 points received"}) {
    EXPECT_TRUE(out.sawStatus(text)) << text;
  }
  EXPECT_FALSE(out.sawStatus("Track position 102"));
  EXPECT_EQ(out.statuses.back(), "3914 points received");
}

TEST(FlytecDownload, ModelAndVersionChooseLatestTrackOrList) {
  struct Case {
    const char* model;
    const char* version;
    bool list;
    const char* name;
  };
  const Case cases[] = {
      {"COMPETINO", "1.13", false, "Competino"}, {"COMPETINO", "1.2", true, "Competino"},
      {"COMPETINO+", "1.00", true, "Competino+"}, {"5030", "2.19", false, "5030"},
      {"GALILEO", "2.20", true, "Galileo"},       {"IQ-ONE", "9.9", false, "Unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.version);
    DownloadSetup run;
    run.config = Instrument(c.model, c.version, {kIqBasic});
    const Outcome out = Download(run);
    ASSERT_TRUE(out.completed);
    EXPECT_EQ(out.result.result, 1);
    ASSERT_NE(out.log(), nullptr);
    EXPECT_EQ(out.log()->source.instrumentName, c.name);
    EXPECT_EQ(out.log()->rawIgc.text, ReadShared(kIqBasic));
    const std::string sent = out.deviceReceivedText();
    EXPECT_EQ(Contains(sent, "$PBRTL,*74"), c.list);
    EXPECT_EQ(Contains(sent, "$PBRTR,00*"), c.list);
    EXPECT_EQ(Contains(sent, "$PBRIGC,*21"), !c.list);
    EXPECT_EQ(out.sawStatus("1 tracks in track list found"), c.list);
  }
}

TEST(FlytecDownload, ChosenTracksAreMergedInTimeOrderWithoutABreak) {
  // Track 0 is the latest flight; tracks 2 and 0 are chosen, in both orders.
  for (const std::vector<int>& rows : {std::vector<int>{2, 0}, std::vector<int>{0, 2}}) {
    SCOPED_TRACE(::testing::PrintToString(rows));
    DownloadSetup run;
    run.config = Instrument("COMPEO+", "1.00", {kIqBasic, kCompeoPlus, kCompeoLf});
    std::string title;
    std::vector<std::string> rowTexts;
    run.download.chooser = [&](proto::TrackListForm& form) {
      title = std::string(form.dialogTitle());
      rowTexts = form.rows();
      form.selectedRows = rows;
      form.accept();
      return ui::DialogResult::Ok;
    };
    const Outcome out = Download(run);
    ASSERT_TRUE(out.completed);
    EXPECT_TRUE(out.messages.empty());
    EXPECT_EQ(out.result.result, 1);
    const core::TrackLog* log = out.log();
    ASSERT_NE(log, nullptr);

    EXPECT_TRUE(title.starts_with("Track List (/dev/"));
    EXPECT_TRUE(title.ends_with(", Compeo+)"));
    ASSERT_EQ(rowTexts.size(), 3u);
    EXPECT_EQ(rowTexts[0], "00   04.10.23   14:30:07   00:27:05");
    EXPECT_EQ(rowTexts[2], "02   11.04.08   16:34:45   01:55:49");

    const std::string first = ReadShared(rows[0] == 2 ? kCompeoLf : kIqBasic);
    const std::string second = ReadShared(rows[1] == 2 ? kCompeoLf : kIqBasic);
    EXPECT_EQ(log->rawIgc.text, first + second);  // download order
    std::vector<ExpectedPoint> want = ExpectedPoints(ReadShared(kCompeoLf));
    const std::vector<ExpectedPoint> later = ExpectedPoints(ReadShared(kIqBasic));
    want.insert(want.end(), later.begin(), later.end());
    ExpectPoints(log->points, want);  // time order, one segment
    EXPECT_EQ(log->rawIgc.startTime, ExpectedPoints(second).front().time);

    const std::string sent = out.deviceReceivedText();
    const std::size_t request2 = sent.find(proto::ListedTrackRequest(2));
    const std::size_t request0 = sent.find(proto::ListedTrackRequest(0));
    ASSERT_NE(request2, std::string::npos);
    ASSERT_NE(request0, std::string::npos);
    EXPECT_EQ(request2 < request0, rows[0] == 2);
    EXPECT_FALSE(Contains(sent, "$PBRTR,01"));
    EXPECT_TRUE(out.sawStatus("Requesting track log 1"));
    EXPECT_TRUE(out.sawStatus("Requesting track log 2"));
    EXPECT_TRUE(out.sawStatus("3 tracks in track list found"));
    EXPECT_EQ(out.statuses.back(),
              std::to_string(want.size()) + " points received");
    const bool estimate = std::any_of(out.statuses.begin(), out.statuses.end(), [](auto& s) {
      return s.starts_with("Track position 101 (") && s.ends_with("s)") && Contains(s, "m ");
    });
    EXPECT_TRUE(estimate);
  }
}

TEST(FlytecDownload, AllRowsAndCancel) {
  DownloadSetup run;
  run.config = Instrument("6030", "1.0", {kIqBasic, kCompeoLf});
  run.download.chooser = [](proto::TrackListForm& form) {
    form.selectAll();
    form.accept();
    return ui::DialogResult::Ok;
  };
  Outcome out = Download(run);
  ASSERT_TRUE(out.completed);
  ASSERT_NE(out.log(), nullptr);
  EXPECT_EQ(out.log()->rawIgc.text, ReadShared(kIqBasic) + ReadShared(kCompeoLf));

  run.download.chooser = [](proto::TrackListForm&) { return ui::DialogResult::Cancel; };
  out = Download(run);
  ASSERT_TRUE(out.completed);
  EXPECT_EQ(out.result.result, -1);
  EXPECT_FALSE(out.result.data.has_value());
  EXPECT_TRUE(out.messages.empty());
  EXPECT_FALSE(Contains(out.deviceReceivedText(), "$PBRTR"));
}

TEST(FlytecDownload, OverlappingTracksGiveTheWarningAndNoLog) {
  DownloadSetup run;
  run.config = Instrument("COMPEO+", "1.00", {kIqBasic, kIqBasic});
  run.download.chooser = [](proto::TrackListForm& form) {
    form.selectAll();
    return proto::ConfirmAsOpened(form);
  };
  const Outcome out = Download(run);
  ASSERT_TRUE(out.completed);
  EXPECT_EQ(out.result.result, -1);
  EXPECT_FALSE(out.result.data.has_value());
  ASSERT_EQ(out.messages.size(), 1u);
  EXPECT_EQ(out.messages[0].text, "Overlapping track start/stop times");
  EXPECT_EQ(out.messages[0].caption, "Read GPS track log");
  EXPECT_EQ(out.messages[0].icon, ui::Icon::Warning);
}

TEST(FlytecDownload, AcrossMidnightTimesRunOn) {
  DownloadSetup run;
  run.config = Instrument("COMPETINO", "1.13", {kMidnight});
  const Outcome out = Download(run);
  ASSERT_TRUE(out.completed);
  ASSERT_NE(out.log(), nullptr);
  const std::string igc = ReadShared(kMidnight);
  EXPECT_EQ(out.log()->rawIgc.text, igc);
  const auto& points = out.log()->points;
  ExpectPoints(points, ExpectedPoints(igc));
  for (std::size_t i = 1; i < points.size(); ++i) ASSERT_GT(points[i].time, points[i - 1].time) << i;
  // 22:43:17 to 04:43:01 the next day.
  EXPECT_EQ(points.back().time - points.front().time, 6u * 3600 - 16);
}

TEST(FlytecDownload, UnsignedTrackIsDeliveredWithTheWarning) {
  DownloadSetup run;
  run.config = Instrument("COMPETINO", "1.13", {kUnsigned});
  const Outcome out = Download(run);
  ASSERT_TRUE(out.completed);
  EXPECT_EQ(out.result.result, 0);
  ASSERT_NE(out.log(), nullptr);
  EXPECT_EQ(out.log()->rawIgc.text, ReadShared(kUnsigned));
  EXPECT_EQ(out.log()->source.igcManufacturer, "BCD");
  EXPECT_EQ(out.log()->source.frSerial, "EFG");
  ASSERT_EQ(out.messages.size(), 1u);
  EXPECT_EQ(out.messages[0].text, "No G-records found");
  EXPECT_EQ(out.messages[0].caption, "Read GPS track log");
  EXPECT_EQ(out.messages[0].icon, ui::Icon::Warning);
}

TEST(FlytecDownload, CurrentDateRecordForm) {
  DownloadSetup run;
  run.config = Instrument("COMPETINO", "1.13", {kNewDateForm});
  const Outcome out = Download(run);
  ASSERT_TRUE(out.completed);
  ASSERT_NE(out.log(), nullptr) << (out.messages.empty() ? "" : out.messages[0].text);
  const std::string igc = ReadShared(kNewDateForm);
  ExpectPoints(out.log()->points, ExpectedPoints(igc));
  core::CalendarTime day;
  core::GpsTimeToCalendar(out.log()->points.front().time, day);
  EXPECT_EQ(day.year, 2020);
  EXPECT_EQ(day.month, 9);
  EXPECT_EQ(day.day, 4);
}

TEST(FlytecDownload, PacedLineWithFlowControlBytesInTheStream) {
  DownloadSetup run;
  run.config = Instrument("COMPEO+", "1.00", {kIqBasic});
  run.config.flowControlEvery = 64;
  run.line.baud = simf::kFlytecLineBaud;
  const Outcome out = Download(run);
  ASSERT_TRUE(out.completed);
  ASSERT_NE(out.log(), nullptr);
  EXPECT_EQ(out.log()->rawIgc.text, ReadShared(kIqBasic));
  ExpectPoints(out.log()->points, ExpectedPoints(ReadShared(kIqBasic)));
}

TEST(FlytecDownload, NoiseAndAnEchoedRequestBeforeTheProductReply) {
  DownloadSetup run;
  run.config = Instrument("COMPETINO", "1.13", {kIqBasic});
  run.line.faults.noise = std::string("\xff\x80 garbage $GPRMC,1,2*00\r\n$PB") +
                          proto::ProductDataRequest();
  const Outcome out = Download(run);
  ASSERT_TRUE(out.completed);
  EXPECT_TRUE(out.messages.empty()) << out.messages[0].text;
  EXPECT_EQ(out.result.result, 1);
  ASSERT_NE(out.log(), nullptr);
  EXPECT_EQ(out.log()->source.productText, "COMPETINO, SN12345, SW1.13");
}
