#include "shell/DebugCommands.h"

#include <string_view>
#include <vector>

#include "shell/Files.h"

namespace logvane::shell {

int DumpTrace(ui::Ui& ui, const access::DebugTrace& trace, std::string& traceDir) {
  constexpr const char* kCaption = "Save debug buffer";
  if (trace.length() == 0) {
    ui::ShowInformation(ui, "Buffer is empty", kCaption);
    return -1;
  }
  std::string fileName;
  OutputFile file;
  if (SaveFileWithDialog(ui, {kCaption, "Log files", ".log"}, fileName, &traceDir, file) != 0) {
    return -1;
  }
  // The bytes present now (an access may still be appending).
  const std::vector<std::uint8_t> bytes = trace.snapshot();
  int error = file.write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (error == 0) error = file.commit();
  if (error != 0) {
    ui::ShowSystemError(ui, "File write error", error);
    return -1;
  }
  ui::ShowInformation(ui, "File written", kCaption);
  return 0;
}

}  // namespace logvane::shell
