#pragma once
// Protocol types: which instrument protocol an access speaks. Shared
// vocabulary of the access layer, the command line and the track log source.

#include <cstdint>

namespace logvane::core {

enum class ProtocolType : std::int32_t {
  GarminSerial = 0,  // the column numbers of the access dispatch table
  Mlr = 1,
  TopNavigator = 2,
  LogIt = 3,
  FlytecIq = 4,
  Graviter = 5,
  Magellan = 6,
  XcTrainer = 7,
  GarminUsb = 8,
  TopNavPwc2002 = 9,
  XcTrainerMxp = 10,
  FlytecIqSeveralTracks = 11,
  Flymaster = 12,
  Dsx = 13,
  MlrFastWaypoints = 14,
  Mtk = 15,
  IqBasic = 16,
};

inline constexpr int kProtocolTypeCount = 17;

}  // namespace logvane::core
