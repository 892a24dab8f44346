#include "formats/kml/KmlLogbook.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "formats/files/ReplacementFile.h"
#include "formats/files/WholeFile.h"
#include "formats/xml/XmlWalker.h"

namespace logvane::formats::kml {

namespace {

constexpr const char* kLogbookCaption = "Save Logbook file";

bool HasExtension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Writes the text in place of path; 0 or -1 after "File write error" (or
// "Error opening file" when it cannot be started).
int WriteLogbook(ui::MessageBoxes& ui, const std::string& path, std::string_view text, bool onlyNew,
                 const char* openCaption) {
  ReplacementFile file;
  if (const int error = file.open(path); error != 0) {
    ui::ShowSystemError(ui, openCaption, error);
    return -1;
  }
  int error = file.write(text);
  if (error == 0) error = onlyNew ? file.placeIfFree() : file.replace();
  if (error != 0) {
    file.discard();
    ui::ShowSystemError(ui, onlyNew && error == EEXIST ? openCaption : "File write error", error);
    return -1;
  }
  return 0;
}

}  // namespace

std::optional<std::string> AskWingbookFileName(ui::MessageBoxes& messages, ui::FileDialogs& dialogs,
                                               std::string& trackLogDir, std::string_view proposed) {
  ui::FileDialogRequest request;
  request.kind = ui::FileDialogKind::Save;
  request.title = "Save track for Wingbook";
  request.filters = {{"Wingbook files (*.kml)", "*.kml"}, {"All Files", "*.*"}};
  request.directory = trackLogDir;
  request.fileName = std::string(proposed);
  const ui::FileDialogResult chosen = dialogs.runFileDialog(request);
  if (chosen.status == ui::FileDialogStatus::Cancelled) return std::nullopt;
  if (chosen.status == ui::FileDialogStatus::Failed) {
    ui::ShowError(messages, "GetSaveFileName() failed", "Unexpected error");
    return std::nullopt;
  }
  std::string path = chosen.path;
  if (chosen.filter == 0 && !HasExtension(path)) {
    if (path.size() > 256) {
      ui::ShowError(messages, "Too long file name", "Error opening file");
      return std::nullopt;
    }
    path += ".kml";
  }
  trackLogDir = FolderOf(path);
  return path;
}

int SaveWingbookTracksFile(ui::MessageBoxes& messages, ui::FileDialogs& dialogs, std::string& trackLogDir,
                           std::string_view folders, std::string& path) {
  std::optional<std::string> chosen = AskWingbookFileName(messages, dialogs, trackLogDir, {});
  if (!chosen) return -1;
  std::error_code ec;
  const bool exists = std::filesystem::exists(*chosen, ec);
  if (exists) {
    const ui::Message question{"File already exists. Overwrite ?", "Save track for Wingbook", ui::Buttons::OkCancel,
                               ui::Icon::Question, 1};
    if (messages.showMessage(question) != ui::Answer::Ok) return -1;
  }
  const std::string text = std::string(kKmlFileHeader) + std::string(folders) + std::string(kKmlFileFooter);
  if (WriteLogbook(messages, *chosen, text, !exists, "Error opening file") != 0) return -1;
  ui::ShowInformation(messages, "File written", "Save Wingbook track");
  path = std::move(*chosen);
  return 0;
}

int FindLogbookFolders(std::string_view text, LogbookFolders& folders) {
  std::vector<char> copy(text.begin(), text.end());
  copy.push_back('\0');
  xml::XmlWalker walker(copy.data(), xml::KmlProlog());
  int firstLevel = 0;
  std::size_t count = 0;
  folders = LogbookFolders{};
  for (;;) {
    const xml::XmlEvent event = walker.next();
    if (event == xml::XmlEvent::Error) return -1;
    if (event == xml::XmlEvent::End) break;
    if (std::string_view(walker.name()) != "Folder") continue;
    if (event == xml::XmlEvent::Open) {
      if (firstLevel == 0) {
        firstLevel = walker.depth();
        folders.begin = walker.tagBegin();
      }
    } else if (walker.depth() == firstLevel - 1) {
      // A top-level folder ends: nested folders stay inside it.
      folders.end = walker.tagEnd();
      ++count;
    }
  }
  if (count == 0 || folders.end <= folders.begin) return -1;
  return 0;
}

std::string AppendedLogbookText(std::string_view oldText, const LogbookFolders& folders,
                                std::string_view newFolder) {
  std::string text(kKmlFileHeader);
  text += "  ";
  text += oldText.substr(folders.begin, folders.end - folders.begin);
  text += "\r\n";
  text += newFolder;
  text += kKmlFileFooter;
  return text;
}

int SaveWingbookTrackFile(ui::Ui& ui, std::string& trackLogDir, analysis::FlightStatistics& record,
                          std::string_view description, const KmlFolderContext& context) {
  if (record.points.empty()) return -1;
  KmlTextBuffer folder;
  const int made = WriteKmlTrackFolder(folder, record, description, context);
  if (made != 0) {
    ui::ShowError(ui, made == -2 ? "Wide character conversion error" : "Memory allocation error",
                  "Make GoogleEarth track folder");
    return -1;
  }
  core::CalendarTime first;
  core::GpsTimeToCalendar(record.points.front().time, first);
  char proposed[64];
  std::snprintf(proposed, sizeof proposed, "%d-%02d-%02d_%02d-%02d", first.year, first.month, first.day,
                first.hour, first.minute);

  std::optional<std::string> chosen = AskWingbookFileName(ui, ui, trackLogDir, proposed);
  if (!chosen) return -1;
  const std::string& path = *chosen;

  std::string text;
  bool onlyNew = true;
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    ui::Message question{path, "File already exists", ui::Buttons::YesNoCancel, ui::Icon::Question, 2};
    question.buttonLabels = {"&Append", "&Overwrite", "&Cancel"};
    const ui::Answer answer = ui.showMessage(question);
    if (answer == ui::Answer::Cancel) return -1;
    onlyNew = false;
    if (answer == ui::Answer::Yes) {
      if (std::filesystem::file_size(path, ec) == 0 && !ec) {
        ui::ShowError(ui, "Existing file is empty", kLogbookCaption);
        return -1;
      }
      static constexpr FileReadTexts kExisting{"Error opening existing file", nullptr, kLogbookCaption,
                                               "File buffer memory allocation", "Error reading existing file"};
      std::string old;
      if (ReadWholeFile(ui, path, kExisting, old) != 0) return -1;
      LogbookFolders folders;
      if (FindLogbookFolders(old, folders) != 0) {
        ui::ShowError(ui, "Error(s) parsing existing file", kLogbookCaption);
        return -1;
      }
      text = AppendedLogbookText(old, folders, folder.text());
    }
  }
  if (text.empty()) {
    text = std::string(kKmlFileHeader) + folder.text() + std::string(kKmlFileFooter);
  }
  if (WriteLogbook(ui, path, text, onlyNew, onlyNew ? "Error opening file" : "Error opening new file") != 0) {
    return -1;
  }
  ui::ShowInformation(ui, record.fromInstrument ? "Track saved (Signature OK)" : "Track saved (NO signature)",
                      "Save Wingbook track");
  return 0;
}

}  // namespace logvane::formats::kml
