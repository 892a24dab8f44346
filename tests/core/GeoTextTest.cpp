// The position text parsers and formatters, as tables of accepted and
// refused texts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "core/GeoText.h"

namespace core = logvane::core;
using core::Axis;

namespace {

constexpr double kDegreesToRadians = 0.01745329251994;
constexpr double kMinutesToRadians = 3.14159265358979323846 / 10800.0;
constexpr double kRadiansToArcsec = 206264.8062471;
constexpr double kUntouched = 12345.0;

const char* AxisName(Axis axis) { return axis == Axis::Latitude ? "lat" : "lon"; }

}  // namespace

TEST(ParseLatLonText, Accepted) {
  struct Case {
    const char* text;
    Axis axis;
    double degrees;
  };
  const Case cases[] = {
      {"N 45 30 15.5", Axis::Latitude, 45.0 + 30.0 / 60 + 15.5 / 3600},
      {"45,5", Axis::Latitude, 45.5},
      {"-45 30", Axis::Latitude, -45.5},
      {"s45 30.25", Axis::Latitude, -(45.0 + 30.25 / 60)},
      {"S 45 30,25", Axis::Latitude, -(45.0 + 30.25 / 60)},
      {"  +12.25  ", Axis::Latitude, 12.25},
      {"n45", Axis::Latitude, 45.0},
      {"45 ", Axis::Latitude, 45.0},
      {"0", Axis::Latitude, 0.0},
      {"089", Axis::Latitude, 89.0},
      {"89 59 59.99", Axis::Latitude, 89.0 + 59.0 / 60 + 59.99 / 3600},
      {"45  30   15", Axis::Latitude, 45.0 + 30.0 / 60 + 15.0 / 3600},
      {"45 30 15,5 ", Axis::Latitude, 45.0 + 30.0 / 60 + 15.5 / 3600},
      {"E 6 14 48", Axis::Longitude, 6.0 + 14.0 / 60 + 48.0 / 3600},
      {"E6 25.7", Axis::Longitude, 6.0 + 25.7 / 60},
      {"w 0 0 1", Axis::Longitude, -1.0 / 3600},
      {"W179 59 59", Axis::Longitude, -(179.0 + 59.0 / 60 + 59.0 / 3600)},
      {"179.999", Axis::Longitude, 179.999},
      {"-120", Axis::Longitude, -120.0},
      {"e 100", Axis::Longitude, 100.0},
  };
  for (const Case& c : cases) {
    double radians = kUntouched;
    EXPECT_EQ(core::ParseLatLonText(c.text, c.axis, radians), 0) << c.text;
    EXPECT_NEAR(radians, c.degrees * kDegreesToRadians, 1e-14) << c.text;
  }
}

TEST(ParseLatLonText, Refused) {
  struct Case {
    const char* text;
    Axis axis;
  };
  const Case cases[] = {
      {"90", Axis::Latitude},         {"90.0", Axis::Latitude},
      {"45 60", Axis::Latitude},      {"45 30 60", Axis::Latitude},
      {"45 30 15x", Axis::Latitude},  {"45 30 15 N", Axis::Latitude},
      {"", Axis::Latitude},           {"   ", Axis::Latitude},
      {"N", Axis::Latitude},          {"E 45", Axis::Latitude},
      {"W 45", Axis::Latitude},       {"N-45", Axis::Latitude},
      {"++45", Axis::Latitude},       {"45.5 30", Axis::Latitude},
      {"45 30.5 10", Axis::Latitude}, {"45 30 15.5.5", Axis::Latitude},
      {"45;", Axis::Latitude},        {"4 5x", Axis::Latitude},
      {"45\t", Axis::Latitude},       {"x45", Axis::Latitude},
      {"180", Axis::Longitude},       {"N 10", Axis::Longitude},
      {"S 10", Axis::Longitude},      {"1000", Axis::Longitude},
      {"E 6 14 48 2", Axis::Longitude},
  };
  for (const Case& c : cases) {
    double radians = kUntouched;
    EXPECT_EQ(core::ParseLatLonText(c.text, c.axis, radians), -1)
        << '"' << c.text << "\" " << AxisName(c.axis);
    EXPECT_EQ(radians, kUntouched) << c.text;
  }
}

