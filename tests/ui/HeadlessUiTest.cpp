#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

#include "ui/headless/HeadlessUi.h"

using namespace logvane::ui;

TEST(HeadlessUi, PrintsCaptionAndTextAndTakesDefaultButton) {
  std::ostringstream err;
  headless::HeadlessUi ui(err);
  EXPECT_EQ(ui.showMessage({"Bad GPS type", "Parsing command line", Buttons::Ok, Icon::Stop, 0}),
            Answer::Ok);
  EXPECT_EQ(ui.showMessage({"Only one position selected", "Rotate track log", Buttons::OkCancel,
                            Icon::Warning, 1}),
            Answer::Cancel);
  EXPECT_EQ(ui.showMessage({"Remove ?", "Read track log", Buttons::YesNoCancel, Icon::Question, 0}),
            Answer::Yes);
  EXPECT_EQ(err.str(),
            "Parsing command line: Bad GPS type\n"
            "Rotate track log: Only one position selected\n"
            "Read track log: Remove ?\n");
  EXPECT_EQ(ui.messages().size(), 3u);
}

TEST(HeadlessUi, ResponderAnswersOrDefers) {
  std::ostringstream err;
  headless::HeadlessUi ui(err);
  ui.setResponder([](const Message& m) -> std::optional<Answer> {
    if (m.caption == "Insert waypoint") return Answer::No;
    return std::nullopt;
  });
  EXPECT_EQ(ui.showMessage({"Waypoint A already exists, overwrite ?", "Insert waypoint",
                            Buttons::YesNo, Icon::Question, 0}),
            Answer::No);
  EXPECT_EQ(ui.showMessage({"x", "Other", Buttons::YesNo, Icon::Question, 1}), Answer::No);
  EXPECT_EQ(ui.showMessage({"x", "Other", Buttons::YesNo, Icon::Question, 0}), Answer::Yes);
}

namespace {

// A form whose OK accepts only a name that is not empty.
class NameForm : public Form {
 public:
  explicit NameForm(std::string name) : name(std::move(name)) {}
  std::string_view dialogTitle() const override { return "Write LogIt Name"; }
  std::optional<Message> accept() override {
    ++accepts;
    if (name.empty()) return Message{"Missing name", "Write LogIt Name", Buttons::Ok, Icon::Stop, 0};
    return std::nullopt;
  }
  std::string name;
  int accepts = 0;
};

class Rows : public CellTextSource {
 public:
  std::size_t cellText(int row, int column, char* buffer, std::size_t size) const override {
    return CopyCellText(std::to_string(row) + ":" + std::to_string(column), buffer, size);
  }
};

}  // namespace

TEST(HeadlessUi, FormsAreConfirmedInTheStateTheyOpenWith) {
  std::ostringstream err;
  headless::HeadlessUi ui(err);
  NameForm filled("Hans");
  EXPECT_EQ(ui.runForm(filled), DialogResult::Ok);
  NameForm empty("");
  EXPECT_EQ(ui.runForm(empty), DialogResult::Cancel) << "its OK would refuse that state";
  EXPECT_TRUE(ui.messages().empty());
}

TEST(HeadlessUi, FormResponderFillsFieldsAndRefusalsAreShown) {
  std::ostringstream err;
  headless::HeadlessUi ui(err);
  int round = 0;
  ui.setFormResponder([&round](Form& form) -> std::optional<DialogResult> {
    auto& f = dynamic_cast<NameForm&>(form);
    f.name = round++ == 0 ? "" : "Anna";  // first OK with an empty field
    return DialogResult::Ok;
  });
  NameForm form("");
  EXPECT_EQ(ui.runForm(form), DialogResult::Ok);
  EXPECT_EQ(form.name, "Anna");
  EXPECT_EQ(form.accepts, 2);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(err.str(), "Write LogIt Name: Missing name\n");

  ui.setFormResponder([](Form&) -> std::optional<DialogResult> { return DialogResult::Cancel; });
  NameForm cancelled("Hans");
  EXPECT_EQ(ui.runForm(cancelled), DialogResult::Cancel);
  EXPECT_EQ(cancelled.accepts, 0);
}

