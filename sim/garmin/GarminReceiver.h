#pragma once
// The device side of a Garmin receiver on its serial link (L001, A010):
// product data and the protocol array, waypoint, track log, route,
// proximity and almanac transfers to the host, date and time, position,
// uploads of waypoints and track logs into its store, acknowledges and
// retransmission on a negative acknowledge. A pure request -> reply
// machine over bytes; the transport is the harness's.

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/garmin/ReceiverRecords.h"

namespace logvane::sim::garmin {

struct ReceiverConfig {
  std::uint16_t productId = 439;
  std::uint16_t softwareVersion = 370;  // 3.70
  std::string description;              // empty: made from the product and version
  bool sendsProtocolArray = true;
  // Some older receivers answer the product request with their product
  // data at once, without acknowledging the request first.
  bool acknowledgesProductRequest = true;
  int waypointType = 108;  // D108
  int trackType = 301;     // D301 (A301 with D310 headers)
  std::vector<StoredWaypoint> waypoints;
  std::vector<StoredTrack> tracks;
};

// The track log protocol (300..302) and header type (0, 310..312) that go
// with a track point type.
int TrackProtocolFor(int trackType);
int TrackHeaderFor(int trackType);

struct ReceivedPacket {
  std::uint8_t id = 0;
  std::vector<std::uint8_t> data;
};

class GarminReceiver {
 public:
  explicit GarminReceiver(ReceiverConfig config);

  // Takes bytes from the host; returns the bytes to send (often none).
  std::vector<std::uint8_t> receive(std::span<const std::uint8_t> fromHost);

  // For tests and logvane-sim; safe from any thread.
  std::vector<StoredWaypoint> waypoints() const;
  std::vector<StoredTrack> tracks() const;
  std::vector<ReceivedPacket> packets() const;  // every good packet from the host
  int powerOffs() const;
  std::string description() const { return description_; }

 private:
  void onPacket(std::uint8_t id, std::vector<std::uint8_t> data, std::vector<std::uint8_t>& out);
  void onCommand(std::uint16_t command, std::vector<std::uint8_t>& out);
  void onTransferComplete(std::uint16_t command);
  void queue(std::uint8_t id, std::vector<std::uint8_t> data);
  void queueWord(std::uint8_t id, std::uint16_t value);
  void sendNext(std::vector<std::uint8_t>& out);
  void frame(std::uint8_t id, std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out) const;
  std::vector<std::uint8_t> protocolArray() const;

  ReceiverConfig config_;
  std::string description_;
  // Reception: the frame being assembled, unstuffed.
  std::vector<std::uint8_t> frame_;
  bool inFrame_ = false;
  bool dle_ = false;
  // Transmission: packets waiting for their turn and the one waiting for its acknowledge.
  struct Outgoing {
    std::uint8_t id;
    std::vector<std::uint8_t> data;
  };
  std::deque<Outgoing> queue_;
  std::optional<Outgoing> awaiting_;
  // An upload in progress.
  std::vector<StoredWaypoint> uploadWaypoints_;
  std::vector<StoredTrack> uploadTracks_;
  bool uploading_ = false;

  mutable std::mutex mutex_;  // the store and the records below
  std::vector<ReceivedPacket> packets_;
  int powerOffs_ = 0;
};

}  // namespace logvane::sim::garmin
