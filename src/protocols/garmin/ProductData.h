#pragma once
// The product data exchange every Garmin serial access starts with: the
// product request, the product data (product id, software version,
// description) and the protocol array or, without one, the built-in
// capability table; then the capability check.

#include <string>

#include "access/AccessBlock.h"

namespace logvane::protocols::garmin {

inline constexpr char kProductCaption[] = "Read GPS product data";

// What the exchange tells the track log source.
struct GarminProduct {
  std::string productText;     // the description, at most 80 characters
  std::string instrumentName;  // "Garmin"
  std::string nameAndSerial;   // "Garmin: " and the description, at most 50 characters
};

// Resets the link and runs the exchange. 0 with the capability record of
// the work area filled and checked, else -1 after a message (no abort
// command is sent).
int ExchangeProductData(access::AccessBlock& block, GarminProduct& product);

}  // namespace logvane::protocols::garmin
