#include "analysis/OlcClaim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/GpsTime.h"

namespace logvane::analysis {
namespace {

core::GpsTime At(int year, int month, int day, int hour, int minute, int second) {
  core::CalendarTime c;
  c.year = static_cast<std::uint16_t>(year);
  c.month = static_cast<std::uint16_t>(month);
  c.day = static_cast<std::uint16_t>(day);
  c.hour = static_cast<std::uint16_t>(hour);
  c.minute = static_cast<std::uint16_t>(minute);
  c.second = static_cast<std::uint16_t>(second);
  return core::CalendarToGpsTime(c);
}

// A position at latitude and longitude given in thousandths of a minute.
core::TrackPoint Fix(std::int64_t latitudeMilli, std::int64_t longitudeMilli, core::GpsTime time) {
  const double perMilli = 2147483648.0 / (180.0 * 60000.0);
  core::TrackPoint p;
  p.latitude = static_cast<core::Semicircle>(std::llround(static_cast<double>(latitudeMilli) * perMilli));
  p.longitude = static_cast<core::Semicircle>(std::llround(static_cast<double>(longitudeMilli) * perMilli));
  p.time = time;
  return p;
}

TEST(OlcClaim, FormTextOfAFixedFlightAndPilotFieldByField) {
  // The claim of a flight from 23:50 to 00:10 UTC on 1/2 July 2009: its
  // fields written out by hand from the form's rules.
  const std::vector<core::TrackPoint> positions = {
      Fix(47 * 60000 + 8123, 10 * 60000 + 15456, At(2009, 7, 1, 23, 50, 0)),
      Fix(47 * 60000 + 20000, 10 * 60000 + 30007, At(2009, 7, 1, 23, 55, 0)),
      Fix(-5050, -9, At(2009, 7, 1, 23, 58, 0)),
      Fix(47 * 60000 + 59999, 179 * 60000 + 59999, At(2009, 7, 2, 0, 2, 0)),
      Fix(1, 1, At(2009, 7, 2, 0, 5, 0)),
      Fix(47 * 60000 + 8200, 10 * 60000 + 15500, At(2009, 7, 2, 0, 10, 0)),
  };
  OlcPilot pilot;
  pilot.firstName = "J\xfcrgen";
  pilot.lastName = "O'Brien";
  pilot.birthDate = "07.03.71";
  pilot.classNumber = 3;
  pilot.classText = "Paraglider (open)";
  pilot.gliderType = "Nova Mentor 2+";
  pilot.callSign = "D-1234 & Co";
  pilot.startPlace = "St. Anton";
  pilot.regionCode = "AT";
  const std::string name = OlcIgcFileName(positions.front().time, 10, false, {});
  EXPECT_EQ(name, "971X000A");
  const std::vector<std::string> expected = {
      "OLCvnolc=J%FCrgen",
      "na=O%27Brien",
      "geb=07.03.71",
      "gty=Nova%20Mentor%202%2B",
      "sta=St.%20Anton",
      "region=AT",
      "gid=D-1234%20%26%20Co",
      "klasse=3",
      "igcfn=971X000A",
      "flugzeug=1",
      "ft=149200",  // days from 1601-01-01 to 2009-07-01
      "s0=23%3A50%3A00",
      "w0bh=N", "w0bg=47", "w0bm=08", "w0bmd=123", "w0lh=E", "w0lg=10", "w0lm=15", "w0lmd=456",
      "w1bh=N", "w1bg=47", "w1bm=20", "w1bmd=000", "w1lh=E", "w1lg=10", "w1lm=30", "w1lmd=007",
      "w2bh=S", "w2bg=0", "w2bm=05", "w2bmd=050", "w2lh=W", "w2lg=0", "w2lm=00", "w2lmd=009",
      "w3bh=N", "w3bg=47", "w3bm=59", "w3bmd=999", "w3lh=E", "w3lg=179", "w3lm=59", "w3lmd=999",
      "w4bh=N", "w4bg=47", "w4bm=08", "w4bmd=200", "w4lh=E", "w4lg=10", "w4lm=15", "w4lmd=500",
      "s4=24%3A10%3A00",
      "software=Logvane443",
  };
  std::string golden;
  for (std::size_t i = 0; i < expected.size(); ++i) golden += (i == 0 ? "" : "&") + expected[i];
  EXPECT_EQ(BuildOlcFormText(pilot, name, positions, {0, 1, 2, 3, 5}, 443), golden);

  // Without a region code the field is left out; a finish later in the day
  // keeps its hours.
  pilot.regionCode.clear();
  const std::string text = BuildOlcFormText(pilot, name, positions, {0, 1, 2, 3, 4}, 443);
  EXPECT_EQ(text.find("&region="), std::string::npos);
  EXPECT_NE(text.find("&sta=St.%20Anton&gid="), std::string::npos);
  EXPECT_NE(text.find("&s4=24%3A05%3A00&"), std::string::npos);
  const std::vector<core::TrackPoint> sameDay = {Fix(0, 0, At(2009, 7, 1, 10, 0, 0)), Fix(0, 0, At(2009, 7, 1, 10, 1, 0)),
                                                 Fix(0, 0, At(2009, 7, 1, 10, 2, 0)), Fix(0, 0, At(2009, 7, 1, 10, 3, 0)),
                                                 Fix(0, 0, At(2009, 7, 1, 13, 4, 5))};
  const std::string day = BuildOlcFormText(pilot, name, sameDay, {0, 1, 2, 3, 4}, 443);
  EXPECT_NE(day.find("&s0=10%3A00%3A00&"), std::string::npos);
  EXPECT_NE(day.find("&s4=13%3A04%3A05&software"), std::string::npos);
  EXPECT_NE(day.find("&w0bh=N&w0bg=0&w0bm=00&w0bmd=000&w0lh=E&w0lg=0&w0lm=00&w0lmd=000&"), std::string::npos);
}

TEST(OlcClaim, PercentEncoding) {
  const struct {
    std::string text;
    std::string encoded;
  } cases[] = {
      {"", ""},
      {"St. Anton", "St.%20Anton"},
      {"AZaz09!$()*,-._", "AZaz09!$()*,-._"},
      {"a&b=c+d", "a%26b%3Dc%2Bd"},
      {"50%", "50%25"},
      {"\x01\x7f\x80\xff~/", "%01%7F%80%FF%7E%2F"},
  };
  for (const auto& c : cases) EXPECT_EQ(OlcPercentEncode(c.text), c.encoded) << c.text;
}

TEST(OlcClaim, BirthDates) {
  const struct {
    const char* text;
    bool good;
  } cases[] = {
      {"29.02.04", true},  {"29.02.03", false}, {"28.02.03", true},  {"30.02.04", false}, {"31.04.80", false},
      {"30.04.80", true},  {"31.06.80", false}, {"31.09.80", false}, {"31.11.80", false}, {"31.12.80", true},
      {"31.01.00", true},  {"29.02.00", true},  {"00.01.80", false}, {"01.00.80", false}, {"01.13.80", false},
      {"32.01.80", false}, {"1.1.80", false},   {"01/01/80", false}, {"01.01.1980", false}, {"a1.01.80", false},
      {"01.01.8", false},  {"", false},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> date = CheckOlcBirthDate(c.text);
    EXPECT_EQ(date.has_value(), c.good) << c.text;
    if (date) {
      EXPECT_EQ(*date, c.text);
    }
  }
}

TEST(OlcClaim, IgcFileNames) {
  const core::GpsTime first = At(2011, 10, 31, 9, 0, 0);
  const OlcIgcOrigin buffer{true, "FLY", "A7Z"};
  const struct {
    std::int32_t flight;
    bool longName;
    bool fromBuffer;
    const char* name;
  } cases[] = {
      {1, false, false, "1AVX0001"},         {9, false, false, "1AVX0009"},
      {10, false, false, "1AVX000A"},        {35, false, false, "1AVX000Z"},
      {1, true, false, "2011-10-31-XLV-000-01"}, {35, true, false, "2011-10-31-XLV-000-35"},
      {10, false, true, "1AVXA7ZA"},         {12, true, true, "2011-10-31-FLY-A7Z-12"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OlcIgcFileName(first, c.flight, c.longName, c.fromBuffer ? buffer : OlcIgcOrigin{}), c.name)
        << c.flight << " " << c.longName << " " << c.fromBuffer;
  }
  // Single-digit months and days are digits.
  EXPECT_EQ(OlcIgcFileName(At(2009, 7, 1, 0, 0, 0), 3, false, {}), "971X0003");
}

TEST(OlcClaim, ClassAndRegionLists) {
  const std::span<const OlcGliderClass> classes = OlcGliderClasses();
  ASSERT_EQ(classes.size(), 5u);
  const char* classTexts[] = {"Flexible wing", "Rigid wing", "Paraglider (open)", "Paraglider (sport)",
                              "Paraglider (tandem)"};
  for (std::size_t i = 0; i < classes.size(); ++i) {
    EXPECT_EQ(classes[i].number, static_cast<int>(i) + 1);
    EXPECT_EQ(classes[i].text, classTexts[i]);
  }
  EXPECT_EQ(OlcGliderClassIndex("Paraglider (sport)"), 3);
  EXPECT_EQ(OlcGliderClassIndex("Hang glider"), 0);
  EXPECT_EQ(OlcGliderClassIndex(""), 0);

  const std::span<const OlcRegion> regions = OlcRegions();
  ASSERT_EQ(regions.size(), 38u);
  EXPECT_EQ(regions[0].code, "");
  EXPECT_EQ(regions[0].text, "   Unknown");
  EXPECT_EQ(regions[3].text, "AT Austria / Osterreich");
  EXPECT_EQ(regions[11].text, "DE Germany / Deutchland");
  EXPECT_EQ(regions[37].text, "ZA South Africa / RSA");
  for (std::size_t i = 1; i < regions.size(); ++i) {
    // Every text starts with its code and a blank; the codes are in order.
    EXPECT_EQ(regions[i].text.substr(0, 3), std::string(regions[i].code) + " ");
    if (i > 1) {
      EXPECT_LT(regions[i - 1].code, regions[i].code);
    }
  }
  EXPECT_EQ(OlcRegionIndex("CH"), 9);
  EXPECT_EQ(OlcRegionIndex("XX"), 0);
  EXPECT_EQ(OlcRegionIndex(""), 0);
}

}  // namespace
}  // namespace logvane::analysis
