#include "access/DispatchTable.h"

#include <utility>

namespace logvane::access {
namespace {

std::size_t Row(AccessType access) { return static_cast<std::size_t>(access); }
std::size_t Column(ProtocolType protocol) { return static_cast<std::size_t>(protocol); }

}  // namespace

bool DispatchTable::InRange(AccessType access) {
  const auto v = static_cast<std::int32_t>(access);
  return v >= 0 && v < kAccessTypeCount;
}

bool DispatchTable::InRange(ProtocolType protocol) {
  const auto v = static_cast<std::int32_t>(protocol);
  return v >= 0 && v < kProtocolTypeCount;
}

void DispatchTable::set(AccessType access, ProtocolType protocol, Routine routine) {
  if (!InRange(access) || !InRange(protocol)) return;
  cells_[Row(access)][Column(protocol)] = std::move(routine);
}

const Routine& DispatchTable::routine(AccessType access, ProtocolType protocol) const {
  static const Routine kNone;
  if (!InRange(access) || !InRange(protocol)) return kNone;
  return cells_[Row(access)][Column(protocol)];
}

bool DispatchTable::has(AccessType access, ProtocolType protocol) const {
  return static_cast<bool>(routine(access, protocol));
}

}  // namespace logvane::access
