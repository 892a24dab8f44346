#include "platform/PortEnumeration.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

namespace logvane::platform {
namespace {

namespace fs = std::filesystem;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A UART port whose type the kernel could not determine is no port at all.
bool UnknownUartType(const fs::path& ttyDir) {
  std::ifstream in(ttyDir / "type");
  if (!in) return false;  // not a UART port: nothing to check
  int type = 0;
  in >> type;
  return !in || type == 0;
}

}  // namespace

bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t ie = i;
      std::size_t je = j;
      while (ie < a.size() && IsDigit(a[ie])) ++ie;
      while (je < b.size() && IsDigit(b[je])) ++je;
      // Compare the runs by value: skip leading zeros, then length, then digits.
      std::size_t is = i;
      std::size_t js = j;
      while (is + 1 < ie && a[is] == '0') ++is;
      while (js + 1 < je && b[js] == '0') ++js;
      if (ie - is != je - js) return ie - is < je - js;
      const int c = a.compare(is, ie - is, b, js, je - js);
      if (c != 0) return c < 0;
      i = ie;
      j = je;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j;
}

std::vector<PortEntry> EnumeratePorts(const PortRoots& roots) {
  std::map<std::string, std::string> labels;  // device name -> label
  std::error_code ec;

  const fs::path ttyClass = fs::path(roots.sys) / "class" / "tty";
  for (fs::directory_iterator it(ttyClass, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path dir = it->path();
    std::error_code e;
    if (!fs::exists(dir / "device", e)) continue;  // virtual terminals, consoles
    if (UnknownUartType(dir)) continue;
    labels.emplace(dir.filename().string(), std::string());
  }

  ec.clear();
  const fs::path byId = fs::path(roots.dev) / "serial" / "by-id";
  for (fs::directory_iterator it(byId, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e;
    const fs::path target = fs::read_symlink(it->path(), e);
    if (e || target.filename().empty()) continue;
    labels[target.filename().string()] = it->path().filename().string();
  }

  std::vector<PortEntry> ports;
  for (const auto& [name, label] : labels) {
    ports.push_back(PortEntry{(fs::path(roots.dev) / name).string(), label});
  }
  std::sort(ports.begin(), ports.end(),
            [](const PortEntry& a, const PortEntry& b) { return NaturalLess(a.path, b.path); });
  if (ports.size() > kMaxPorts) ports.resize(kMaxPorts);
  return ports;
}

std::string ByIdPath(const std::string& device, const PortRoots& roots) {
  const fs::path path(device);
  if (path.parent_path() != fs::path(roots.dev) || path.filename().empty()) return {};
  std::error_code ec;
  const fs::path byId = fs::path(roots.dev) / "serial" / "by-id";
  for (fs::directory_iterator it(byId, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e;
    const fs::path target = fs::read_symlink(it->path(), e);
    if (!e && target.filename() == path.filename()) return it->path().string();
  }
  return {};
}

}  // namespace logvane::platform
