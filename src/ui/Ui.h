#pragma once
// The seam between the program and whoever speaks to the user: a window
// (ui/qt) or nothing but standard error (ui/headless). No toolkit types.
// Every call is safe from any thread; an implementation with a window
// marshals calls from workers to its main thread and waits for the answer.
//
// `Ui` is composed of small interfaces; a piece of the program that needs
// only one of them takes only that one (most take `MessageBoxes&`).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ListView.h"

namespace logvane::protocols::flytec {
class TrackListForm;
}

namespace logvane::analysis {
class FlightStatisticsForm;
class OlcForm;
}

namespace logvane::formats {
class TrackChoiceForm;
}

namespace logvane::formats::waypoints {
class ModifyWaypointIdForm;
}

namespace logvane::airspace {
class CtrNoticeForm;
}

namespace logvane::shell {
class LoopFlightGapForm;
class SplitLogForm;
class TrackGapTimeForm;
class NewTrackLogForm;
class RotateTrackForm;
class OwnerNameForm;
class IgcFileFormatForm;
class SaveRawIgcForm;
class ComPortForm;
class AboutForm;
class DistanceForm;
class CoordinateForm;
class WaypointEditorForm;
class TrackView;
class CtrEditForm;
}  // namespace logvane::shell

namespace logvane::ui {

enum class Icon { None, Stop, Warning, Question, Information };

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };

enum class Answer { Ok, Cancel, Yes, No, Retry };

struct Message {
  std::string text;
  std::string caption;
  Buttons buttons = Buttons::Ok;
  Icon icon = Icon::Stop;
  int defaultButton = 0;  // index into the buttons, 0 = the first
  // The buttons' own texts in order ("&Append", "&Overwrite", "&Cancel"
  // on YesNoCancel), where they are not the standard ones.
  std::vector<std::string> buttonLabels = {};
};

// The answer a message box gives when its default button is taken.
Answer DefaultAnswer(const Message& message);

// Message boxes: the one way every operation reports a failure, a
// confirmation or a question.
class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  virtual Answer showMessage(const Message& message) = 0;
};

// How far a download or upload has come: records done of the total (0 =
// total unknown) and the routine's own estimate of the seconds still to go
// (-1 = none).
struct Progress {
  std::int32_t done = 0;
  std::int32_t total = 0;
  std::int32_t remainingSeconds = -1;
};

// The main window's two progress lines and its progress bar. Without a
// window the bar is nothing: the status texts tell the same.
class StatusLines {
 public:
  virtual ~StatusLines() = default;
  virtual void setStatusText(std::string_view text) = 0;
  virtual void setInstrumentText(std::string_view text) = 0;
  virtual void showProgress(const Progress& /*progress*/) {}
  virtual void clearProgress() {}
};

// The main window itself: its title, the check marks of the menu's toggle
// commands, and the height of the window in dialog units (the list is 100
// units less). The window's menus, buttons and accelerators come from the
// shell's command table; the front end hands each chosen command to the
// shell.
class WindowFrame {
 public:
  virtual ~WindowFrame() = default;
  virtual void setTitle(std::string_view title) = 0;
  virtual void setCommandChecked(int commandId, bool checked) = 0;
  // The height of the large list size: from the top of the screen's work
  // area to its bottom, less the caption and the menu, in dialog units.
  virtual int largeWindowHeight() = 0;
  // Gives the window the new height (dialog units), moved to the top of the
  // work area when atTop is set, and shows it.
  virtual void setWindowHeight(int height, bool atTop) = 0;
};

struct FileFilter {
  std::string name;  // "Log files (*.log)"
  std::string pattern;  // "*.log"; "*.*" means every file
};

enum class FileDialogKind { Open, Save };

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::Open;
  std::string title;
  std::vector<FileFilter> filters;
  int selectedFilter = 0;
  std::string directory;  // empty: the platform's default folder
  std::string fileName;  // preset name, usually empty
};

enum class FileDialogStatus { Chosen, Cancelled, Failed };

struct FileDialogResult {
  FileDialogStatus status = FileDialogStatus::Cancelled;
  std::string path;  // the chosen file, as the file system spells it
  int filter = 0;  // index of the filter in use when the file was chosen
};

// The common open and save dialogs. A save dialog does not ask about an
// existing file itself; the caller does.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  virtual FileDialogResult runFileDialog(const FileDialogRequest& request) = 0;
};

// The clipboard, plain text (bytes read as Latin-1).
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // False when the clipboard could not take the text.
  virtual bool setClipboardText(std::string_view text) = 0;
};

