// The About box: the version line from the program version, and Help's
// "&About Logvane" opening it.

#include "shell/AboutBox.h"

#include <gtest/gtest.h>

#include <sstream>

#include "shell/ProgramCommands.h"
#include "shell/Shell.h"
#include "tests/support/TestFolder.h"
#include "ui/headless/HeadlessUi.h"

using namespace logvane;

TEST(AboutForm, VersionLine) {
  EXPECT_EQ(shell::AboutForm(443).versionText(), "Version 4.43");
  EXPECT_EQ(shell::AboutForm(501).versionText(), "Version 5.01");
  shell::AboutForm form(443);
  EXPECT_EQ(form.dialogTitle(), "About Logvane");
  EXPECT_FALSE(form.accept());
}

TEST(AboutForm, HelpMenuOpensIt) {
  logvane::testing::TestFolder settings;
  std::ostringstream err;
  ui::headless::HeadlessUi ui(err);
  shell::Shell shell(ui);
  ASSERT_EQ(shell.initialise({settings.file("settings.ini"), {}}), 0);
  shell::ProgramCommands commands(shell);
  std::string version;
  ui.setFormResponder([&version](ui::Form& form) -> std::optional<ui::DialogResult> {
    if (auto* about = dynamic_cast<shell::AboutForm*>(&form)) version = about->versionText();
    return ui::DialogResult::Ok;
  });
  shell.dispatch(shell::cmd::kAbout);
  EXPECT_EQ(ui.dialogs(), (std::vector<std::string>{"About Logvane"}));
  EXPECT_EQ(version, "Version 4.43");
  EXPECT_TRUE(ui.messages().empty());
}
