#pragma once
// The commands of the CTR menu on the airspace list: read and write OpenAir
// files, edit an airspace, add a new one, delete the selected ones, show
// an outline as waypoints, write the outlines as a GPX airspace file, and the start and completion of the airspace
// uploads and downloads that the instrument routines carry out. They run
// on the main thread and feed the airspace view of the main list.

#include <cstdint>
#include <string>
#include <vector>

#include "access/AccessTypes.h"
#include "airspace/Ctr.h"
#include "airspace/OpenAirReader.h"
#include "shell/ListViews.h"
#include "shell/TrackLogCommands.h"

namespace logvane::shell {

// The notice of a dropped airspace as the Ui's "CTR error notification".
airspace::CtrNotice UiCtrNotice(ui::Ui& ui);

// Clears every selected flag, then sets it for each of the rows. The
// number marked, or -1 after "Program error" (caption "CTR list action")
// when a row lies beyond the list's end.
std::int32_t MarkSelectedCtrs(ui::MessageBoxes& ui, airspace::CtrList& list, const std::vector<std::int32_t>& rows);

// "%d CTRs read"
std::string CtrsReadText(std::int32_t count);

// The first 17 characters of a name: what a Flytec/IQ instrument keeps.
inline constexpr std::size_t kFlytecCtrNameLength = 17;

// The refusal of an upload to a Flytec/IQ instrument of two selected
// airspaces whose names the instrument would not tell apart; empty when
// there is none.
std::string EqualUploadNamesText(const airspace::CtrList& list);

class CtrCommands : public AirspaceRows {
 public:
  // Shows the program's airspace list in the airspace view.
  explicit CtrCommands(CommandContext& context);
  ~CtrCommands() override;
  CtrCommands(const CtrCommands&) = delete;
  CtrCommands& operator=(const CtrCommands&) = delete;

  // Gives the shell the handlers of the CTR menu.
  void registerCommands();

  void readCtrFile();
  void writeCtrFile();
  void editCtr();
  void newCtr();
  void deleteCtrs();
  void showCtrAsWaypoints();
  // "Write CTR(s) to .gp&x file": the outlines of the selected airspaces
  // as the tracks of a GPX airspace file.
  void writeCtrGpx();
  // 0 when the access started, -1 otherwise.
  int uploadCtrs(access::ProtocolType protocol);
  void onCtrsUploaded(access::AccessResult result);
  int downloadCtrs(access::ProtocolType protocol);
  void onCtrsDownloaded(access::AccessResult result);

  // AirspaceRows
  int airspaceCount() const override;
  AirspaceRow airspaceRow(int index) const override;

 private:
  airspace::CtrList& list() { return context_.state().ctrs; }
  void showCtrView();
  // The view check with the command's caption, then MarkSelectedCtrs;
  // none marked: "No CTR(s) selected". True when airspaces were marked.
  bool markSelectedForCommand(const char* caption);
  // The outline waypoints become the track log, after the unsaved-log
  // question; false when the user kept the log.
  bool confirmOutlineTrackLog();

  CommandContext& context_;
};

}  // namespace logvane::shell
