#pragma once
// Where the settings live on this system and how their file is read and
// replaced. The user's file is $XDG_CONFIG_HOME/logvane/settings.ini
// (~/.config when the variable is unset or not an absolute path); the
// machine-wide default copy is logvane/settings.ini under the first folder
// of $XDG_CONFIG_DIRS that holds one (/etc/xdg when unset).

#include <string>
#include <string_view>
#include <vector>

namespace logvane::platform {

// The user's home directory ($HOME, else the password database's entry,
// else "/").
std::string HomeDirectory();

std::string UserSettingsPath();

// Candidates for the machine-wide copy, most important first.
std::vector<std::string> MachineSettingsPaths();

enum class FileReadStatus { Ok, Missing, Failed };

struct FileReadResult {
  FileReadStatus status = FileReadStatus::Missing;
  std::string text;
  int error = 0;  // errno of a failure
};

// Reads a whole settings file. A file (or one of its folders) that does not
// exist is Missing; anything else that keeps it from being read is Failed.
FileReadResult ReadSettingsFile(const std::string& path);

// Creates the folders a file is to be written in (mode 0700 for those it
// makes). Returns 0 or an errno (ENOTDIR when one of them is a file).
int MakeParentFolders(const std::string& path);

}  // namespace logvane::platform