TEST(ParseUtmZoneText, Codes) {
  struct Case {
    const char* text;
    int result;
    std::int32_t zone;
    char band;
  };
  const Case cases[] = {
      {"32U", 0, 32, 'U'},   {"32 u", 0, 32, 'U'},  {"  7 c  ", 0, 7, 'C'},
      {"60X", 0, 60, 'X'},   {"1B", 0, 1, 'B'},     {"01n", 0, 1, 'N'},
      {"0V", -2, 0, 0},      {"61U", -1, 0, 0},     {"100U", -1, 0, 0},
      {"32I", -3, 0, 0},     {"32O", -3, 0, 0},     {"32", -3, 0, 0},
      {"32 ", -3, 0, 0},     {"32A", -3, 0, 0},     {"32Y", -3, 0, 0},
      {"32Z", -3, 0, 0},     {"32-", -3, 0, 0},     {"", -2, 0, 0},
      {"   ", -2, 0, 0},     {"U32", -2, 0, 0},     {"32UU", -4, 0, 0},
      {"32U x", -4, 0, 0},   {"32U1", -4, 0, 0},
  };
  for (const Case& c : cases) {
    std::int32_t zone = -99;
    char band = '?';
    EXPECT_EQ(core::ParseUtmZoneText(c.text, zone, band), c.result) << '"' << c.text << '"';
    if (c.result == 0) {
      EXPECT_EQ(zone, c.zone) << c.text;
      EXPECT_EQ(band, c.band) << c.text;
    } else {
      EXPECT_EQ(zone, -99) << c.text;
      EXPECT_EQ(band, '?') << c.text;
    }
  }
}

TEST(ParseDecimalText, Codes) {
  struct Case {
    const char* text;
    int result;
    double value;
  };
  const Case cases[] = {
      {"500000", 0, 500000.0},      {" -12.5 ", 0, -12.5},         {"+3,25", 0, 3.25},
      {"5038997.7512", 0, 5038997.7512}, {"2147483640", 0, 2147483640.0},
      {"2147483649", 0, 2147483649.0},   {"0", 0, 0.0},           {"7.", 0, 7.0},
      {"", -1, 0},                  {"   ", -1, 0},                {"x", -1, 0},
      {".5", -1, 0},                {"-", -1, 0},                  {"+x", -1, 0},
      {"21474836400", -2, 0},       {"2147483650", -2, 0},         {"12a", -4, 0},
      {"12 3", -4, 0},              {"1.2.3", -4, 0},              {"12-", -4, 0},
  };
  for (const Case& c : cases) {
    double value = kUntouched;
    EXPECT_EQ(core::ParseDecimalText(c.text, value), c.result) << '"' << c.text << '"';
    EXPECT_DOUBLE_EQ(value, c.result == 0 ? c.value : kUntouched) << c.text;
  }
}

TEST(ParseNmeaLatLon, Table) {
  struct Case {
    const char* text;
    Axis axis;
    int result;
    double minutes;  // signed
  };
  const Case cases[] = {
      {"4530.500N", Axis::Latitude, 0, 45 * 60 + 30.5},
      {"  4530.5s  ", Axis::Latitude, 0, -(45 * 60 + 30.5)},
      {"0000.000N", Axis::Latitude, 0, 0.0},
      {"8959.999n", Axis::Latitude, 0, 89 * 60 + 59.999},
      {"4575.0N", Axis::Latitude, 0, 45 * 60 + 75.0},  // minutes not checked
      {"00630.250E", Axis::Longitude, 0, 6 * 60 + 30.25},
      {"17959.99w", Axis::Longitude, 0, -(179 * 60 + 59.99)},
      {"4530.N", Axis::Latitude, 0, 45 * 60 + 30.0},
      {"9000.0N", Axis::Latitude, -1, 0},
      {"18000.0E", Axis::Longitude, -1, 0},
      {"4530N", Axis::Latitude, -1, 0},
      {"4530.5 N", Axis::Latitude, -1, 0},
      {"4530.5X", Axis::Latitude, -1, 0},
      {"4530.5E", Axis::Latitude, -1, 0},
      {"00630.2N", Axis::Longitude, -1, 0},
      {"4530.5N x", Axis::Latitude, -1, 0},
      {"4530,5N", Axis::Latitude, -1, 0},
      {"", Axis::Latitude, -1, 0},
      {"-4530.5N", Axis::Latitude, -1, 0},
  };
  for (const Case& c : cases) {
    double radians = kUntouched;
    EXPECT_EQ(core::ParseNmeaLatLon(c.text, c.axis, radians), c.result) << '"' << c.text << '"';
    if (c.result == 0) {
      EXPECT_NEAR(radians, c.minutes * kMinutesToRadians, 1e-14) << c.text;
    } else {
      EXPECT_EQ(radians, kUntouched) << c.text;
    }
  }
}

