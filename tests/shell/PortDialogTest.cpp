// The port choice: its form driven directly (the user field and the list,
// the preselection, the entries' texts), and "Set COM port" from the menu
// over a tree of pseudo-terminals named like USB adapters, through the
// headless front end.

#include "shell/PortDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "shell/ProgramCommands.h"
#include "shell/Shell.h"
#include "sim/harness/PseudoTerminal.h"
#include "tests/support/TestFolder.h"
#include "ui/headless/HeadlessUi.h"

using namespace logvane;
using logvane::testing::TestFolder;
namespace fs = std::filesystem;

namespace {

std::vector<shell::PortChoice> TwoPorts() {
  return {{"/dev/ttyS0", "/dev/ttyS0"},
          {"/dev/ttyUSB0", "/dev/ttyUSB0 (/dev/serial/by-id/usb-FTDI-if00-port0)"}};
}

std::string Shown(const std::optional<ui::Message>& message) {
  return message ? message->caption + ": " + message->text : std::string("accepted");
}

}  // namespace

TEST(ComPortForm, UserNumberOrList) {
  const struct {
    const char* user;
    int selected;
    const char* expected;  // the message, or the port chosen
  } cases[] = {
      {"", 1, "/dev/ttyUSB0"},           // nothing typed: the list
      {"   ", 0, "/dev/ttyS0"},
      {"1", 1, "/dev/ttyS0"},            // a number picks the port of its position
      {" 2 ", 0, "/dev/ttyUSB0"},
      {"0", 0, "Select COM port: User port out of range (1-20)"},
      {"21", 0, "Select COM port: User port out of range (1-20)"},
      {"3", 0, "Select COM port: No serial port 3 on this machine (2 found)"},
      {"20", 0, "Select COM port: No serial port 20 on this machine (2 found)"},
      {"x1", 1, "/dev/ttyUSB0"},         // unreadable: the list
      {"", -1, "Select COM port: Dialog box error"},
      {"1234567890123456", 0, "/dev/ttyS0"},  // read to 15 characters: out of the 32-bit range, the list
  };
  for (const auto& c : cases) {
    shell::ComPortForm form(TwoPorts(), "/dev/ttyS0");
    form.user = c.user;
    form.selected = c.selected;
    const std::optional<ui::Message> refusal = form.accept();
    EXPECT_EQ(refusal ? Shown(refusal) : form.chosenPort(), c.expected) << '"' << c.user << '"';
    if (refusal) {
      EXPECT_EQ(refusal->icon, ui::Icon::Stop);
    }
  }
}

TEST(ComPortForm, OpensOnTheCurrentPortElseTheFirst) {
  EXPECT_EQ(shell::ComPortForm(TwoPorts(), "/dev/ttyUSB0").selected, 1);
  EXPECT_EQ(shell::ComPortForm(TwoPorts(), "/dev/ttyusb0").selected, 0) << "the path must match exactly";
  EXPECT_EQ(shell::ComPortForm(TwoPorts(), "").selected, 0);
  EXPECT_FALSE(shell::ComPortForm(TwoPorts(), "").openingRefusal());
  shell::ComPortForm none({}, "/dev/ttyS0");
  EXPECT_EQ(none.selected, -1);
  EXPECT_EQ(Shown(none.openingRefusal()), "Select COM port: No COM ports available");
  EXPECT_EQ(none.dialogTitle(), "Set COM port");
}

TEST(ComPortForm, EntriesShowTheStableNameBesideThePath) {
  const platform::PortRoots roots{"/fake/dev", "/fake/sys"};
  const std::vector<shell::PortChoice> choices =
      shell::PortChoices({{"/fake/dev/ttyACM0", ""}, {"/fake/dev/ttyUSB1", "usb-Flytec_IQ-if00"}}, roots);
  EXPECT_EQ(choices, (std::vector<shell::PortChoice>{
                         {"/fake/dev/ttyACM0", "/fake/dev/ttyACM0"},
                         {"/fake/dev/ttyUSB1", "/fake/dev/ttyUSB1 (/fake/dev/serial/by-id/usb-Flytec_IQ-if00)"}}));
}

