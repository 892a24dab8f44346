#include "protocols/garmin/TransferSteps.h"

namespace logvane::protocols::garmin {

int TransferSteps::fail(const char* text) {
  ui::ShowError(block_.messages(), text, caption_);
  AbortTransfer(block_);
  return -1;
}

int TransferSteps::aborted() {
  AbortTransfer(block_);
  return -1;
}

int TransferSteps::receive(const char* timeoutText, const char* portErrorText) {
  const int r = ReceivePacket(block_);
  if (r == kReceiveTimeout) return fail(timeoutText);
  if (r != 0) return fail(portErrorText);
  return 0;
}

int TransferSteps::expectAcknowledge(std::uint8_t id, const char* timeoutText,
                                     const char* portErrorText, const char* badText) {
  if (receive(timeoutText, portErrorText) != 0) return -1;
  if (!IsAcknowledgeOf(incoming(), id)) return fail(badText);
  return 0;
}

int TransferSteps::send(const char* portErrorText) {
  if (SendPacket(block_) != 0) return fail(portErrorText);
  return 0;
}

}  // namespace logvane::protocols::garmin
