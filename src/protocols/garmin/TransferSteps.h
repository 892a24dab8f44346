#pragma once
// Steps every Garmin transfer is made of: a failure report that also
// sends the abort-transfer command, and the reception of one expected
// packet with its two failure texts.

#include "access/AccessBlock.h"
#include "protocols/garmin/Link.h"

namespace logvane::protocols::garmin {

// One transfer's caption and its failures.
class TransferSteps {
 public:
  TransferSteps(access::AccessBlock& block, const char* caption) : block_(block), caption_(caption) {}

  // Shows the text, sends the abort-transfer command; -1.
  int fail(const char* text);
  // The user's abort: the abort-transfer command without a message; -1.
  int aborted();
  // Receives the next packet; -1 after fail() with the time-out or the
  // port error text.
  int receive(const char* timeoutText, const char* portErrorText);
  // Receives and checks an acknowledge of id; -1 after fail().
  int expectAcknowledge(std::uint8_t id, const char* timeoutText, const char* portErrorText,
                        const char* badText);
  // Sends the outgoing packet; -1 after fail() with the port error text.
  int send(const char* portErrorText);

  Packet& incoming() { return Work(block_).incoming; }
  Packet& outgoing() { return Work(block_).outgoing; }

 private:
  access::AccessBlock& block_;
  const char* caption_;
};

}  // namespace logvane::protocols::garmin