TEST(ParseNmeaMinutes, Table) {
  struct Case {
    const char* text;
    int result;
    double minutes;
  };
  const Case cases[] = {
      {"4530.5", 0, 45 * 60 + 30.5}, {"4530", 0, 45 * 60 + 30.0}, {" 17959.9 ", 0, 179 * 60 + 59.9},
      {"0", 0, 0.0},                 {"18000", -1, 0},            {"4530.5N", -1, 0},
      {"", -1, 0},                   {"-4530", -1, 0},            {"45 30", -1, 0},
  };
  for (const Case& c : cases) {
    double radians = kUntouched;
    EXPECT_EQ(core::ParseNmeaMinutes(c.text, radians), c.result) << '"' << c.text << '"';
    if (c.result == 0) {
      EXPECT_NEAR(radians, c.minutes * kMinutesToRadians, 1e-14) << c.text;
    } else {
      EXPECT_EQ(radians, kUntouched) << c.text;
    }
  }
}

TEST(ParseNmeaTime, Table) {
  struct Case {
    const char* text;
    int result;
    std::int32_t seconds;
    double fraction;
  };
  const Case cases[] = {
      {"123456", 0, 12 * 3600 + 34 * 60 + 56, 0.0},
      {" 235959.25 ", 0, 86399, 0.25},
      {"000000", 0, 0, 0.0},
      {"096099", 0, 9 * 3600 + 60 * 60 + 99, 0.0},  // pairs not checked against 59
      {"1234.5", 0, 12 * 60 + 34, 0.5},
      {"236000", -1, 0, 0},
      {"12:34:56", -1, 0, 0},
      {"", -1, 0, 0},
      {"12345a", -1, 0, 0},
      {"123456,5", -1, 0, 0},
  };
  for (const Case& c : cases) {
    std::int32_t seconds = -7;
    double fraction = kUntouched;
    EXPECT_EQ(core::ParseNmeaTime(c.text, seconds, fraction), c.result) << '"' << c.text << '"';
    if (c.result == 0) {
      EXPECT_EQ(seconds, c.seconds) << c.text;
      EXPECT_NEAR(fraction, c.fraction, 1e-12) << c.text;
    } else {
      EXPECT_EQ(seconds, -7) << c.text;
      EXPECT_EQ(fraction, kUntouched) << c.text;
    }
  }
}

TEST(ParseGeoDms, Table) {
  struct Case {
    const char* text;
    Axis axis;
    bool ok;
    double degrees;
    std::size_t end;
  };
  const Case cases[] = {
      {"N 45 30 15.5 ABC", Axis::Latitude, true, 45.0 + 30.0 / 60 + 15.5 / 3600, 12},
      {"S45", Axis::Latitude, true, -45.0, 3},
      {"  n 45 30", Axis::Latitude, true, 45.5, 9},
      {"S 10 30,5 x", Axis::Latitude, true, -(10.0 + 30.5 / 60), 9},
      {"N 12.25", Axis::Latitude, true, 12.25, 7},
      {"N 45 rest", Axis::Latitude, true, 45.0, 4},
      {"E 006 14 48", Axis::Longitude, true, 6.0 + 14.0 / 60 + 48.0 / 3600, 11},
      {"w 179 59 59.9,E", Axis::Longitude, true, -(179.0 + 59.0 / 60 + 59.9 / 3600), 13},
      {"45 30", Axis::Latitude, false, 0, 0},
      {"N 90", Axis::Latitude, false, 0, 0},
      {"N 45 60", Axis::Latitude, false, 0, 0},
      {"N 45 30 60", Axis::Latitude, false, 0, 0},
      {"X 45", Axis::Latitude, false, 0, 0},
      {"E 45", Axis::Latitude, false, 0, 0},
      {"E 180", Axis::Longitude, false, 0, 0},
      {"N", Axis::Latitude, false, 0, 0},
      {"", Axis::Latitude, false, 0, 0},
  };
  for (const Case& c : cases) {
    const auto value = core::ParseGeoDms(c.text, c.axis);
    ASSERT_EQ(value.has_value(), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_NEAR(value->degrees, c.degrees, 1e-12) << c.text;
      EXPECT_EQ(value->end, c.end) << c.text;
    }
  }
}

