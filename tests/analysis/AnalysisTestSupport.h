#pragma once
// Tracks for the analysis tests: synthetic ones from the test-track
// decoder, random walks, and real flights of other programs.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/SyntheticTrack.h"
#include "core/TrackLog.h"
#include "formats/igc/IgcReader.h"
#include "../support/Sanitizers.h"

namespace logvane::analysis::test {

// The sanitizer build runs the cubic references on smaller tracks.
using logvane::testing::kSanitized;


inline std::vector<core::TrackPoint> Synthetic(const std::string& text) {
  return DecodeSyntheticTrack(text).points;
}

// A random walk of n points around 46 N, 8 E: legs of random direction and
// length, so that the searches meet many near-equal candidates.
inline std::vector<core::TrackPoint> RandomWalk(int n, unsigned seed, int stepMetres) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> step(-stepMetres, stepMetres);
  std::string text;
  int east = 0, north = 0;
  while (n > 1) {
    const int steps = std::min(n - 1, 1 + static_cast<int>(random() % 5));
    east += step(random);
    north += step(random);
    text += std::to_string(east) + "," + std::to_string(north) + "," + std::to_string(steps) + "\n";
    n -= steps;
  }
  return Synthetic(text);
}

inline std::string SharedIgc(const std::string& name) { return std::string(LOGVANE_SHARED_DATA) + "/igc/" + name; }

// The IGC files of the shared data, sorted by name.
inline std::vector<std::string> SharedIgcFlights() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(LOGVANE_SHARED_DATA) + "/igc")) {
    std::string extension = entry.path().extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".igc") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::vector<core::TrackPoint> ReadIgc(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  formats::igc::IgcParseResult parsed;
  formats::igc::ParseIgcText(buffer.str(), parsed);
  return parsed.points;
}

// Every stride-th fix, at most limit of them: the whole flight's shape in
// fewer positions.
inline std::vector<core::TrackPoint> Thinned(const std::vector<core::TrackPoint>& points, std::size_t limit) {
  const std::size_t stride = points.size() / limit + 1;
  std::vector<core::TrackPoint> out;
  for (std::size_t i = 0; i < points.size() && out.size() < limit; i += stride) out.push_back(points[i]);
  return out;
}

}  // namespace logvane::analysis::test