// Two pseudo-terminals behind device names of a fake device tree, one of
// them with a by-id link: the menu command lists both, in order, and the
// port chosen becomes PortName and shows in the title; the link's name
// opens the same terminal.
TEST(SetComPort, ChoosesAmongThePortsOfTheMachine) {
  sim::PseudoTerminal first;
  sim::PseudoTerminal second;
  ASSERT_EQ(first.open(), 0);
  ASSERT_EQ(second.open(), 0);
  TestFolder tree;
  const fs::path dev = tree.path() / "dev";
  fs::create_directories(dev / "serial" / "by-id");
  for (const auto& [name, terminal] : {std::pair{"ttyUSB0", &first}, std::pair{"ttyUSB1", &second}}) {
    fs::create_directories(tree.path() / "sys" / "class" / "tty" / name / "device");
    fs::create_symlink(terminal->path(), dev / name);
  }
  fs::create_symlink("../../ttyUSB1", dev / "serial" / "by-id" / "usb-Brauniger_IQ-Compeo-if00-port0");

  TestFolder settings;
  std::ostringstream err;
  ui::headless::HeadlessUi ui(err);
  shell::Shell shell(ui);
  ASSERT_EQ(shell.initialise({settings.file("settings.ini"), {}}), 0);
  shell::ProgramCommands commands(shell);
  commands.smallDialogs().portRoots = {dev.string(), (tree.path() / "sys").string()};

  std::vector<shell::PortChoice> listed;
  ui.setFormResponder([&listed](ui::Form& form) -> std::optional<ui::DialogResult> {
    auto* ports = dynamic_cast<shell::ComPortForm*>(&form);
    if (ports == nullptr) return ui::DialogResult::Cancel;
    listed = ports->ports();
    ports->user = "2";
    return ui::DialogResult::Ok;
  });
  shell.dispatch(shell::cmd::kSetComPort);
  ASSERT_EQ(listed.size(), 2u);
  const std::string chosen = (dev / "ttyUSB1").string();
  const std::string stable = (dev / "serial" / "by-id" / "usb-Brauniger_IQ-Compeo-if00-port0").string();
  EXPECT_EQ(listed[0].text, (dev / "ttyUSB0").string());
  EXPECT_EQ(listed[1].text, chosen + " (" + stable + ")");
  EXPECT_EQ(shell.state().settings.text(shell::SettingId::PortName), chosen);
  EXPECT_EQ(ui.title(), "Logvane 4.43, " + chosen);
  EXPECT_EQ(fs::canonical(stable), fs::canonical(second.path()));
  EXPECT_TRUE(ui.messages().empty()) << ui.messages().front().text;

  // Cancel changes nothing; the headless default confirms the preselected
  // (current) port.
  ui.setFormResponder([](ui::Form&) { return std::optional<ui::DialogResult>(ui::DialogResult::Cancel); });
  shell.dispatch(shell::cmd::kSetComPort);
  ui.setFormResponder(nullptr);
  shell.dispatch(shell::cmd::kSetComPort);
  EXPECT_EQ(shell.state().settings.text(shell::SettingId::PortName), chosen);
}

TEST(SetComPort, NoPortsToList) {
  TestFolder tree;
  TestFolder settings;
  std::ostringstream err;
  ui::headless::HeadlessUi ui(err);
  shell::Shell shell(ui);
  ASSERT_EQ(shell.initialise({settings.file("settings.ini"), {}}), 0);
  shell::ProgramCommands commands(shell);
  commands.smallDialogs().portRoots = {(tree.path() / "dev").string(), (tree.path() / "sys").string()};
  const std::string before = shell.state().settings.text(shell::SettingId::PortName);
  shell.dispatch(shell::cmd::kSetComPort);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].caption + ": " + ui.messages()[0].text, "Select COM port: No COM ports available");
  EXPECT_TRUE(ui.dialogs().empty()) << "the dialog does not open";
  EXPECT_EQ(shell.state().settings.text(shell::SettingId::PortName), before);
}
