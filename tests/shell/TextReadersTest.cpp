#include "shell/TextReaders.h"

#include <gtest/gtest.h>

#include <optional>

using namespace logvane::shell;

TEST(NormalizeBlanks, LeadingRunsAndTrailing) {
  const std::pair<std::string, std::string> table[] = {
      {"", ""},           {"   ", ""},           {"abc", "abc"},     {"  a  b   c  ", "a b c"},
      {"a b", "a b"},     {" a", "a"},           {"a ", "a"},        {"a\tb", "a\tb"},
      {"\t a", "\t a"},  // only the blank counts
  };
  for (const auto& [in, out] : table) {
    std::string text = in;
    EXPECT_EQ(NormalizeBlanks(text), out.size()) << "[" << in << "]";
    EXPECT_EQ(text, out) << "[" << in << "]";
  }
}

TEST(ReadFieldText, FirstLineCutToTheRoomThenNormalized) {
  std::string out;
  EXPECT_EQ(ReadFieldText("  Hans   Muster \r\nsecond", out, 80), 11u);
  EXPECT_EQ(out, "Hans Muster");
  EXPECT_EQ(ReadFieldText("abcdefgh", out, 5), 4u);
  EXPECT_EQ(out, "abcd");
  EXPECT_EQ(ReadFieldText("   ", out, 80), 0u) << "missing";
  EXPECT_EQ(ReadFieldText("\nx", out, 80), 0u);
  // Cut first, then normalized: "a   b" cut to 4 is "a   ", which is "a".
  EXPECT_EQ(ReadFieldText("a   b", out, 5), 1u);
}

TEST(NumberReaders, WholeNumbers) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> unsignedValue;
    std::optional<std::int32_t> signedValue;
  };
  const Case table[] = {
      {"", 0, 0},
      {"   ", 0, 0},
      {"42", 42, 42},
      {"  42  ", 42, 42},
      {"007", 7, 7},
      {"-12", std::nullopt, -12},
      {"+12", std::nullopt, 12},
      {" - 12 ", std::nullopt, -12},
      {"-", std::nullopt, 0},
      {"4 2", std::nullopt, std::nullopt},
      {"12a", std::nullopt, std::nullopt},
      {"1.5", std::nullopt, std::nullopt},
      {"--1", std::nullopt, std::nullopt},
      {"2147483647", 2147483647, 2147483647},
      {"-2147483647", std::nullopt, -2147483647},
      {"2147483648", std::nullopt, std::nullopt},
      {"2147483649", std::nullopt, std::nullopt},
      {"21474836470", std::nullopt, std::nullopt},
      {"99999999999999999999", std::nullopt, std::nullopt},
  };
  for (const Case& c : table) {
    std::int32_t value = -77;
    EXPECT_EQ(ParseUnsigned(c.text, value), c.unsignedValue ? 0 : -1) << c.text;
    EXPECT_EQ(value, c.unsignedValue.value_or(-77)) << c.text;
    value = -77;
    EXPECT_EQ(ParseSigned(c.text, value), c.signedValue ? 0 : -1) << c.text;
    EXPECT_EQ(value, c.signedValue.value_or(-77)) << c.text;
  }
}

TEST(NumberReaders, DecimalNumbers) {
  struct Case {
    const char* text;
    std::optional<double> unsignedValue;
    std::optional<double> signedValue;
  };
  const Case table[] = {
      {"", 0.0, std::nullopt},
      {"  ", 0.0, std::nullopt},
      {"12", 12.0, 12.0},
      {"12.5", 12.5, 12.5},
      {"12,25", 12.25, 12.25},
      {" 0.125 ", 0.125, 0.125},
      {".5", 0.5, std::nullopt},
      {"5.", 5.0, 5.0},
      {"-1.5", std::nullopt, -1.5},
      {"+ 2", std::nullopt, 2.0},
      {"- .5", std::nullopt, std::nullopt},
      {"1.2.3", std::nullopt, std::nullopt},
      {"1e3", std::nullopt, std::nullopt},
      {"1 .5", std::nullopt, std::nullopt},
  };
  for (const Case& c : table) {
    double value = -77.0;
    EXPECT_EQ(ParseUnsignedDecimal(c.text, value), c.unsignedValue ? 0 : -1) << c.text;
    EXPECT_DOUBLE_EQ(value, c.unsignedValue.value_or(-77.0)) << c.text;
    value = -77.0;
    EXPECT_EQ(ParseSignedDecimal(c.text, value), c.signedValue ? 0 : -1) << c.text;
    EXPECT_DOUBLE_EQ(value, c.signedValue.value_or(-77.0)) << c.text;
  }
}

