#include "sim/flytec/FlytecInstrument.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace logvane::sim::flytec {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

unsigned char Checksum(std::string_view body) {
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  return sum;
}

std::string Sentence(std::string_view body) {
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", Checksum(body));
  std::string out = "$";
  out += body;
  out += tail;
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Clock(long seconds) {
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600 % 100, seconds / 60 % 60,
                seconds % 60);
  return text;
}

}  // namespace

std::optional<StoredTrack> StoredTrackFromIgc(std::string igc) {
  StoredTrack track;
  std::istringstream lines(igc);
  std::string line;
  long first = -1;
  long previous = 0;
  long covered = 0;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string_view view(line);
    std::string_view ddmmyy;
    if (view.starts_with("HFDTEDATE:")) {
      ddmmyy = view.substr(10, 6);
    } else if (view.starts_with("HFDTE")) {
      ddmmyy = view.substr(5, 6);
    }
    if (track.date.empty() && ddmmyy.size() == 6 && AllDigits(ddmmyy)) {
      track.date = std::string(ddmmyy.substr(0, 2)) + "." + std::string(ddmmyy.substr(2, 2)) +
                   "." + std::string(ddmmyy.substr(4, 2));
    }
    if (view.size() >= 7 && view[0] == 'B' && AllDigits(view.substr(1, 6))) {
      const long timeOfDay = std::stol(line.substr(1, 2)) * 3600 +
                             std::stol(line.substr(3, 2)) * 60 + std::stol(line.substr(5, 2));
      if (first < 0) {
        first = timeOfDay;
      } else {
        long step = timeOfDay - previous;
        if (step <= -3600) step += 86400;  // past midnight
        if (step > 0) covered += step;
      }
      previous = timeOfDay;
    }
  }
  if (track.date.empty() || first < 0) return std::nullopt;
  track.start = Clock(first);
  track.duration = Clock(covered);
  track.igc = std::move(igc);
  return track;
}

std::optional<StoredTrack> LoadIgcTrack(const std::string& path, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot open " + path;
    return std::nullopt;
  }
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::optional<StoredTrack> track = StoredTrackFromIgc(std::move(text));
  if (!track) error = path + ": no HFDTE date or no B record";
  return track;
}

FlytecInstrument::FlytecInstrument(InstrumentConfig config) : config_(std::move(config)) {}

std::string FlytecInstrument::receive(std::string_view fromHost) {
  std::string out;
  for (char c : fromHost) {
    if (c == 0x11 || c == 0x13) continue;  // flow control is the line's business
    if (c == '$') {
      pending_.clear();
      inSentence_ = true;
      continue;
    }
    if (!inSentence_) continue;
    if (c == '\n') {
      inSentence_ = false;
      // body "*" HH CR
      const std::size_t star = pending_.rfind('*');
      if (star == std::string::npos || pending_.size() != star + 4 || pending_[star + 3] != '\r')
        continue;
      const int high = HexValue(pending_[star + 1]);
      const int low = HexValue(pending_[star + 2]);
      const std::string body = pending_.substr(0, star);
      if (high < 0 || low < 0 || (high << 4 | low) != Checksum(body)) continue;
      requests_.push_back(body);
      out += answer(body);
      continue;
    }
    if (pending_.size() < 80) pending_.push_back(c);
  }
  return withFlowControl(std::move(out));
}

std::string FlytecInstrument::answer(std::string_view body) const {
  if (body == "PBRSNP,") {
    return Sentence("PBRSNP," + config_.model + "," + config_.pilot + "," + config_.serial + "," +
                    config_.version);
  }
  if (body == "PBRTL,") {
    std::string out;
    const std::size_t total = config_.tracks.size();
    for (std::size_t i = 0; i < total && i < 100; ++i) {
      const StoredTrack& t = config_.tracks[i];
      char numbers[24];
      std::snprintf(numbers, sizeof numbers, "%02zu,%02zu,", total, i);
      out += Sentence("PBRTL," + std::string(numbers) + t.date + "," + t.start + "," + t.duration);
    }
    return out;
  }
  if (body == "PBRIGC,") return config_.tracks.empty() ? std::string() : config_.tracks.front().igc;
  if (body.starts_with("PBRTR,") && body.size() == 8 && AllDigits(body.substr(6, 2))) {
    const std::size_t number = static_cast<std::size_t>(std::stoi(std::string(body.substr(6, 2))));
    return number < config_.tracks.size() ? config_.tracks[number].igc : std::string();
  }
  return {};
}

std::string FlytecInstrument::withFlowControl(std::string bytes) const {
  const std::size_t every = config_.flowControlEvery;
  if (every == 0 || bytes.size() <= every) return bytes;
  std::string out;
  out.reserve(bytes.size() + 2 * (bytes.size() / every));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out.push_back(bytes[i]);
    if ((i + 1) % every == 0 && i + 1 < bytes.size()) out += "\x13\x11";
  }
  return out;
}

}  // namespace logvane::sim::flytec