TEST(FormatDms, Texts) {
  struct Case {
    std::int32_t centi;
    Axis axis;
    const char* text;
  };
  const std::int32_t north = ((59 * 60 + 55) * 60 + 12) * 100 + 34;
  const Case cases[] = {
      {north, Axis::Latitude, "N 59  55  12.34"},
      {-north, Axis::Latitude, "S 59  55  12.34"},
      {0, Axis::Latitude, "N 00  00  00.00"},
      {0, Axis::Longitude, "E 000  00  00.00"},
      {-1000, Axis::Longitude, "W 000  00  10.00"},
      {((6 * 60 + 14) * 60 + 48) * 100, Axis::Longitude, "E 006  14  48.00"},
      {64800000 - 1, Axis::Longitude, "E 179  59  59.99"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(core::FormatDms(c.centi, c.axis), c.text);
  }
}

TEST(FormatUtm, Texts) {
  EXPECT_EQ(core::FormatUtmZone(32, 'T'), "32T");
  EXPECT_EQ(core::FormatUtmZone(5, 'C'), "05C");
  EXPECT_EQ(core::FormatUtmWholeMetres(499999.5), "0500000");
  EXPECT_EQ(core::FormatUtmWholeMetres(499999.49), "0499999");
  EXPECT_EQ(core::FormatUtmWholeMetres(12.4), "0000012");
  EXPECT_EQ(core::FormatUtmWholeMetres(5038997.7), "5038998");
  EXPECT_EQ(core::FormatUtmWholeMetres(12345678.2), "12345678");
  EXPECT_EQ(core::FormatUtmMetres(500000.0), "0500000.0000");
  EXPECT_EQ(core::FormatUtmMetres(291234.56789), "0291234.5679");
  EXPECT_EQ(core::FormatUtmMetres(5038997.75), "5038997.7500");
  EXPECT_EQ(core::FormatUtmMetres(-1234.5), "-001234.5000");
}

TEST(FormatArcSeconds, CarryAndHemispheres) {
  struct Case {
    double arcsec;  // signed
    Axis axis;
    const char* text;
  };
  const Case cases[] = {
      {((45 * 60 + 30) * 60) + 15.5, Axis::Latitude, "N 45 30 15.50000"},
      {-(((45 * 60 + 30) * 60) + 15.5), Axis::Latitude, "S 45 30 15.50000"},
      {12.999996, Axis::Latitude, "N 00 00 13.00000"},
      {59.999996, Axis::Latitude, "N 00 01 00.00000"},
      {(1 * 60 + 59) * 60 + 59.999996, Axis::Latitude, "N 02 00 00.00000"},
      {12.999994, Axis::Latitude, "N 00 00 12.99999"},
      {-((9 * 60) * 60 + 0.000004), Axis::Longitude, "W 009 00 00.00000"},
      {(179 * 60 + 59) * 60 + 59.999996, Axis::Longitude, "E 180 00 00.00000"},
      {(6 * 60 + 14) * 60 + 48.12345, Axis::Longitude, "E 006 14 48.12345"},
      {0.0, Axis::Longitude, "E 000 00 00.00000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(core::FormatArcSeconds(c.arcsec / kRadiansToArcsec, c.axis), c.text) << c.arcsec;
  }
}
