#include "cli/OlcCommands.h"

#include <chrono>
#include <cstdio>

#include "analysis/OlcExact.h"
#include "analysis/OlcScoring.h"
#include "cli/ExactRun.h"
#include "cli/Json.h"
#include "cli/TrackFiles.h"

namespace logvane::cli {

namespace {

constexpr double kSemicircleToDegrees = 180.0 / 2147483648.0;
constexpr const char* kCaption = "OLC statistics";

std::string Array(const std::vector<std::string>& items) {
  std::string text = "[";
  for (std::size_t i = 0; i < items.size(); ++i) text += (i > 0 ? "," : "") + items[i];
  return text + "]";
}

std::string PositionJson(const core::TrackPoint& p) {
  JsonObject json;
  json.add("lat", p.latitude * kSemicircleToDegrees);
  json.add("lon", p.longitude * kSemicircleToDegrees);
  json.add("time", IsoTime(p.time));
  return json.text();
}

// One result: its indexes (0-based), positions, legs in metres, km and
// points (none for results without points).
struct Result {
  std::vector<std::int32_t> indexes;
  std::vector<double> legs;
  double km = 0.0;
  const double* points = nullptr;
};

std::string ResultJson(const std::vector<core::TrackPoint>& track, const Result& r) {
  std::vector<std::string> indexes, positions, legs;
  for (const std::int32_t i : r.indexes) {
    indexes.push_back(JsonNumber(i));
    positions.push_back(PositionJson(track[static_cast<std::size_t>(i)]));
  }
  for (const double leg : r.legs) legs.push_back(JsonNumber(leg));
  JsonObject json;
  json.addRaw("indexes", Array(indexes));
  json.addRaw("positions", Array(positions));
  json.addRaw("legs", Array(legs));
  json.add("km", r.km);
  if (r.points != nullptr) json.add("points", *r.points);
  return json.text();
}

std::string ResultLine(const char* name, const Result& r) {
  std::string line = name;
  line += ": positions";
  for (const std::int32_t i : r.indexes) line += " " + std::to_string(i + 1);
  line += "  legs";
  char text[64];
  for (const double leg : r.legs) {
    std::snprintf(text, sizeof text, " %.2f", leg * 0.001);
    line += text;
  }
  std::snprintf(text, sizeof text, " km  result %.2f km", r.km);
  line += text;
  if (r.points != nullptr) {
    std::snprintf(text, sizeof text, "  %.2f points", *r.points);
    line += text;
  }
  return line + "\n";
}

Result TriangleResult(const analysis::Triangle& t, const double& points) {
  // Start D, corners A, B, C, finish E; legs AB, BC, CA and the check DE.
  return {{t.indexes.begin(), t.indexes.end()},
          {t.sides[0], t.sides[1], t.sides[2], t.gap},
          t.result * 0.001,
          &points};
}

const char* ClaimName(analysis::OlcClaimKind kind) {
  switch (kind) {
    case analysis::OlcClaimKind::FreeDistance:
      return "free distance";
    case analysis::OlcClaimKind::FreeTriangle:
      return "free triangle";
    case analysis::OlcClaimKind::FaiTriangle:
      break;
  }
  return "FAI triangle";
}

}  // namespace

int RunOlc(const std::vector<std::string>& args, const CliOptions& options, std::ostream& out, std::ostream& err) {
  std::string file;
  bool exact = false;
  for (const std::string& arg : args) {
    if (arg == "--exact") {
      exact = true;
      continue;
    }
    if (!file.empty() || arg.starts_with("--")) return ReportUsage(options, out, err, "olc");
    file = arg;
  }
  if (file.empty()) return ReportUsage(options, out, err, "olc");

  formats::igc::IgcParseResult parsed;
  if (const int code = ReadTrackFile(file, options, out, err, parsed, kExitUsage); code != kExitOk) return code;
  const std::vector<core::TrackPoint>& track = parsed.points;
  if (track.size() < static_cast<std::size_t>(analysis::kMinOlcPositions)) {
    return ReportError(options, out, err, kCaption, "Number of positions must be 5 or more");
  }
  const auto start = std::chrono::steady_clock::now();
  analysis::OlcResults r;
  std::int32_t samples = 0;
  if (analysis::ScoreOlc(track, r, samples) != 0) {
    return ReportError(options, out, err, "Initialize OLC statistics dialog box",
                       "Could not allocate memory for distance table", kExitFailed);
  }
  const double sampledSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double seconds = sampledSeconds;
  // The exact search starts from the sampled results, so it is never below them.
  analysis::OlcExactRun exactRun;
  if (exact) {
    const analysis::OlcResults sampled = r;
    ProgressLines progress(err);
    int code = 0;
    {
      InterruptScope interrupt;
      code = analysis::ScoreOlcExact(track, sampled, r, exactRun, &InterruptFlag(),
                                     [&progress](const analysis::ExactProgress& p) { progress(p); });
    }
    if (code != 0) return ReportError(options, out, err, kCaption, "Memory allocation error", kExitFailed);
    seconds += exactRun.seconds;
  }

  const analysis::FreeDistance& two = r.maxDistance;
  const analysis::FreeDistance& five = r.freeDistance;
  const Result maxDistance{{two.indexes[0], two.indexes[1]}, {two.legs[0]}, two.sum * 0.001, nullptr};
  const Result freeDistance{{five.indexes.begin(), five.indexes.end()},
                            {five.legs.begin(), five.legs.end()},
                            five.sum * 0.001,
                            &r.freeDistancePoints};
  const analysis::OlcOutAndReturn& o = r.outAndReturn;
  const Result outAndReturn{{o.indexes.begin(), o.indexes.end()}, {o.ab, o.bc, o.ac}, o.sum() * 0.001, nullptr};
  const Result freeTriangle = TriangleResult(r.freeTriangle, r.freeTrianglePoints);
  const Result faiTriangle = TriangleResult(r.faiTriangle, r.faiTrianglePoints);
  const double claimPoints = r.claim == analysis::OlcClaimKind::FreeDistance   ? r.freeDistancePoints
                             : r.claim == analysis::OlcClaimKind::FreeTriangle ? r.freeTrianglePoints
                                                                               : r.faiTrianglePoints;

  if (options.json) {
    JsonObject claim;
    claim.add("kind", ClaimName(r.claim));
    claim.add("points", claimPoints);
    std::vector<std::string> claimIndexes;
    for (const std::int32_t i : r.claimIndexes) claimIndexes.push_back(JsonNumber(i));
    claim.addRaw("indexes", Array(claimIndexes));
    JsonObject json;
    json.add("file", file);
    json.add("positions", static_cast<double>(track.size()));
    json.add("samples", static_cast<double>(samples));
    json.addRaw("maxDistance", ResultJson(track, maxDistance));
    json.addRaw("freeDistance", ResultJson(track, freeDistance));
    if (r.hasOutAndReturn) {
      json.addRaw("outAndReturn", ResultJson(track, outAndReturn));
    } else {
      json.addNull("outAndReturn");
    }
    json.addRaw("freeTriangle", ResultJson(track, freeTriangle));
    json.addRaw("faiTriangle", ResultJson(track, faiTriangle));
    json.addRaw("claim", claim.text());
    json.addRaw("exact", exact ? "true" : "false");
    if (exact) {
      json.addRaw("proven", exactRun.proven ? "true" : "false");
      json.add("sampled_seconds", sampledSeconds);
      json.add("exact_seconds", exactRun.seconds);
    }
    json.add("seconds", seconds);
    out << json.text() << '\n';
    return exactRun.halted ? kExitFailed : kExitOk;
  }
  char text[160];
  std::snprintf(text, sizeof text, "OLC scoring of %s: %zu positions, %d samples\n", file.c_str(), track.size(),
                samples);
  out << text << ResultLine("Max. distance (not an OLC parameter)", maxDistance)
      << ResultLine("Free distance", freeDistance);
  out << (r.hasOutAndReturn ? ResultLine("Out-and-return (not an OLC parameter)", outAndReturn)
                            : std::string("Out-and-return (not an OLC parameter): none\n"));
  out << ResultLine("Free triangle", freeTriangle) << ResultLine("FAI triangle", faiTriangle);
  out << analysis::OlcFinalResultText(r) << '\n';
  if (exact) {
    std::snprintf(text, sizeof text, "exact over %zu fixes, proven: %s, %.3f s (sampled %.3f s, exact %.3f s)\n",
                  track.size(), exactRun.proven ? "true" : "false", seconds, sampledSeconds, exactRun.seconds);
  } else {
    std::snprintf(text, sizeof text, "%.3f s\n", seconds);
  }
  out << text;
  if (exactRun.halted) err << kCaption << ": Halted, the results are the best found so far\n";
  return exactRun.halted ? kExitFailed : kExitOk;
}

}  // namespace logvane::cli
