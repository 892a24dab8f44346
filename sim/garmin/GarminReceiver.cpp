#include "sim/garmin/GarminReceiver.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

namespace logvane::sim::garmin {
namespace {

constexpr std::uint8_t kDle = 0x10;
constexpr std::uint8_t kEtx = 0x03;

// Packet ids of the link protocol L001.
enum : std::uint8_t {
  kAck = 6,
  kCommand = 10,
  kXferCmplt = 12,
  kDateTime = 14,
  kPosition = 17,
  kNak = 21,
  kRecords = 27,
  kTrkData = 34,
  kWptData = 35,
  kTrkHdr = 99,
  kProtocolArray = 253,
  kProductRqst = 254,
  kProductData = 255,
};

// Device commands of A010.
enum : std::uint16_t {
  kAbort = 0,
  kXferAlm = 1,
  kXferPosn = 2,
  kXferPrx = 3,
  kXferRte = 4,
  kXferTime = 5,
  kXferTrk = 6,
  kXferWpt = 7,
  kTurnOff = 8,
};

std::uint16_t Word(const std::vector<std::uint8_t>& d) {
  return d.size() >= 2 ? static_cast<std::uint16_t>(d[0] | d[1] << 8) : (d.empty() ? 0 : d[0]);
}

void PutEntry(std::vector<std::uint8_t>& out, char tag, int number) {
  out.push_back(static_cast<std::uint8_t>(tag));
  out.push_back(static_cast<std::uint8_t>(number));
  out.push_back(static_cast<std::uint8_t>(number >> 8));
}

}  // namespace

int TrackProtocolFor(int trackType) {
  if (trackType == 300) return 300;
  if (trackType == 304) return 302;
  return 301;
}

int TrackHeaderFor(int trackType) {
  switch (trackType) {
    case 300: return 0;
    case 303: return 312;
    case 304: return 311;
    default: return 310;
  }
}

GarminReceiver::GarminReceiver(ReceiverConfig config) : config_(std::move(config)) {
  description_ = config_.description;
  if (description_.empty()) {
    char text[80];
    std::snprintf(text, sizeof text, "Virtual Garmin %u Software Version %u.%02u", config_.productId,
                  config_.softwareVersion / 100u, config_.softwareVersion % 100u);
    description_ = text;
  }
}

std::vector<StoredWaypoint> GarminReceiver::waypoints() const {
  std::lock_guard lock(mutex_);
  return config_.waypoints;
}

std::vector<StoredTrack> GarminReceiver::tracks() const {
  std::lock_guard lock(mutex_);
  return config_.tracks;
}

std::vector<ReceivedPacket> GarminReceiver::packets() const {
  std::lock_guard lock(mutex_);
  return packets_;
}

int GarminReceiver::powerOffs() const {
  std::lock_guard lock(mutex_);
  return powerOffs_;
}

std::vector<std::uint8_t> GarminReceiver::receive(std::span<const std::uint8_t> fromHost) {
  std::vector<std::uint8_t> out;
  for (std::uint8_t b : fromHost) {
    if (!inFrame_) {
      // Between packets: a DLE followed by an id (not ETX, not DLE) starts one.
      if (dle_ && b != kDle && b != kEtx) {
        inFrame_ = true;
        frame_.assign(1, b);
        dle_ = false;
        continue;
      }
      dle_ = b == kDle;
      continue;
    }
    if (dle_) {
      dle_ = false;
      if (b == kDle) {
        frame_.push_back(kDle);
        continue;
      }
      inFrame_ = false;
      if (b != kEtx) {
        dle_ = false;  // broken framing: wait for the next packet
        continue;
      }
      // frame_: id, size, data, checksum.
      const bool sizeOk = frame_.size() >= 3 && frame_[1] == frame_.size() - 3;
      std::uint8_t sum = 0;
      for (std::uint8_t x : frame_) sum = static_cast<std::uint8_t>(sum + x);
      if (!sizeOk || sum != 0) {
        const std::uint8_t nak[2] = {frame_[0], 0};
        frame(kNak, nak, out);
        continue;
      }
      std::vector<std::uint8_t> data(frame_.begin() + 2, frame_.end() - 1);
      onPacket(frame_[0], std::move(data), out);
      continue;
    }
    if (b == kDle) {
      dle_ = true;
      continue;
    }
    frame_.push_back(b);
    if (frame_.size() > 600) inFrame_ = false;  // no packet is that long
  }
  return out;
}

void GarminReceiver::frame(std::uint8_t id, std::span<const std::uint8_t> data,
                           std::vector<std::uint8_t>& out) const {
  auto put = [&out](std::uint8_t b) {
    out.push_back(b);
    if (b == kDle) out.push_back(b);
  };
  std::uint8_t sum = static_cast<std::uint8_t>(id + data.size());
  out.push_back(kDle);
  out.push_back(id);
  put(static_cast<std::uint8_t>(data.size()));
  for (std::uint8_t b : data) {
    put(b);
    sum = static_cast<std::uint8_t>(sum + b);
  }
  put(static_cast<std::uint8_t>(-sum));
  out.push_back(kDle);
  out.push_back(kEtx);
}

void GarminReceiver::queue(std::uint8_t id, std::vector<std::uint8_t> data) {
  queue_.push_back(Outgoing{id, std::move(data)});
}

void GarminReceiver::queueWord(std::uint8_t id, std::uint16_t value) {
  queue(id, {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)});
}

