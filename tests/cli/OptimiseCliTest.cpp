// The built logvane-cli's optimise and olc commands and the statistics of info,
// held against the library run in this process on the same files.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/ExactOptimiser.h"
#include "analysis/FlightStatistics.h"
#include "analysis/OlcScoring.h"
#include "cli/Json.h"
#include "cli/TrackFiles.h"
#include "formats/igc/IgcReader.h"
#include "tests/support/TestFolder.h"

namespace logvane::cli {
namespace {

const std::string kCli = std::string(LOGVANE_BINARY_DIR) + "/apps/logvane-cli/logvane-cli";
const std::string kData = std::string(LOGVANE_SHARED_DATA) + "/igc/";

struct CliRun {
  int code = -1;
  std::string out;
  std::string err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

CliRun Cli(const testing::TestFolder& dir, const std::vector<std::string>& args) {
  std::string command = Quote(kCli);
  for (const std::string& a : args) command += " " + Quote(a);
  command += " >" + Quote(dir.file("out")) + " 2>" + Quote(dir.file("err")) + " </dev/null";
  CliRun run;
  const int status = std::system(command.c_str());
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = Slurp(dir.file("out"));
  run.err = Slurp(dir.file("err"));
  return run;
}

analysis::FlightStatistics Analysed(const std::string& path, std::uint32_t gap, bool optimise) {
  formats::igc::IgcParseResult parsed;
  formats::igc::ParseIgcText(Slurp(path), parsed);
  analysis::FlightStatistics r;
  r.points = parsed.points;
  analysis::ComputeFlightStatistics(r);
  if (optimise) {
    EXPECT_EQ(analysis::OptimiseDistances(r, gap, nullptr, nullptr), 0);
  }
  return r;
}

std::string Indexes(const std::int32_t* indexes, std::size_t n) {
  std::string text = "\"indexes\":[";
  for (std::size_t i = 0; i < n; ++i) text += (i ? "," : "") + JsonNumber(indexes[i]);
  return text + "]";
}

TEST(OptimiseCli, JsonHoldsEveryResultOfTheLibrary) {
  testing::TestFolder dir;
  for (const auto& [file, gap] : {std::pair<std::string, std::uint32_t>{"tri.igc", 800}, {"marcourt.igc", 2000},
                                  {"tri.igc", 0}}) {
    const CliRun run = Cli(dir, {"--json", "optimise", kData + file, "--gap", std::to_string(gap)});
    ASSERT_EQ(run.code, 0) << run.err;
    const analysis::FlightStatistics r = Analysed(kData + file, gap, true);
    const analysis::DistanceResults& d = r.distances;
    const std::string& out = run.out;
    EXPECT_EQ(out.rfind("{\"file\":", 0), 0u);
    EXPECT_NE(out.find("\"distances\":{\"free2\":{" + Indexes(d.free2.indexes.data(), 2) + ",\"legs\":[" +
                       JsonNumber(d.free2.legs[0]) + "],\"result\":" + JsonNumber(d.free2.sum) + ",\"points\":[{\"lat\":"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\"free5\":{" + Indexes(d.free5.indexes.data(), 5)), std::string::npos);
    EXPECT_NE(out.find("\"result\":" + JsonNumber(d.free5.sum)), std::string::npos);
    EXPECT_NE(out.find("\"outAndReturn\":{" + Indexes(d.outAndReturn.indexes.data(), 3) + ",\"legs\":[" +
                       JsonNumber(d.outAndReturn.outLeg) + "," + JsonNumber(d.outAndReturn.gap) +
                       "],\"result\":" + JsonNumber(d.outAndReturn.result)),
              std::string::npos)
        << out;
    for (const auto& [name, t] : {std::pair<std::string, analysis::Triangle>{"flatTriangle", d.flatTriangle},
                                  {"faiTriangle", d.faiTriangle}}) {
      EXPECT_NE(out.find("\"" + name + "\":{" + Indexes(t.indexes.data(), 5) + ",\"legs\":[" + JsonNumber(t.sides[0]) +
                         "," + JsonNumber(t.sides[1]) + "," + JsonNumber(t.sides[2]) + "," + JsonNumber(t.gap) +
                         "],\"result\":" + JsonNumber(t.result)),
                std::string::npos)
          << name << " " << out;
    }
    const std::int32_t first = d.free2.indexes[0];
    EXPECT_NE(out.find("\"time\":\"" + IsoTime(r.points[static_cast<std::size_t>(first)].time) + "\""),
              std::string::npos);
    const std::string samples = std::to_string(std::min(r.count(), 2000));
    EXPECT_NE(out.find("},\"samples\":" + samples + ",\"gap\":" + std::to_string(gap) + ",\"seconds\":"), std::string::npos);
    if (gap == 0) {
      EXPECT_EQ(d.faiTriangle.result, 0.0);
    }
  }
}

TEST(OptimiseCli, TextShowsTheStatisticsDialogsLines) {
  testing::TestFolder dir;
  const CliRun run = Cli(dir, {"optimise", kData + "tri.igc"});
  ASSERT_EQ(run.code, 0) << run.err;
  const analysis::FlightStatistics r = Analysed(kData + "tri.igc", 800, true);
  analysis::StatisticsText text = analysis::InitialStatisticsText();
  analysis::FillSummaryLines(r, text);
  analysis::FillDistanceLines(r, text);
  std::string expected;
  for (const std::string& line : text) {
    for (const char c : line) {
      if (c != '\r') expected += c;
    }
  }
  EXPECT_EQ(run.out.substr(0, expected.size()), expected);
  EXPECT_NE(run.out.find("FAI triangle (max allowable gap 800)"), std::string::npos);
}

// --exact: the proven results over every fix, never below the sampled ones,
// with the count of ellipsoid distances; the text form ends the same way.
TEST(OptimiseCli, ExactIsProvenAndNeverBelowTheSampled) {
  testing::TestFolder dir;
  const CliRun run = Cli(dir, {"--json", "optimise", kData + "tri.igc", "--exact"});
  ASSERT_EQ(run.code, 0) << run.err;
  const analysis::FlightStatistics sampled = Analysed(kData + "tri.igc", 800, true);
  analysis::ExactResults exact;
  ASSERT_EQ(analysis::OptimiseExact(sampled.points, analysis::ExactRules{}, exact, &sampled.distances), 0);
  const analysis::DistanceResults& d = exact.distances;
  EXPECT_GE(d.free5.sum, sampled.distances.free5.sum);
  EXPECT_NE(run.out.find("\"free5\":{" + Indexes(d.free5.indexes.data(), 5)), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"result\":" + JsonNumber(d.free5.sum)), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"result\":" + JsonNumber(d.flatTriangle.result)), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"exact\":true,\"proven\":true,\"ellipsoid_distances\":"), std::string::npos) << run.out;

