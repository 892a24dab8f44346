#pragma once
// Acting on the window's modal dialogs from the event loop, for the tests
// that drive the Qt front end.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdlib>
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

// The dialog's child widget of that object name; the test ends without one.
template <class W>
W& Child(QWidget& dialog, const QString& name) {
  W* widget = dialog.findChild<W*>(name);
  if (widget == nullptr) {
    ADD_FAILURE() << "no widget " << name.toStdString();
    std::abort();
  }
  return *widget;
}

template <class W>
W& Child(QWidget& dialog, const char* name) {
  return Child<W>(dialog, QString::fromLatin1(name));
}

// Lets the event loop run until done() holds (at most 20 s).
inline void Until(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done() && std::chrono::steady_clock::now() < end) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

// Closes the next message box that opens, keeping its text.
inline void AnswerNextBox(QString& text) {
  auto* timer = new QTimer(QApplication::instance());  // owned by the application
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, &text] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    timer->stop();
    timer->deleteLater();
    text = box->text();
    box->accept();
  });
  timer->start();
}

}  // namespace qt_test