void GarminReceiver::sendNext(std::vector<std::uint8_t>& out) {
  awaiting_.reset();
  if (queue_.empty()) return;
  awaiting_ = std::move(queue_.front());
  queue_.pop_front();
  frame(awaiting_->id, awaiting_->data, out);
}

std::vector<std::uint8_t> GarminReceiver::protocolArray() const {
  std::vector<std::uint8_t> a;
  const bool modern = config_.waypointType >= 108 && config_.waypointType <= 110;
  PutEntry(a, 'P', 0);
  PutEntry(a, 'L', 1);
  PutEntry(a, 'A', 10);
  PutEntry(a, 'A', 100);
  PutEntry(a, 'D', config_.waypointType);
  PutEntry(a, 'A', modern ? 201 : 200);
  PutEntry(a, 'D', modern ? 202 : 201);
  PutEntry(a, 'D', config_.waypointType);
  if (modern) PutEntry(a, 'D', 210);
  PutEntry(a, 'A', TrackProtocolFor(config_.trackType));
  if (TrackHeaderFor(config_.trackType) != 0) {
    // A301 and A302 name the header type first, then the point type.
    PutEntry(a, 'D', TrackHeaderFor(config_.trackType));
  }
  PutEntry(a, 'D', config_.trackType);
  PutEntry(a, 'A', 500);
  PutEntry(a, 'D', 501);
  PutEntry(a, 'A', 600);
  PutEntry(a, 'D', 600);
  PutEntry(a, 'A', 700);
  PutEntry(a, 'D', 700);
  return a;
}

void GarminReceiver::onPacket(std::uint8_t id, std::vector<std::uint8_t> data,
                              std::vector<std::uint8_t>& out) {
  {
    std::lock_guard lock(mutex_);
    packets_.push_back(ReceivedPacket{id, data});
  }
  const std::uint8_t ack[2] = {id, 0};
  switch (id) {
    case kAck:
      if (awaiting_ && !data.empty() && data[0] == awaiting_->id) sendNext(out);
      return;
    case kNak:
      if (awaiting_) frame(awaiting_->id, awaiting_->data, out);
      return;
    case kProductRqst: {
      if (config_.acknowledgesProductRequest) frame(kAck, ack, out);
      queue_.clear();
      std::vector<std::uint8_t> product = {
          static_cast<std::uint8_t>(config_.productId), static_cast<std::uint8_t>(config_.productId >> 8),
          static_cast<std::uint8_t>(config_.softwareVersion),
          static_cast<std::uint8_t>(config_.softwareVersion >> 8)};
      product.insert(product.end(), description_.begin(), description_.end());
      product.push_back(0);
      queue(kProductData, std::move(product));
      if (config_.sendsProtocolArray) queue(kProtocolArray, protocolArray());
      sendNext(out);
      return;
    }
    case kCommand:
      frame(kAck, ack, out);
      onCommand(Word(data), out);
      return;
    case kRecords:
      frame(kAck, ack, out);
      uploading_ = true;
      uploadWaypoints_.clear();
      uploadTracks_.clear();
      return;
    case kWptData:
      frame(kAck, ack, out);
      if (auto w = ReadWaypointRecord(data, config_.waypointType); w && uploading_)
        uploadWaypoints_.push_back(std::move(*w));
      return;
    case kTrkHdr:
      frame(kAck, ack, out);
      if (uploading_)
        uploadTracks_.push_back(StoredTrack{ReadTrackHeaderName(data, TrackHeaderFor(config_.trackType)), {}});
      return;
    case kTrkData:
      frame(kAck, ack, out);
      if (auto p = ReadTrackPointRecord(data, config_.trackType); p && uploading_) {
        if (uploadTracks_.empty()) uploadTracks_.push_back(StoredTrack{"UPLOADED", {}});
        if (uploadTracks_.back().points.empty()) p->newSegment = true;
        uploadTracks_.back().points.push_back(*p);
      }
      return;
    case kXferCmplt:
      frame(kAck, ack, out);
      if (uploading_) onTransferComplete(Word(data));
      return;
    default:
      frame(kAck, ack, out);  // received well; nothing this receiver does with it
      return;
  }
}