  const CliRun text = Cli(dir, {"optimise", kData + "tri.igc", "--exact", "--gap", "800"});
  ASSERT_EQ(text.code, 0) << text.err;
  char sum[64];
  std::snprintf(sum, sizeof sum, "Sum  %.2f\n", d.free5.sum * 0.001);
  EXPECT_NE(text.out.find(sum), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\nproven: true, ellipsoid distances "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("exact over 4514 fixes, gap 800 m"), std::string::npos) << text.out;
}

TEST(OptimiseCli, BadInputExitsWithTwo) {
  testing::TestFolder dir;
  {
    std::ofstream(dir.file("notes.txt")) << "not a flight\n";
    // Four fixes: a readable track that is too short.
    std::string igc = "AXXX001\r\nHFDTE160701\r\n";
    for (int i = 0; i < 4; ++i) igc += "B16024" + std::to_string(i) + "5407121N00249342WA0028000421\r\n";
    std::ofstream(dir.file("four.igc"), std::ios::binary) << igc;
  }
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"optimise", dir.file("notes.txt")}, "Reading IGC log file: No A-record found\n"},
      {{"optimise", dir.file("four.igc")}, "Optimise distances: Too few positions (4, at least 5 are needed)\n"},
      {{"optimise", kData + "tri.igc", "--gap", "12a"}, "Optimise distances: Bad gap: 12a is no whole number of metres\n"},
      {{"optimise", kData + "tri.igc", "--gap", "-5"}, "Optimise distances: Bad gap: -5 is no whole number of metres\n"},
      {{"optimise", kData + "tri.igc", "--gap", "99999999999"},
       "Optimise distances: Bad gap: 99999999999 is no whole number of metres\n"},
      {{"optimise", kData + "tri.igc", "--gap"}, "usage: logvane-cli optimise FILE.igc [--exact] [--gap METRES]\n"},
      {{"optimise"}, "usage: logvane-cli optimise FILE.igc [--exact] [--gap METRES]\n"},
      {{"optimise", dir.file("missing.igc")}, "Error opening file: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const CliRun run = Cli(dir, c.args);
    EXPECT_EQ(run.code, 2) << c.args.back();
    EXPECT_EQ(run.err, c.err) << c.args.back();
    EXPECT_EQ(run.out, "") << c.args.back();
    std::vector<std::string> json = c.args;
    json.insert(json.begin(), "--json");
    const CliRun jsonRun = Cli(dir, json);
    EXPECT_EQ(jsonRun.code, 2);
    EXPECT_EQ(jsonRun.out.rfind("{\"error\":", 0), 0u) << jsonRun.out;
  }
}

