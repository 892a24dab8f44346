#pragma once
// Acting on the window's modal dialogs from the event loop, for the tests
// that drive the Qt front end.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>

namespace qt_test {

// Runs check on the next modal dialog that opens, from the event loop.
inline void OnNextModal(std::function<void(QWidget&)> check) {
  auto* timer = new QTimer(QApplication::instance());  // owned by the application
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, check = std::move(check)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    timer->stop();
    timer->deleteLater();
    check(*modal);
  });
  timer->start();
}

}  // namespace qt_test
