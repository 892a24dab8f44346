// Runs the built logvane-cli binary with tables of argument lists and
// checks its standard output, standard error and exit code.

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kBinary = std::string(LOGVANE_BINARY_DIR) + "/apps/logvane-cli/logvane-cli";

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

std::string Slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs the binary without a shell, its two streams going to temporary files.
Outcome RunBinary(const std::vector<std::string>& args) {
  char outPath[] = "/tmp/logvane-cli-out-XXXXXX";
  char errPath[] = "/tmp/logvane-cli-err-XXXXXX";
  const int outFd = mkstemp(outPath);
  const int errFd = mkstemp(errPath);
  Outcome outcome;
  if (outFd < 0 || errFd < 0) {
    ADD_FAILURE() << "no temporary files";
    return outcome;
  }
  std::vector<std::string> argvStrings;
  argvStrings.push_back(kBinary);
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argvStrings) {
    argv.push_back(s.data());
  }
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int nullFd = open("/dev/null", O_RDONLY);
    dup2(nullFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    execv(kBinary.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid > 0) {
    waitpid(pid, &status, 0);
    outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  close(outFd);
  close(errFd);
  outcome.out = Slurp(outPath);
  outcome.err = Slurp(errPath);
  unlink(outPath);
  unlink(errPath);
  return outcome;
}

struct Case {
  std::vector<std::string> args;
  int code;
  std::string out;
  std::string err;
};

}  // namespace

TEST(CliEndToEnd, Table) {
  const Case cases[] = {
      // The demo leg: Forclaz launch to the Grand Bornand turnpoint.
      {{"distance", "N 45 48 47", "E 6 14 48", "N45 54.35", "E6 25.7"}, 0, "17475.06\n", ""},
      {{"distance", "45,5", "6", "45.5", "6"}, 0, "0.00\n", ""},
      {{"distance", "0", "0", "0", "179.9"}, 1, "Error\n", ""},
      {{"--json", "distance", "0", "0", "0", "1"}, 0, "{\"distance_m\":111319.49079320538}\n", ""},
      {{"distance", "N 90", "E 6", "N 45", "E 7"}, 2, "",
       "Reading FROM latitude: Bad latitude input\n"},
      {{"distance", "N 45", "", "N 45", "E 7"}, 2, "",
       "Reading FROM longitude: Missing longitude input\n"},
      {{"--json", "distance", "N 45", "E 6", "N 45", "W 180"}, 2,
       "{\"error\":\"Bad longitude input\"}\n", "Reading TO longitude: Bad longitude input\n"},
      {{"utm", "59.5", "5"}, 0, "32V 0273620.5014 6602542.3715\n", ""},
      {{"utm", "N 45 30", "E 9", " 32 t "}, 0, "32T 0500000.0000 5038496.5047\n", ""},
      {{"utm", "-33.8688", "151.2093"}, 0, "56H 0334368.6336 6250948.3453\n", ""},
      {{"--json", "utm", "N 45 30", "E 9"}, 0,
       "{\"zone\":\"32T\",\"easting\":500000,\"northing\":5038496.504699469}\n", ""},
      {{"utm", "45", "9", "0T"}, 2, "", "Decoding zone string: Bad zone input\n"},
      {{"utm", "", "9"}, 2, "", "Decoding latitude string: Missing latitude input\n"},
      {{"--json", "utm", "45", "9", "61U"}, 2, "{\"error\":\"Bad zone input\"}\n",
       "Decoding zone string: Bad zone input\n"},
      {{"geo", "32T", "500000", "5038496.5047"}, 0, "N 45 30 00.00001\nE 009 00 00.00000\n", ""},
      {{"geo", "56H", "334368.6336", "6250948.3453"}, 0, "S 33 52 07.68000\nE 151 12 33.48000\n",
       ""},
      {{"geo", "", "1", "2"}, 2, "", "Decoding zone string: Missing zone input\n"},
      {{"geo", "32T", "east", "2"}, 2, "", "Decoding easting string: Bad easting input\n"},
      {{"geo", "32T", "500000", "1.2.3"}, 2, "", "Decoding northing string: Bad northing input\n"},
      {{"geo", "32T", "500000"}, 2, "", "usage: logvane-cli geo ZONE EASTING NORTHING\n"},
      {{"--version"}, 0, "logvane-cli 0.1.0\n", ""},
      {{"bogus"}, 2, "",
       "logvane-cli: unknown command 'bogus'\n"
       "usage: logvane-cli [--json] COMMAND ARGS... (logvane-cli --help lists the commands)\n"},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& a : c.args) {
      label += "[" + a + "]";
    }
    const Outcome o = RunBinary(c.args);
    EXPECT_EQ(o.code, c.code) << label;
    EXPECT_EQ(o.out, c.out) << label;
    EXPECT_EQ(o.err, c.err) << label;
  }
}

// Long lines, where the ellipsoid's iteration has the most to settle, are
// measured to a tenth of a millimetre of GeographicLib's geodesic.
TEST(CliEndToEnd, DistanceAgreesWithGeographicLibOnLongLines) {
  const std::vector<std::string> lines[] = {
      {"-17.9", "-64.7", "12.3", "62.0"},   {"19.4", "89.7", "-20.4", "-68.2"},
      {"-8.1", "-134.3", "2.7", "9.2"},     {"2.5", "125.5", "0.8", "-81.9"},
      {"12.9", "-170.2", "-16.1", "42.8"},  {"2.0", "-43.2", "3.7", "175.9"},
      {"8.8", "63.4", "1.0", "-178.2"},     {"-31.3", "-67.1", "20.2", "92.2"},
      {"-33.8688", "151.2093", "51.5074", "-0.1278"},
      {"45.8130", "6.2467", "45.9058", "6.4283"},
  };
  constexpr double kDegreesToRadians = 0.01745329251994;  // the program's factor
  constexpr double kPi = 3.14159265358979323846;
  const auto reference = [&](const std::string& text) {
    return std::strtod(text.c_str(), nullptr) * kDegreesToRadians * 180.0 / kPi;
  };
  for (const std::vector<std::string>& line : lines) {
    std::vector<std::string> args = {"--json", "distance"};
    args.insert(args.end(), line.begin(), line.end());
    const Outcome o = RunBinary(args);
    const std::string label = line[0] + " " + line[1] + " " + line[2] + " " + line[3];
    ASSERT_EQ(o.code, 0) << label << o.err;
    const std::string prefix = "{\"distance_m\":";
    ASSERT_EQ(o.out.rfind(prefix, 0), 0u) << label << o.out;
    const double printed = std::strtod(o.out.c_str() + prefix.size(), nullptr);
    double expected = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(reference(line[0]), reference(line[1]), reference(line[2]),
                                             reference(line[3]), expected);
    EXPECT_NEAR(printed, expected, 1e-4) << label;
  }
}

TEST(CliEndToEnd, HelpListsEveryCommand) {
  const Outcome o = RunBinary({"--help"});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.err, "");
  for (const char* text : {"distance", "utm", "geo", "--json", "--version"}) {
    EXPECT_NE(o.out.find(text), std::string::npos) << text;
  }
}
