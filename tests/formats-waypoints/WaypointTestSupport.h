#pragma once
// What the waypoint file tests share: the messages a read shows, the
// shared files, and reading a text the way the program does.

#include <string>
#include <vector>

#include "formats/waypoints/WaypointFile.h"
#include "tests/support/TestFolder.h"
#include "ui/Ui.h"

namespace logvane::testing {

class RecordedMessages : public ui::MessageBoxes {
 public:
  ui::Answer showMessage(const ui::Message& message) override {
    messages.push_back(message);
    return ui::DefaultAnswer(message);
  }
  std::string last() const { return messages.empty() ? std::string() : messages.back().caption + ": " + messages.back().text; }
  std::vector<ui::Message> messages;
};

inline std::string SharedFile(const std::string& name) { return ReadAll(std::string(LOGVANE_SHARED_DATA) + "/" + name); }

// A question that answers every ID the same way and counts.
struct AnsweringQuestion {
  formats::waypoints::IdAnswer answer;
  std::vector<std::string>* asked;
  formats::waypoints::IdAnswer operator()(const std::string& text) const {
    if (asked != nullptr) asked->push_back(text);
    return answer;
  }
};

}  // namespace logvane::testing
