#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "IgcTestSupport.h"
#include "formats/igc/IgcWriter.h"

using namespace logvane;
using namespace logvane::formats::igc;

// The files we write are read by an independent IGC reader, GPSBabel, with
// the same fixes: times, positions to the thousandth of a minute, and both
// altitudes.

namespace {

const char* kGpsbabel = "/usr/bin/gpsbabel";

struct GpxPoint {
  double latitude = 0;
  double longitude = 0;
  double elevation = 0;
  std::string time;
};

std::string Attribute(const std::string& tag, const std::string& name) {
  const std::size_t at = tag.find(" " + name + "=\"");
  if (at == std::string::npos) return {};
  const std::size_t begin = at + name.size() + 3;
  return tag.substr(begin, tag.find('"', begin) - begin);
}

std::string Element(const std::string& text, const std::string& name, std::size_t from, std::size_t to) {
  const std::size_t begin = text.find("<" + name + ">", from);
  if (begin == std::string::npos || begin >= to) return {};
  const std::size_t valueBegin = begin + name.size() + 2;
  return text.substr(valueBegin, text.find("</" + name + ">", valueBegin) - valueBegin);
}

// The points of each track of a GPX text, by track name.
std::map<std::string, std::vector<GpxPoint>> Tracks(const std::string& gpx) {
  std::map<std::string, std::vector<GpxPoint>> tracks;
  std::size_t pos = 0;
  while ((pos = gpx.find("<trk>", pos)) != std::string::npos) {
    const std::size_t end = gpx.find("</trk>", pos);
    std::vector<GpxPoint>& points = tracks[Element(gpx, "name", pos, end)];
    std::size_t p = pos;
    while ((p = gpx.find("<trkpt ", p)) != std::string::npos && p < end) {
      const std::size_t close = gpx.find("</trkpt>", p);
      const std::string tag = gpx.substr(p, gpx.find('>', p) - p);
      GpxPoint point;
      point.latitude = std::stod(Attribute(tag, "lat"));
      point.longitude = std::stod(Attribute(tag, "lon"));
      point.elevation = std::stod(Element(gpx, "ele", p, close));
      point.time = Element(gpx, "time", p, close);
      points.push_back(point);
      p = close;
    }
    pos = end;
  }
  return tracks;
}

std::int64_t MilliMinutes(double degrees) { return std::llround(degrees * 60000.0); }

std::string IsoTime(core::GpsTime time) {
  core::CalendarTime c;
  core::GpsTimeToCalendar(time, c);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", int{c.year}, int{c.month}, int{c.day},
                int{c.hour}, int{c.minute}, int{c.second});
  return text;
}

}  // namespace

TEST(IgcGpsbabel, ReadsOurFilesWithTheSameFixes) {
  ASSERT_TRUE(std::filesystem::exists(kGpsbabel))
      << "gpsbabel is not installed; scripts/setup-deps.sh installs it";
  struct Case {
    const char* what;
    std::vector<core::TrackPoint> points;
    bool enl;
  };
  std::vector<core::TrackPoint> southWest =
      igctest::InstrumentLikeLog(900, igctest::Utc(2012, 2, 29, 14, 30), -22.95, -43.21);
  std::vector<core::TrackPoint> nearZero =
      igctest::InstrumentLikeLog(400, igctest::Utc(2020, 6, 30, 9), 0.001, -0.002);
  // By the Dead Sea: GNSS and pressure altitudes below sea level, and
  // every seventh fix without a valid fix (validity V). GPSBabel reads V
  // fixes as positions too; its GPX output carries no validity.
  std::vector<core::TrackPoint> belowSea =
      igctest::InstrumentLikeLog(600, igctest::Utc(2015, 3, 1, 8), 31.5, 35.5);
  for (std::size_t i = 0; i < belowSea.size(); ++i) {
    belowSea[i].gpsAltitude -= 19300;
    belowSea[i].pressureAltitude -= 1900;
    if (i % 7 == 3) belowSea[i].flags |= core::kNoValidFixFlag;
  }
  const Case cases[] = {
      {"Alps", igctest::InstrumentLikeLog(1800, igctest::Utc(2009, 7, 4, 10, 11, 12), 45.8, 6.2), false},
      {"below sea level, with fixes that are not valid", belowSea, false},
      {"south and west, with ENL", southWest, true},
      {"across the equator and the prime meridian", nearZero, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    igctest::TempDir dir;
    IgcFileInputs in;
    in.points = c.points;
    in.logClass = 1;
    in.pilot = "Jane Doe";
    in.frSerial = "A1B";
    in.instrument = "Garmin GPSmap 60CSx";
    in.downloadTime = igctest::Calendar(2021, 1, 1, 12);
    in.wantG = true;
    in.wantEnl = c.enl;
    IgcFileText file;
    ASSERT_GT(EncodeIgcFile(in, DefaultIgcKeyMaterial(), file), 0);
    igctest::WriteFile(dir.path() / "ours.igc", file.text);
    const std::string command = std::string(kGpsbabel) + " -i igc -f '" + dir.file("ours.igc") +
                                "' -o gpx -F '" + dir.file("out.gpx") + "' 2>'" + dir.file("err.txt") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << igctest::ReadFile(dir.path() / "err.txt");
    EXPECT_EQ(igctest::ReadFile(dir.path() / "err.txt"), "");

    const auto tracks = Tracks(igctest::ReadFile(dir.path() / "out.gpx"));
    ASSERT_EQ(tracks.count("PRESALTTRK"), 1u);
    ASSERT_EQ(tracks.count("GNSSALTTRK"), 1u);
    const std::vector<GpxPoint>& pressure = tracks.at("PRESALTTRK");
    const std::vector<GpxPoint>& gnss = tracks.at("GNSSALTTRK");
    ASSERT_EQ(pressure.size(), c.points.size());
    ASSERT_EQ(gnss.size(), c.points.size());
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      const core::TrackPoint& p = c.points[i];
      const core::IntegerPosition mm = core::SemicirclesToMilliMinutes({p.latitude, p.longitude});
      for (const GpxPoint* g : {&pressure[i], &gnss[i]}) {
        ASSERT_EQ(MilliMinutes(g->latitude), mm.latitude) << i;
        ASSERT_EQ(MilliMinutes(g->longitude), mm.longitude) << i;
        ASSERT_EQ(g->time, IsoTime(p.time)) << i;
      }
      ASSERT_EQ(pressure[i].elevation, p.pressureAltitude) << i;
      ASSERT_EQ(gnss[i].elevation, core::GpsAltitudeMetres(p.gpsAltitude)) << i;
    }
  }
}
