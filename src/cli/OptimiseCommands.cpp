#include "cli/OptimiseCommands.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>

#include "analysis/DistanceOptimiser.h"
#include "analysis/ExactOptimiser.h"
#include "cli/ExactRun.h"
#include "cli/TrackFiles.h"
#include "core/Geodesy.h"

namespace logvane::cli {

namespace {

constexpr double kSemicircleToDegrees = 180.0 / 2147483648.0;
constexpr const char* kCaption = "Optimise distances";

// The CR LF lines of the statistics text as plain lines.
std::string PlainLines(const analysis::StatisticsText& text, std::size_t first, std::size_t last) {
  std::string lines;
  for (std::size_t i = first; i <= last; ++i) {
    for (const char c : text[i]) {
      if (c != '\r') lines += c;
    }
  }
  return lines;
}

std::string Array(const std::vector<std::string>& items) {
  std::string text = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ',';
    text += items[i];
  }
  return text + "]";
}

std::string PointJson(const std::vector<core::TrackPoint>& points, std::int32_t index) {
  const core::TrackPoint& p = points[static_cast<std::size_t>(index)];
  JsonObject json;
  json.add("lat", p.latitude * kSemicircleToDegrees);
  json.add("lon", p.longitude * kSemicircleToDegrees);
  json.add("time", IsoTime(p.time));
  return json.text();
}

std::string DistanceJson(const std::vector<core::TrackPoint>& points, const std::int32_t* indexes, std::size_t count,
                         const std::vector<double>& legs, double result) {
  std::vector<std::string> indexTexts, legTexts, pointTexts;
  for (std::size_t i = 0; i < count; ++i) {
    indexTexts.push_back(JsonNumber(indexes[i]));
    pointTexts.push_back(PointJson(points, indexes[i]));
  }
  for (const double leg : legs) legTexts.push_back(JsonNumber(leg));
  JsonObject json;
  json.addRaw("indexes", Array(indexTexts));
  json.addRaw("legs", Array(legTexts));
  json.add("result", result);
  json.addRaw("points", Array(pointTexts));
  return json.text();
}

std::string FreeJson(const std::vector<core::TrackPoint>& points, const analysis::FreeDistance& d, std::size_t k) {
  return DistanceJson(points, d.indexes.data(), k, std::vector<double>(d.legs.begin(), d.legs.begin() + (k - 1)),
                      d.sum);
}

std::string TriangleJson(const std::vector<core::TrackPoint>& points, const analysis::Triangle& t) {
  return DistanceJson(points, t.indexes.data(), 5, {t.sides[0], t.sides[1], t.sides[2], t.gap}, t.result);
}

std::string DistancesJson(const std::vector<core::TrackPoint>& points, const analysis::DistanceResults& r) {
  JsonObject json;
  json.addRaw("free2", FreeJson(points, r.free2, 2));
  json.addRaw("free3", FreeJson(points, r.free3, 3));
  json.addRaw("free4", FreeJson(points, r.free4, 4));
  json.addRaw("free5", FreeJson(points, r.free5, 5));
  json.addRaw("outAndReturn", DistanceJson(points, r.outAndReturn.indexes.data(), 3,
                                           {r.outAndReturn.outLeg, r.outAndReturn.gap}, r.outAndReturn.result));
  json.addRaw("flatTriangle", TriangleJson(points, r.flatTriangle));
  json.addRaw("faiTriangle", TriangleJson(points, r.faiTriangle));
  return json.text();
}

// The 1-based positions, or "none" for a result that stayed zero.
std::string IndexList(const std::int32_t* indexes, std::size_t count) {
  std::string text;
  if (std::all_of(indexes, indexes + count, [](std::int32_t i) { return i == 0; })) return "none";
  for (std::size_t i = 0; i < count; ++i) text += (i > 0 ? " " : "") + std::to_string(indexes[i] + 1);
  return text;
}

std::string LoopLines(const analysis::DistanceResults& r, std::uint32_t gap) {
  char text[512];
  const analysis::OutAndReturn& o = r.outAndReturn;
  std::string lines;
  std::snprintf(text, sizeof text, "\nOut-and-return distance (max allowable gap %u)\npositions %s  result %.2f km\n",
                gap, IndexList(o.indexes.data(), 3).c_str(), o.result * 0.001);
  lines += text;
  const struct {
    const char* name;
    const analysis::Triangle& t;
  } triangles[] = {{"Flat triangle", r.flatTriangle}, {"FAI triangle", r.faiTriangle}};
  for (const auto& [name, t] : triangles) {
    std::snprintf(text, sizeof text, "\n%s (max allowable gap %u)\npositions %s  result %.2f km\n", name, gap,
                  IndexList(t.indexes.data(), 5).c_str(), t.result * 0.001);
    lines += text;
  }
  return lines;
}

// A whole number of metres: digits only, at most 4294967295.
bool ReadGap(const std::string& text, std::uint32_t& gap) {
  if (text.empty() || text.size() > 10) return false;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > 0xFFFFFFFFu) return false;
  gap = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace

std::string StatisticsJson(const analysis::FlightStatistics& r) {
  JsonObject json;
  json.add("start", IsoTime(r.startTime));
  json.add("finish", IsoTime(r.endTime));
  json.add("duration_s", static_cast<double>(r.duration));
  json.add("min_height_m", static_cast<double>(r.minHeight));
  json.add("max_height_m", static_cast<double>(r.maxHeight));
  json.add("top_speed_kmh", r.topSpeed);
  json.add("max_mean_speed_kmh", r.maxMeanSpeed);
  json.add("total_distance_m", r.totalDistance);
  json.add("average_speed_kmh", r.averageSpeed);
  json.add("min_climb_ms", r.minClimbRate);
  json.add("max_climb_ms", r.maxClimbRate);
  return json.text();
}

std::string StatisticsLines(const analysis::FlightStatistics& record) {
  analysis::StatisticsText text = analysis::InitialStatisticsText();
  analysis::FillSummaryLines(record, text);
  return PlainLines(text, 1, 6);
}

int RunOptimise(const std::vector<std::string>& args, const CliOptions& options, std::ostream& out,
                std::ostream& err) {
  std::string file;
  std::uint32_t gap = analysis::kDefaultLoopFlightGap;
  bool exact = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--gap") {
      if (i + 1 >= args.size()) return ReportUsage(options, out, err, "optimise");
      if (!ReadGap(args[++i], gap)) {
        return ReportError(options, out, err, kCaption, "Bad gap: " + args[i] + " is no whole number of metres");
      }
    } else if (args[i] == "--exact") {
      exact = true;
    } else if (file.empty()) {
      file = args[i];
    } else {
      return ReportUsage(options, out, err, "optimise");
    }
  }
  if (file.empty()) return ReportUsage(options, out, err, "optimise");

  formats::igc::IgcParseResult parsed;
  if (const int code = ReadTrackFile(file, options, out, err, parsed, kExitUsage); code != kExitOk) return code;
  analysis::FlightStatistics record;
  record.points = std::move(parsed.points);
  if (record.count() < analysis::kMinOptimiserPositions) {
    return ReportError(options, out, err, kCaption,
                       "Too few positions (" + std::to_string(record.count()) + ", at least 5 are needed)");
  }
  analysis::ComputeFlightStatistics(record);
  // With --exact an interrupt stops the sampled triangle search too.
  std::optional<InterruptScope> interrupt;
  if (exact) interrupt.emplace();
  analysis::OptimiserTimes times;
  if (analysis::OptimiseDistances(record, gap, nullptr, exact ? &InterruptFlag() : nullptr, {0, &times}) != 0) {
    return ReportError(options, out, err, "Analysing track", "Memory allocation error", kExitFailed);
  }
  double seconds = times.total;
  const std::int32_t samples = times.samples;

  // The exact search starts from the sampled results, so it is never below them.
  analysis::ExactResults exactResults;
  if (exact) {
    analysis::ExactRules rules;
    rules.gap = gap;
    const analysis::DistanceResults sampled = record.distances;
    ProgressLines progress(err);
    const int code = analysis::OptimiseExact(record.points, rules, exactResults, &sampled, &InterruptFlag(),
                                             [&progress](const analysis::ExactProgress& p) { progress(p); });
    interrupt.reset();
    if (code != 0) return ReportError(options, out, err, "Analysing track", "Memory allocation error", kExitFailed);
    record.distances = exactResults.distances;
    seconds += exactResults.seconds;
  }

  if (options.json) {
    JsonObject json;
    json.add("file", file);
    json.addRaw("distances", DistancesJson(record.points, record.distances));
    json.add("samples", static_cast<double>(samples));
    json.add("gap", static_cast<double>(gap));
    json.add("seconds", seconds);
    if (exact) {
      json.addRaw("exact", "true");
      json.addRaw("proven", exactResults.proven ? "true" : "false");
      json.add("ellipsoid_distances", static_cast<double>(exactResults.ellipsoidDistances));
      json.add("sampled_seconds", times.total);
      json.add("exact_seconds", exactResults.seconds);
    }
    out << json.text() << '\n';
    return exactResults.halted ? kExitFailed : kExitOk;
  }
  analysis::StatisticsText text = analysis::InitialStatisticsText();
  analysis::FillSummaryLines(record, text);
  analysis::FillDistanceLines(record, text);
  char tail[192];
  if (exact) {
    std::snprintf(tail, sizeof tail,
                  "\nexact over %d fixes, gap %u m, %.3f s (sampled %.3f s, exact %.3f s)\n"
                  "proven: %s, ellipsoid distances %llu\n",
                  record.count(), gap, seconds, times.total, exactResults.seconds,
                  exactResults.proven ? "true" : "false",
                  static_cast<unsigned long long>(exactResults.ellipsoidDistances));
  } else {
    std::snprintf(tail, sizeof tail, "\nsamples %d, gap %u m, %.3f s\n", samples, gap, seconds);
  }
  out << PlainLines(text, 0, analysis::kStatisticsLines - 1) << LoopLines(record.distances, gap) << tail;
  if (exactResults.halted) err << kCaption << ": Halted, the results are the best found so far\n";
  return exactResults.halted ? kExitFailed : kExitOk;
}

}  // namespace logvane::cli
