#pragma once
// The notification target of a batch run: a Unix domain stream socket on
// which another program listens for the run's progress records.

#include <string>

namespace logvane::platform {

// The socket path a /NOTIFY name stands for: the name itself when it holds
// a "/", else $XDG_RUNTIME_DIR/name. Empty when the name is empty or
// XDG_RUNTIME_DIR is unset or not an absolute path (no shared fallback
// folder: another user could listen there).
std::string ResolveNotifyPath(const std::string& name);

// Whether a listener accepts a stream connection at the path. The probe
// connects without blocking and closes at once, so a listener sees one
// connection that ends without a record. A listener whose queue is full
// counts as present.
bool NotifyListenerExists(const std::string& path);

}  // namespace logvane::platform