TEST(DateReaders, DayMonthYear) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case table[] = {
      {"10.08.07", true},  {"31.12.99", true},  {"01.01.00", true},   {"29.02.08", true},
      {"29.02.00", true},  {"29.02.07", false}, {"30.02.08", false},  {"31.04.07", false},
      {"30.04.07", true},  {"31.06.07", false}, {"31.09.07", false},  {"31.11.07", false},
      {"31.10.07", true},  {"00.01.07", false}, {"01.00.07", false},  {"01.13.07", false},
      {"1.1.07", false},   {"10.08.2007", false}, {"10-08-07", false}, {"10.08.07 ", false},
      {" 10.08.07", false}, {"1a.08.07", false},
  };
  for (const Case& c : table) {
    int day = -1;
    int month = -1;
    int year = -1;
    EXPECT_EQ(ParseDateDmy(c.text, day, month, year), c.ok ? 0 : -1) << c.text;
  }
  int day = 0;
  int month = 0;
  int year = 0;
  ASSERT_EQ(ParseDateDmy("10.08.07", day, month, year), 0);
  EXPECT_EQ(day, 10);
  EXPECT_EQ(month, 8);
  EXPECT_EQ(year, 7);
}

TEST(DateReaders, YearMonthDayAndTime) {
  int a = 0;
  int b = 0;
  int c = 0;
  EXPECT_EQ(ParseDateYmd(" 2007 - 8 -10 ", '-', a, b, c), 0);
  EXPECT_EQ(a, 2007);
  EXPECT_EQ(b, 8);
  EXPECT_EQ(c, 10);
  const std::pair<const char*, bool> dates[] = {
      {"2008-02-29", true},  {"2007-02-29", false}, {"2000-02-29", true},  {"2999-12-31", true},
      {"3000-01-01", false}, {"2007-04-31", false}, {"2007-13-01", false}, {"2007-1-0", false},
      {"2007-01", false},    {"2007-01-01-", false}, {"2007.01.01", false}, {"-01-01", false},
  };
  for (const auto& [text, ok] : dates) {
    EXPECT_EQ(ParseDateYmd(text, '-', a, b, c), ok ? 0 : -1) << text;
  }
  EXPECT_EQ(ParseDateYmd("2007.01.01", '.', a, b, c), 0);
  EXPECT_EQ(ParseDateYmd("2007 1 1", ' ', a, b, c), 0) << "a blank separator";

  EXPECT_EQ(ParseTimeHms(" 23 : 59 : 59 ", ':', a, b, c), 0);
  EXPECT_EQ(a, 23);
  EXPECT_EQ(b, 59);
  EXPECT_EQ(c, 59);
  const std::pair<const char*, bool> times[] = {
      {"00:00:00", true}, {"24:00:00", false}, {"12:60:00", false}, {"12:00:60", false},
      {"12:00", false},   {"12:00:00x", false}, {"1:2:3", true},    {"::", false},
  };
  for (const auto& [text, ok] : times) {
    EXPECT_EQ(ParseTimeHms(text, ':', a, b, c), ok ? 0 : -1) << text;
  }
}

TEST(SplitPath, FolderAndName) {
  const std::tuple<const char*, const char*, const char*> table[] = {
      {"/home/pilot/flights/a.igc", "/home/pilot/flights", "a.igc"},
      {"a.igc", "", "a.igc"},
      {"/a.igc", "/", "a.igc"},
      {"logs/", "logs", ""},
      {"", "", ""},
  };
  for (const auto& [path, directory, name] : table) {
    const PathParts parts = SplitPath(path);
    EXPECT_EQ(parts.directory, directory) << path;
    EXPECT_EQ(parts.fileName, name) << path;
  }
}
