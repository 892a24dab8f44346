#include "shell/Commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace logvane::shell;

TEST(Commands, MenusInOrder) {
  const std::pair<std::string, std::size_t> expected[] = {
      {"&File", 11}, {"&Edit", 6}, {"&Logs", 23}, {"&Wpts", 22},
      {"&CTR", 13},  {"&Misc", 20}, {"&View", 8},  {"&Help", 4},
  };
  const auto bar = MenuBar();
  ASSERT_EQ(bar.size(), std::size(expected));
  for (std::size_t i = 0; i < bar.size(); ++i) {
    EXPECT_EQ(bar[i].title, expected[i].first);
    EXPECT_EQ(bar[i].items.size(), expected[i].second) << expected[i].first;
  }
  // First and last items of each menu, as the window shows them.
  EXPECT_EQ(bar[0].items.front().id, cmd::kSaveLogKml);
  EXPECT_EQ(bar[0].items.front().text, "&Save log (Wingbook/.kml)\tCtrl+S");
  EXPECT_EQ(bar[0].items.back().text, "E&xit");
  EXPECT_EQ(bar[1].items.back().text, "Select &all\tCtrl-A");
  EXPECT_EQ(bar[2].items.front().text, "Read &Garmin\tCtrl+G");
  EXPECT_EQ(bar[2].items.back().id, 40155);
  EXPECT_EQ(bar[3].items.back().id, 40097);
  EXPECT_EQ(bar[4].items.back().text, "Write CTR(s) to .gp&x file");
  EXPECT_EQ(MenuText(40144), "Pwr off after wpts wr && log read ");
  EXPECT_EQ(bar[5].items.back().text, "Competition &Mode");
  EXPECT_EQ(bar[6].items.back().text, "Set large list size\tCtrl+Alt+2");
  EXPECT_EQ(bar[7].items.front().text, "&About Logvane");
  EXPECT_EQ(MenuText(1315), std::nullopt);
}

TEST(Commands, EveryIdOnce) {
  std::set<int> ids;
  for (const int id : AllCommandIds()) EXPECT_TRUE(ids.insert(id).second) << id;
  EXPECT_EQ(ids.size(), 107u + 6u);
  for (const int id : {1315, 1018, 1102, 1010, 40083, 40130}) EXPECT_TRUE(ids.count(id)) << id;
}

// Every accelerator named in a menu text is in the table, with the item's
// command (Ctrl+S runs the save button's command, which does the same).
TEST(Commands, AcceleratorsMatchTheMenuTexts) {
  int named = 0;
  for (const Menu& menu : MenuBar()) {
    for (const MenuItem& item : menu.items) {
      const std::size_t tab = item.text.find('\t');
      if (tab == std::string_view::npos) continue;
      std::string_view name = item.text.substr(tab + 1);
      ASSERT_TRUE(name.starts_with("Ctrl")) << item.text;
      const bool alt = name.find("Alt+") != std::string_view::npos;
      const char key = name.back();
      const std::optional<int> id = AcceleratorCommand(key, alt, false);
      ASSERT_TRUE(id.has_value()) << item.text;
      EXPECT_EQ(*id, item.id == cmd::kSaveLogKml ? cmd::kSaveLogButton : item.id) << item.text;
      ++named;
    }
  }
  EXPECT_EQ(named, 25);  // the other three are Ctrl+C, Ctrl+Alt+C and Ctrl+Shift+C
  EXPECT_EQ(Accelerators().size(), 28u);
  EXPECT_EQ(AcceleratorCommand('C', false, false), cmd::kCopyTrack);
  EXPECT_EQ(AcceleratorCommand('C', true, false), cmd::kShortTitle);
  EXPECT_EQ(AcceleratorCommand('C', false, true), cmd::kShortTitle);
  EXPECT_EQ(AcceleratorCommand('Q', false, false), std::nullopt);
}

TEST(Commands, MainWindowTemplate) {
  const auto controls = MainWindowControls();
  ASSERT_EQ(controls.size(), 16u);
  EXPECT_EQ(controls[0].id, 1098);
  EXPECT_EQ(controls[0].text, "Product");
  EXPECT_EQ(controls[3].kind, ControlKind::ListView);
  EXPECT_EQ(controls[3].height, 210);
  EXPECT_EQ(controls[12].text, "Save log\r\n(Flight &Data)");
  EXPECT_EQ(controls[12].height, 33);
  EXPECT_EQ(controls[15].id, 1010);
  // The quick-download buttons carry the ids of their menu commands.
  for (const ControlTemplate& c : controls) {
    if (c.kind == ControlKind::PushButton && c.id >= 40000) {
      EXPECT_TRUE(MenuText(c.id).has_value()) << c.text;
    }
  }
}