TEST(OptimiseCli, InfoAddsTheStatistics) {
  testing::TestFolder dir;
  const std::string file = kData + "tri.igc";
  const analysis::FlightStatistics r = Analysed(file, 0, false);
  const CliRun json = Cli(dir, {"--json", "info", file});
  ASSERT_EQ(json.code, 0);
  JsonObject s;
  s.add("start", IsoTime(r.startTime));
  s.add("finish", IsoTime(r.endTime));
  s.add("duration_s", r.duration);
  s.add("min_height_m", r.minHeight);
  s.add("max_height_m", r.maxHeight);
  s.add("top_speed_kmh", r.topSpeed);
  s.add("max_mean_speed_kmh", r.maxMeanSpeed);
  s.add("total_distance_m", r.totalDistance);
  s.add("average_speed_kmh", r.averageSpeed);
  s.add("min_climb_ms", r.minClimbRate);
  s.add("max_climb_ms", r.maxClimbRate);
  EXPECT_NE(json.out.find(",\"statistics\":" + s.text() + "}\n"), std::string::npos) << json.out;

  const CliRun text = Cli(dir, {"info", file});
  analysis::StatisticsText lines = analysis::InitialStatisticsText();
  analysis::FillSummaryLines(r, lines);
  std::string expected;
  for (std::size_t i = 1; i <= 6; ++i) expected += lines[i].substr(0, lines[i].size() - 2) + "\n";
  EXPECT_EQ(text.out.substr(text.out.size() - expected.size()), expected);
}

std::string Points(double points) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f points", points);
  return text;
}

TEST(OptimiseCli, OlcScoresARealFlightAsTheLibraryDoes) {
  testing::TestFolder dir;
  const std::string file = kData + "trifai-xcontest-189.65.igc";
  formats::igc::IgcParseResult parsed;
  ASSERT_GT(formats::igc::ParseIgcText(Slurp(file), parsed), 0);
  analysis::OlcResults expected;
  std::int32_t samples = 0;
  ASSERT_EQ(analysis::ScoreOlc(parsed.points, expected, samples), 0);

  const CliRun text = Cli(dir, {"olc", file});
  ASSERT_EQ(text.code, 0) << text.err;
  EXPECT_NE(text.out.find(analysis::OlcFinalResultText(expected)), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("FAI triangle: positions " + std::to_string(expected.faiTriangle.indexes[0] + 1) + " "),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find(Points(expected.faiTrianglePoints)), std::string::npos);

  const CliRun json = Cli(dir, {"--json", "olc", file});
  ASSERT_EQ(json.code, 0) << json.err;
  EXPECT_NE(json.out.find("\"faiTriangle\":{\"indexes\":[" + JsonNumber(expected.faiTriangle.indexes[0]) + ","),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"points\":" + JsonNumber(expected.freeDistancePoints)), std::string::npos);
  EXPECT_NE(json.out.find("\"samples\":" + JsonNumber(samples)), std::string::npos);
  EXPECT_NE(json.out.find("\"claim\":{\"kind\":"), std::string::npos);
  EXPECT_NE(json.out.find("\"seconds\":"), std::string::npos);
}

TEST(OptimiseCli, OlcExactIsProvenAndNeverBelowTheSampledClaim) {
  testing::TestFolder dir;
  const std::string file = kData + "marcourt.igc";
  formats::igc::IgcParseResult parsed;
  ASSERT_GT(formats::igc::ParseIgcText(Slurp(file), parsed), 0);
  analysis::OlcResults sampled;
  std::int32_t samples = 0;
  ASSERT_EQ(analysis::ScoreOlc(parsed.points, sampled, samples), 0);
  const CliRun run = Cli(dir, {"--json", "olc", "--exact", file});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("\"exact\":true,\"proven\":true,\"sampled_seconds\":"), std::string::npos) << run.out;
  const std::string claim = "\"claim\":{\"kind\":\"free distance\",\"points\":";
  const std::size_t at = run.out.find(claim);
  ASSERT_NE(at, std::string::npos) << run.out;
  EXPECT_GE(std::stod(run.out.substr(at + claim.size())), sampled.freeDistancePoints);
  const CliRun text = Cli(dir, {"olc", file, "--exact"});
  ASSERT_EQ(text.code, 0) << text.err;
  EXPECT_NE(text.out.find("exact over 221 fixes, proven: true"), std::string::npos) << text.out;
}

TEST(OptimiseCli, OlcRefusals) {
  testing::TestFolder dir;
  const std::string four = dir.file("four.igc");
  std::ofstream(four) << "AXXX001\r\nHFDTE010709\r\nB1200004630000N00800000EA0010000100\r\n"
                         "B1200014630001N00800000EA0010000100\r\nB1200024630002N00800000EA0010000100\r\n"
                         "B1200034630003N00800000EA0010000100\r\n";
  const CliRun few = Cli(dir, {"olc", four});
  EXPECT_EQ(few.code, 2);
  EXPECT_NE(few.err.find("Number of positions must be 5 or more"), std::string::npos) << few.err;
  EXPECT_EQ(Cli(dir, {"olc"}).code, 2);
  EXPECT_EQ(Cli(dir, {"olc", four, "--bogus"}).code, 2);
  EXPECT_EQ(Cli(dir, {"olc", dir.file("missing.igc")}).code, 2);
}

}  // namespace
}  // namespace logvane::cli
