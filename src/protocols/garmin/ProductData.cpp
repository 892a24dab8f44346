#include "protocols/garmin/ProductData.h"

#include <optional>

#include "core/TrackLog.h"
#include "protocols/garmin/Capabilities.h"
#include "protocols/garmin/Link.h"

namespace logvane::protocols::garmin {
namespace {

// Packets other than the protocol array the receiver may send after its
// product data before giving up on it.
constexpr int kMaxPacketsBeforeArray = 64;

int Fail(access::AccessBlock& block, const char* text) {
  ui::ShowError(block.messages(), text, kProductCaption);
  return -1;
}

int Receive(access::AccessBlock& block, const char* timeoutText, const char* portErrorText) {
  const int r = ReceivePacket(block);
  if (r == kReceiveTimeout) return Fail(block, timeoutText);
  if (r != 0) return Fail(block, portErrorText);
  return 0;
}

bool IsProductData(const Packet& p) { return p.id == kPidProductData && p.size >= 5; }

int Checked(access::AccessBlock& block) {
  const std::string problem = CheckCapabilities(Work(block).capabilities);
  if (!problem.empty()) return Fail(block, problem.c_str());
  return 0;
}

}  // namespace

int ExchangeProductData(access::AccessBlock& block, GarminProduct& product) {
  GarminWorkArea& w = Work(block);
  block.reportStatus("Requesting product information");
  ResetLink(block);
  if (SendPacket(block, kPidProductRequest, {}) != 0)
    return Fail(block, "E100 COM port error while waiting for ack. packet");
  if (Receive(block, "E100 Timeout while waiting for ack. packet",
              "E100 COM port error while waiting for ack. packet") != 0)
    return -1;
  if (!IsProductData(w.incoming)) {
    if (!IsAcknowledgeOf(w.incoming, kPidProductRequest))
      return Fail(block, "E101 Bad ack. packet type or format");
    if (Receive(block, "E102 Timeout while waiting for data packet",
                "E102 COM port error while waiting for data packet") != 0)
      return -1;
    if (!IsProductData(w.incoming)) return Fail(block, "E103 Bad data packet type or format");
  }

  const auto d = w.incoming.bytes();
  w.productId = GetU16(d, 0);
  w.softwareVersion = GetU16(d, 2);
  w.productText.clear();
  for (std::size_t i = 4; i < d.size() && d[i] != 0 && w.productText.size() < core::kProductTextMax; ++i)
    w.productText.push_back(static_cast<char>(d[i]));
  block.reportStatus("Product data read");
  block.reportInstrument(w.productText);
  product.productText = w.productText;
  product.instrumentName = "Garmin";
  core::AssignCut(product.nameAndSerial, "Garmin: " + w.productText, core::kNameAndSerialMax);

  w.capabilities = CapabilityRecord{};
  if (Acknowledge(block, kPidProductData) != 0)
    return Fail(block, "E104 COM port error while waiting for protocol capability packet");
  for (int packets = 0;; ++packets) {
    const int r = ReceivePacket(block);
    if (r == kReceivePortError)
      return Fail(block, "E104 COM port error while waiting for protocol capability packet");
    if (r == kReceiveTimeout || packets == kMaxPacketsBeforeArray) {
      // No protocol array: an older receiver, known by the built-in table.
      const std::optional<CapabilityRecord> row = BuiltInCapabilities(w.productId, w.softwareVersion);
      if (!row) return Fail(block, "E105 GPS product ID not supported");
      w.capabilities = *row;
      return Checked(block);
    }
    if (w.incoming.id == kPidProtocolArray) break;
    if (Acknowledge(block, static_cast<std::uint8_t>(w.incoming.id)) != 0)
      return Fail(block, "E104 COM port error while waiting for protocol capability packet");
  }
  w.capabilities[kProductId] = w.productId;
  w.capabilities[kLowestVersion] = w.softwareVersion;
  w.capabilities[kHighestVersion] = w.softwareVersion;
  if (w.incoming.size % 3 != 0) return Fail(block, "E106 Bad protocol data packet");
  if (ParseProtocolArray(w.incoming.bytes(), w.capabilities) != 0)
    return Fail(block, "E107 Bad protocol tag character");
  if (Acknowledge(block, kPidProtocolArray) != 0)
    return Fail(block, "E104 COM port error while waiting for protocol capability packet");
  return Checked(block);
}

}  // namespace logvane::protocols::garmin