void GarminReceiver::onCommand(std::uint16_t command, std::vector<std::uint8_t>& out) {
  switch (command) {
    case kAbort:
      queue_.clear();
      awaiting_.reset();
      uploading_ = false;
      return;
    case kXferWpt: {
      std::lock_guard lock(mutex_);
      queue_.clear();
      queueWord(kRecords, static_cast<std::uint16_t>(config_.waypoints.size()));
      for (const StoredWaypoint& w : config_.waypoints) queue(kWptData, WaypointRecord(w, config_.waypointType));
      queueWord(kXferCmplt, kXferWpt);
      break;
    }
    case kXferTrk: {
      std::lock_guard lock(mutex_);
      queue_.clear();
      const int header = TrackHeaderFor(config_.trackType);
      std::size_t records = 0;
      for (const StoredTrack& t : config_.tracks) records += t.points.size() + (header != 0 ? 1 : 0);
      queueWord(kRecords, static_cast<std::uint16_t>(std::min<std::size_t>(records, 65535)));
      std::uint16_t index = 0;
      for (const StoredTrack& t : config_.tracks) {
        if (header != 0) queue(kTrkHdr, TrackHeaderRecord(t.name, index, header));
        ++index;
        bool first = true;
        for (StoredTrackPoint p : t.points) {
          if (first) p.newSegment = true;
          first = false;
          queue(kTrkData, TrackPointRecord(p, config_.trackType));
        }
      }
      queueWord(kXferCmplt, kXferTrk);
      break;
    }
    case kXferRte:
    case kXferPrx:
    case kXferAlm:
      // Nothing stored of these: an empty transfer.
      queue_.clear();
      queueWord(kRecords, 0);
      queueWord(kXferCmplt, command);
      break;
    case kXferTime: {
      const std::time_t now = std::time(nullptr);
      std::tm utc{};
      gmtime_r(&now, &utc);
      const auto year = static_cast<std::uint16_t>(utc.tm_year + 1900);
      const auto hour = static_cast<std::uint16_t>(utc.tm_hour);
      queue_.clear();
      queue(kDateTime, {static_cast<std::uint8_t>(utc.tm_mon + 1), static_cast<std::uint8_t>(utc.tm_mday),
                        static_cast<std::uint8_t>(year), static_cast<std::uint8_t>(year >> 8),
                        static_cast<std::uint8_t>(hour), static_cast<std::uint8_t>(hour >> 8),
                        static_cast<std::uint8_t>(utc.tm_min), static_cast<std::uint8_t>(utc.tm_sec)});
      break;
    }
    case kXferPosn: {
      std::lock_guard lock(mutex_);
      double lat = 0, lon = 0;
      if (!config_.waypoints.empty()) {
        lat = config_.waypoints.front().latitude * (M_PI / 2147483648.0);
        lon = config_.waypoints.front().longitude * (M_PI / 2147483648.0);
      }
      std::vector<std::uint8_t> d(16);
      std::memcpy(d.data(), &lat, 8);
      std::memcpy(d.data() + 8, &lon, 8);
      queue_.clear();
      queue(kPosition, std::move(d));
      break;
    }
    case kTurnOff: {
      std::lock_guard lock(mutex_);
      ++powerOffs_;
      return;
    }
    default:
      return;  // a command this receiver does not have
  }
  sendNext(out);
}

void GarminReceiver::onTransferComplete(std::uint16_t command) {
  std::lock_guard lock(mutex_);
  uploading_ = false;
  if (command == kXferWpt) {
    for (StoredWaypoint& w : uploadWaypoints_) {
      bool replaced = false;
      for (StoredWaypoint& old : config_.waypoints) {
        if (old.ident == w.ident) {
          old = w;
          replaced = true;
          break;
        }
      }
      if (!replaced) config_.waypoints.push_back(std::move(w));
    }
  } else if (command == kXferTrk) {
    for (StoredTrack& t : uploadTracks_) config_.tracks.push_back(std::move(t));
  }
  uploadWaypoints_.clear();
  uploadTracks_.clear();
}

}  // namespace logvane::sim::garmin
