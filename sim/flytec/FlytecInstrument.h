#pragma once
// The device side of a Flytec/Brauniger IQ instrument: answers the product,
// track list, latest track and listed track requests from a set of stored
// IGC tracks. A pure request -> reply machine over bytes; the transport
// (pseudo-terminal, pacing, faults) is the harness's.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace logvane::sim::flytec {

struct StoredTrack {
  std::string igc;  // the bytes sent for the track, exactly
  std::string date;  // "DD.MM.YY" from the HFDTE line
  std::string start;  // "HH:MM:SS" of the first B record
  std::string duration;  // "HH:MM:SS" from the first to the last B record
};

// The list fields of an IGC text; nothing when it has no date or no B record.
std::optional<StoredTrack> StoredTrackFromIgc(std::string igc);

// Reads an IGC file; on failure error says why.
std::optional<StoredTrack> LoadIgcTrack(const std::string& path, std::string& error);

struct InstrumentConfig {
  std::string model = "COMPEO+";
  std::string version = "1.20";
  std::string pilot = "VIRTUAL PILOT";
  std::string serial = "12345";
  std::vector<StoredTrack> tracks;  // track 0 is the latest flight
  // Insert an XOFF XON pair after every this many bytes of a reply (0 = never),
  // as an instrument with a busy receive buffer does.
  std::size_t flowControlEvery = 0;
};

class FlytecInstrument {
 public:
  explicit FlytecInstrument(InstrumentConfig config);

  // Takes bytes from the host; returns the reply bytes to send (often none).
  // The end of a track is marked by silence: nothing follows its last line.
  std::string receive(std::string_view fromHost);

  // The bodies of the well-formed requests received so far, for tests.
  const std::vector<std::string>& requests() const { return requests_; }
  const InstrumentConfig& config() const { return config_; }

 private:
  std::string answer(std::string_view body) const;
  std::string withFlowControl(std::string bytes) const;

  InstrumentConfig config_;
  std::string pending_;  // request sentence being assembled
  bool inSentence_ = false;
  std::vector<std::string> requests_;
};

}  // namespace logvane::sim::flytec