TEST(HeadlessUi, FileDialogsAreCancelledUnlessAnswered) {
  std::ostringstream err;
  headless::HeadlessUi ui(err);
  FileDialogRequest request{FileDialogKind::Save, "Save debug buffer", {}, 0, "/tmp", ""};
  EXPECT_EQ(ui.runFileDialog(request).status, FileDialogStatus::Cancelled);
  ui.setFileResponder([](const FileDialogRequest& r) -> std::optional<FileDialogResult> {
    return FileDialogResult{FileDialogStatus::Chosen, r.directory + "/a.log", 0};
  });
  EXPECT_EQ(ui.runFileDialog(request).path, "/tmp/a.log");
  EXPECT_EQ(ui.fileDialogs().size(), 2u);
  EXPECT_TRUE(ui.setClipboardText("B1234"));
  EXPECT_EQ(ui.clipboardText(), "B1234");
}

TEST(HeadlessUi, ListKeepsColumnsRowsAndSelection) {
  std::ostringstream err;
  headless::HeadlessUi ui(err);
  Rows rows;
  EXPECT_EQ(ui.loadColumns({{"A", 5}, {"B", 6}}), 0);
  EXPECT_EQ(ui.loadRows(&rows, 4, 2), 0);
  EXPECT_EQ(ui.rowCount(), 4);
  EXPECT_EQ(ui.cell(3, 1), "3:1");
  EXPECT_EQ(ui.cell(4, 1), "") << "beyond the rows";
  EXPECT_EQ(ui.selectedRows(), std::vector<int>{2});
  EXPECT_EQ(ui.focusedRow(), 2);
  ui.selectRow(0);
  EXPECT_EQ(ui.nextSelectedRow(-1), 0);
  EXPECT_EQ(ui.nextSelectedRow(0), 2);
  EXPECT_EQ(ui.nextSelectedRow(2), -1);
  ui.selectAllRows();
  EXPECT_EQ(ui.selectedRows().size(), 4u);
  ui.loadRows(&rows, 4, -1);
  EXPECT_TRUE(ui.selectedRows().empty());
  ui.clearList();
  EXPECT_TRUE(ui.columns().empty());
  EXPECT_EQ(ui.rowCount(), 0);
}

TEST(HeadlessUi, WindowFrameIsKept) {
  std::ostringstream err;
  headless::HeadlessUi ui(err);
  ui.setTitle("Logvane 4.43, /dev/ttyUSB0");
  ui.setCommandChecked(40088, true);
  EXPECT_EQ(ui.title(), "Logvane 4.43, /dev/ttyUSB0");
  EXPECT_EQ(ui.commandChecked(40088), true);
  EXPECT_EQ(ui.commandChecked(40139), std::nullopt);
  ui.setWindowHeight(200, false);
  EXPECT_EQ(ui.windowHeight(), 200);
  EXPECT_EQ(ui.windowHeightChanges(), 1);
}

TEST(Ui, CellTextAndSystemErrorReport) {
  char buffer[4];
  EXPECT_EQ(CopyCellText("abcdef", buffer, sizeof buffer), 3u);
  EXPECT_EQ(std::string(buffer), "abc");
  char big[200];
  EXPECT_EQ(CopyCellText(std::string(150, 'x'), big, sizeof big), kCellTextMax);
  EXPECT_EQ(CopyCellText(std::string(150, 'x'), big, sizeof big, 80), 80u);
  std::ostringstream err;
  headless::HeadlessUi ui(err);
  ShowSystemError(ui, "Error opening file", ENOENT);
  EXPECT_EQ(err.str(), "Error opening file: No such file or directory\n");
  EXPECT_EQ(ui.messages()[0].icon, Icon::Information);
}

TEST(SystemErrorReport, ShowsTheSystemsTextUnderTheCaption) {
  std::ostringstream printed;
  headless::HeadlessUi ui(printed);
  ShowSystemError(ui, "Opening COM port \"/dev/ttyUSB0\"", ENOENT);
  ASSERT_EQ(ui.messages().size(), 1u);
  const Message m = ui.messages()[0];
  EXPECT_EQ(m.text, "No such file or directory");
  EXPECT_EQ(m.caption, "Opening COM port \"/dev/ttyUSB0\"");
  EXPECT_EQ(m.icon, Icon::Information);
  EXPECT_EQ(m.buttons, Buttons::Ok);
  EXPECT_EQ(SystemErrorText(EBUSY), "Device or resource busy");
}
