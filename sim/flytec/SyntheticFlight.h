#pragma once
// A made-up flight as a Flytec instrument stores it: A record, headers,
// one B record per fix along a slow spiral, a G record.

#include <cstdint>
#include <string>

namespace logvane::sim::flytec {

struct SyntheticFlightPlan {
  int day = 14;
  int month = 6;
  int year = 2024;  // 2000..2099
  std::uint32_t startSecondOfDay = 10 * 3600;
  std::uint32_t fixes = 600;
  std::uint32_t intervalSeconds = 1;
  double startLatitude = 46.5;  // degrees
  double startLongitude = 8.0;
  std::string loggerId = "001";
  bool signedRecord = true;  // ends with a G record
};

std::string SyntheticIgcFlight(const SyntheticFlightPlan& plan);

}  // namespace logvane::sim::flytec
