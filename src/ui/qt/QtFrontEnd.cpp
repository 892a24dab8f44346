#include "ui/qt/QtFrontEnd.h"

namespace logvane::ui::qt {

QtFrontEnd::QtFrontEnd(char* programName) : argv_{programName, nullptr} {
  application_ = std::make_unique<QApplication>(argc_, argv_);
  QApplication::setApplicationName(QStringLiteral("Logvane"));
  window_ = std::make_unique<QtUi>();
}

// The window goes before the application.
QtFrontEnd::~QtFrontEnd() { window_.reset(); }

}  // namespace logvane::ui::qt
