#pragma once
// The table of protocol routines: one cell per (AccessType, ProtocolType),
// 9 rows by 17 columns. An empty cell is an access the program does not
// support. Each protocol family fills its own cells (a Register... function
// of its module); the application builds the whole table once.

#include <array>
#include <functional>

#include "access/AccessTypes.h"

namespace logvane::access {

class AccessBlock;

// A protocol routine: runs on the access's worker thread, reports through
// the block and completes through block.complete(); returns when done. The
// block is released after it returns.
using Routine = std::function<void(AccessBlock& block)>;

class DispatchTable {
 public:
  // Both types must be in range.
  void set(AccessType access, ProtocolType protocol, Routine routine);
  const Routine& routine(AccessType access, ProtocolType protocol) const;
  bool has(AccessType access, ProtocolType protocol) const;

  static bool InRange(AccessType access);
  static bool InRange(ProtocolType protocol);

 private:
  std::array<std::array<Routine, kProtocolTypeCount>, kAccessTypeCount> cells_;
};

}  // namespace logvane::access
