// Mouse and keys as a person makes them: sent to the top-level window through the window
// system interface, so that Qt routes them (to the widget under the pointer, through
// disabled controls, to the focus widget) as it does on screen.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace tidro::test {

// Shows the window and makes it the active one, as a click on it would.
inline void ShowActive(QWidget* Window) {
  Window->show();
  Window->activateWindow();
  QApplication::setActiveWindow(Window);
  (void)QTest::qWaitForWindowExposed(Window);
  (void)QTest::qWaitForWindowActive(Window);
}

// Pos in the coordinates of Widget, as a point of its top-level window.
inline QPoint InWindow(const QWidget* Widget, const QPoint& Pos) {
  return Widget->mapTo(Widget->window(), Pos);
}

inline void UserMove(QWidget* Widget, const QPoint& Pos) {
  QTest::mouseMove(Widget->window()->windowHandle(), InWindow(Widget, Pos));
}

// Moves to the point first, as a hand does, then presses and releases the button there.
inline void UserClick(QWidget* Widget, const QPoint& Pos, Qt::MouseButton Button = Qt::LeftButton,
                      Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  UserMove(Widget, Pos);
  QTest::mouseClick(Widget->window()->windowHandle(), Button, Modifiers, InWindow(Widget, Pos));
}

// A key pressed while Window is active (it goes to Window's focus widget, or its popup).
inline void UserKey(QWidget* Window, Qt::Key Key,
                    Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  QTest::keyClick(Window->window()->windowHandle(), Key, Modifiers);
}

// Presses the keys of Text one by one in Box (the box need not have the focus).
inline void TypeKeys(QWidget* Box, const QString& Text) {
  for (QChar ch : Text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(Box, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(Box, &release);
  }
}

}  // namespace tidro::test
