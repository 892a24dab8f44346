// The command functions and the option handling of logvane-cli, called
// in-process with string streams.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/Command.h"
#include "cli/GeoCommands.h"
#include "cli/Json.h"

namespace cli = logvane::cli;

namespace {

struct Result {
  int code = 0;
  std::string out;
  std::string err;
};

Result RunMain(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int code = cli::RunCli(args, out, err);
  return {code, out.str(), err.str()};
}

Result RunCommand(cli::CommandFunction command, const std::vector<std::string>& args,
                  bool json = false) {
  std::ostringstream out;
  std::ostringstream err;
  cli::CliOptions options;
  options.json = json;
  const int code = command(args, options, out, err);
  return {code, out.str(), err.str()};
}

}  // namespace

TEST(CliCommands, TableHoldsTheGeodesyCommands) {
  for (const char* name : {"distance", "utm", "geo"}) {
    const cli::CommandEntry* entry = cli::FindCommand(name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_NE(entry->run, nullptr);
    EXPECT_FALSE(entry->summary.empty());
  }
  EXPECT_EQ(cli::FindCommand("nonsense"), nullptr);
  EXPECT_EQ(cli::UsageLine(*cli::FindCommand("distance")),
            "usage: logvane-cli distance LAT1 LON1 LAT2 LON2");
}

TEST(CliCommands, Distance) {
  const Result r = RunCommand(cli::RunDistance, {"N 45 48 47", "E 6 14 48", "N45 54.35", "E6 25.7"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "17475.06\n");
  EXPECT_EQ(r.err, "");

  const Result same = RunCommand(cli::RunDistance, {"45", "6", "45", "6"});
  EXPECT_EQ(same.out, "0.00\n");

  const Result antipodal = RunCommand(cli::RunDistance, {"0", "0", "0.5", "179.5"});
  EXPECT_EQ(antipodal.code, 1);
  EXPECT_EQ(antipodal.out, "Error\n");

  const Result json = RunCommand(cli::RunDistance, {"0", "0", "0", "1"}, true);
  EXPECT_EQ(json.code, 0);
  EXPECT_EQ(json.out, "{\"distance_m\":111319.49079320538}\n");
}

TEST(CliCommands, FieldsAreCheckedInOrder) {
  struct Case {
    std::vector<std::string> args;
    const char* err;
  };
  const Case cases[] = {
      {{"91", "x", "", ""}, "Reading FROM latitude: Bad latitude input\n"},
      {{"", "x", "", ""}, "Reading FROM latitude: Missing latitude input\n"},
      {{"45", "  ", "", ""}, "Reading FROM longitude: Missing longitude input\n"},
      {{"45", "E 180", "", ""}, "Reading FROM longitude: Bad longitude input\n"},
      {{"45", "6", "N 45 60", "x"}, "Reading TO latitude: Bad latitude input\n"},
      {{"45", "6", "46", "N 7"}, "Reading TO longitude: Bad longitude input\n"},
  };
  for (const Case& c : cases) {
    const Result r = RunCommand(cli::RunDistance, c.args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  const Result geo = RunCommand(cli::RunGeo, {"32I", "x", "y"});
  EXPECT_EQ(geo.err, "Decoding zone string: Bad zone input\n");
  const Result easting = RunCommand(cli::RunGeo, {"32T", "5x", "y"});
  EXPECT_EQ(easting.err, "Decoding easting string: Bad easting input\n");
  const Result northing = RunCommand(cli::RunGeo, {"32T", "500000", ""}, true);
  EXPECT_EQ(northing.err, "Decoding northing string: Missing northing input\n");
  EXPECT_EQ(northing.out, "{\"error\":\"Missing northing input\"}\n");
  const Result utm = RunCommand(cli::RunUtm, {"45", "9", "32"});
  EXPECT_EQ(utm.err, "Decoding zone string: Bad zone input\n");
}

TEST(CliCommands, UtmAndBack) {
  const Result utm = RunCommand(cli::RunUtm, {"N 45 30", "E 9"});
  EXPECT_EQ(utm.code, 0);
  EXPECT_EQ(utm.out, "32T 0500000.0000 5038496.5047\n");
  // An empty zone chooses it; a given zone is used.
  EXPECT_EQ(RunCommand(cli::RunUtm, {"N 45 30", "E 9", ""}).out, utm.out);
  const Result forced = RunCommand(cli::RunUtm, {"N 45 30", "E 9", "31T"});
  EXPECT_EQ(forced.out.substr(0, 4), "31T ");

  const Result geo = RunCommand(cli::RunGeo, {"32T", "0500000.0000", "5038496.5047"});
  EXPECT_EQ(geo.code, 0);
  EXPECT_EQ(geo.out, "N 45 30 00.00001\nE 009 00 00.00000\n");

  const Result json = RunCommand(cli::RunGeo, {"32 t", "500000", "5038496.504699469"}, true);
  EXPECT_EQ(json.code, 0);
  EXPECT_NE(json.out.find("{\"latitude_deg\":45.5"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"longitude_deg\":9"), std::string::npos) << json.out;
}

TEST(CliOptions, HelpVersionAndUsage) {
  const Result help = RunMain({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("distance LAT1 LON1 LAT2 LON2"), std::string::npos);
  EXPECT_NE(help.out.find("geo ZONE EASTING NORTHING"), std::string::npos);

  const Result version = RunMain({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, std::string("logvane-cli ") + cli::VersionText() + "\n");
  EXPECT_EQ(std::string(cli::VersionText()), "0.1.0");

  const Result commandHelp = RunMain({"utm", "--help"});
  EXPECT_EQ(commandHelp.code, 0);
  EXPECT_EQ(commandHelp.out.rfind("usage: logvane-cli utm LAT LON [ZONE]\n", 0), 0u);

  const Result none = RunMain({});
  EXPECT_EQ(none.code, 2);
  EXPECT_NE(none.err.find("usage:"), std::string::npos);

  const Result unknown = RunMain({"frobnicate", "1"});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_NE(unknown.err.find("unknown command 'frobnicate'"), std::string::npos);
  EXPECT_NE(unknown.err.find("usage:"), std::string::npos);

  const Result count = RunMain({"distance", "45", "6"});
  EXPECT_EQ(count.code, 2);
  EXPECT_EQ(count.err, "usage: logvane-cli distance LAT1 LON1 LAT2 LON2\n");
}

TEST(CliOptions, NegativeNumbersAreArgumentsAndJsonGoesAnywhere) {
  const Result r = RunMain({"distance", "-45 30", "-6", "-45 31", "-6", "--json"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.rfind("{\"distance_m\":1852.36", 0), 0u) << r.out;
  // After "--" even an option's spelling is an argument.
  const Result literal = RunMain({"--", "--json"});
  EXPECT_EQ(literal.code, 2);
  EXPECT_NE(literal.err.find("unknown command '--json'"), std::string::npos);
}

TEST(Json, NumbersAndStrings) {
  EXPECT_EQ(cli::JsonNumber(500000.0), "500000");
  EXPECT_EQ(cli::JsonNumber(0.1), "0.1");
  EXPECT_EQ(cli::JsonNumber(-12345.678901234), "-12345.678901234");
  EXPECT_EQ(cli::JsonNumber(1e-300), "1e-300");
  EXPECT_EQ(cli::JsonNumber(0.0), "0");
  EXPECT_EQ(cli::JsonNumber(1.0 / 0.0), "null");
  EXPECT_EQ(cli::JsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
  EXPECT_EQ(cli::JsonString("\xE9"), "\"\xC3\xA9\"");
  cli::JsonObject object;
  object.add("zone", std::string_view("32T"));
  object.add("easting", 1.5);
  object.addNull("x");
  EXPECT_EQ(object.text(), "{\"zone\":\"32T\",\"easting\":1.5,\"x\":null}");
}