enum class DialogResult { Ok, Cancel };

// Modal dialogs: one call per dialog, each taking the dialog's form (see
// ui/Form.h) and returning how the dialog ended; the form holds what was
// chosen. The form lives in the subsystem that owns the dialog; it is only
// forward-declared here. Like every call of the seam these may come from
// any thread (the track list is run by an access worker).
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // "Track List" of the Flytec/IQ download (control 1320, OK, "&All", Cancel).
  virtual DialogResult runTrackList(protocols::flytec::TrackListForm& form) = 0;
  // "Modify waypoint ID": "&Yes", "Yes to &All", "&No (skip)", "&Cancel".
  virtual DialogResult runModifyWaypointId(formats::waypoints::ModifyWaypointIdForm& form) = 0;
  // "Split Log": the parts of a track to keep.
  virtual DialogResult runSplitLog(shell::SplitLogForm& form) = 0;
  // "Set Track Gap Time".
  virtual DialogResult runTrackGapTime(shell::TrackGapTimeForm& form) = 0;
  // "New Track Log": Overwrite, Append or Cancel.
  virtual DialogResult runNewTrackLog(shell::NewTrackLogForm& form) = 0;
  // "Rotate Track": start and end positions.
  virtual DialogResult runRotateTrack(shell::RotateTrackForm& form) = 0;
  // "Write GPS name": the owner name of an instrument.
  virtual DialogResult runOwnerName(shell::OwnerNameForm& form) = 0;
  // "IGC File Format": the headers and options of an IGC file.
  virtual DialogResult runIgcFileFormat(shell::IgcFileFormatForm& form) = 0;
  // "Save IGC track log from GPS": the flight number and name options.
  virtual DialogResult runSaveRawIgc(shell::SaveRawIgcForm& form) = 0;
  // "Loop flight gap distance": the gap of loop flights in metres.
  virtual DialogResult runLoopFlightGap(shell::LoopFlightGapForm& form) = 0;
  // "Flight statistics": open until its Exit (or, without a window, until
  // the form's worker has finished); the form's buttons do the rest.
  virtual DialogResult runFlightStatistics(analysis::FlightStatisticsForm& form) = 0;
  // "OLC statistics": open until its Exit (or, without a window, until the
  // form's worker has finished); the form's buttons do the rest.
  virtual DialogResult runOlcStatistics(analysis::OlcForm& form) = 0;
  // "Set COM port": the serial port of every access.
  virtual DialogResult runComPort(shell::ComPortForm& form) = 0;
  // "About Logvane".
  virtual DialogResult runAbout(shell::AboutForm& form) = 0;
  // "Track List" of the file readers: one of the tracks a file holds.
  virtual DialogResult runTrackChoice(formats::TrackChoiceForm& form) = 0;
  // "Calculate distance": open until "E&xit"; its lists and buttons work
  // through the form.
  virtual DialogResult runDistance(shell::DistanceForm& form) = 0;
  // "Coordinate conversion": open until "E&xit".
  virtual DialogResult runCoordinates(shell::CoordinateForm& form) = 0;
  // "Edit Waypoint": a new waypoint or one of the list.
  virtual DialogResult runWaypointEditor(shell::WaypointEditorForm& form) = 0;
  // "Edit CTR": an airspace's OpenAir text and its warning distance.
  virtual DialogResult runCtrEdit(shell::CtrEditForm& form) = 0;
  // "CTR error notification": a dropped airspace, OK and a check box.
  virtual DialogResult runCtrNotice(airspace::CtrNoticeForm& form) = 0;
};

// The modeless track view window: at most one. Showing a view replaces the
// window's view (opening the window when there is none); the main window
// stays usable meanwhile. Without a window there is nothing to show.
class TrackViewWindow {
 public:
  virtual ~TrackViewWindow() = default;
  virtual void showTrackView(std::shared_ptr<shell::TrackView> view) = 0;
  virtual void closeTrackView() = 0;
};

class Ui : public MessageBoxes,
           public StatusLines,
           public WindowFrame,
           public ListView,
           public FileDialogs,
           public Clipboard,
           public Dialogs,
           public TrackViewWindow {};

// Shorthands for the common boxes.
void ShowError(MessageBoxes& ui, std::string text, std::string caption);
void ShowInformation(MessageBoxes& ui, std::string text, std::string caption);

// The system-error report: the system's text for an errno value, with the
// operation as caption and the information icon.
void ShowSystemError(MessageBoxes& ui, std::string caption, int error);

// The system's text for an errno value.
std::string SystemErrorText(int error);

}  // namespace logvane::ui
