#pragma once

#include "tests/support/DataDir.h"
#include "ui/framework/FormRegistry.h"
#include "ui/framework/Forms.h"
#include "ui/framework/TextGrid.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QTest>

namespace testsupport {

// Collects the messages of handler errors instead of showing message boxes, for its lifetime.
class ErrorRecorder
{
public:
    ErrorRecorder();
    ~ErrorRecorder();
    QStringList messages;
    QStringList details; // the detail of each message, in step with messages
    // The messages so far, emptied (their details too).
    QStringList take()
    {
        details.clear();
        return std::exchange(messages, {});
    }

private:
    birzha::ErrorSink m_previous;
};

// Answers the questions asked before an action that cannot be undone instead of showing boxes, for its
// lifetime: with answer (yes unless set otherwise), recording each question.
class ConfirmRecorder
{
public:
    ConfirmRecorder();
    ~ConfirmRecorder();
    bool answer = true;
    QStringList questions;
    QStringList details;
    QStringList take()
    {
        details.clear();
        return std::exchange(questions, {});
    }

private:
    birzha::ConfirmSink m_previous;
};

// A fresh program for one test case: a temporary current directory, the seventeen windows created
// hidden with an empty exchange state, error messages recorded and every confirmation answered yes.
// The windows go when it ends.
class Program
{
public:
    explicit Program(QChar decimalSeparator = QLatin1Char(','));
    ~Program();
    DataDir dir;
    ErrorRecorder errors;
    ConfirmRecorder confirmations;
};

// Finds a control of a window by its name; fails the test when it is missing.
template <class T> T* control(QWidget* form, const char* name)
{
    T* widget = form->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("control %s not found in %s", name, qPrintable(form->objectName()));
    return widget;
}

// Acting as the operator does.
void click(QWidget* form, const char* button);
void type(QWidget* form, const char* edit, const QString& text); // replaces the edit's text
void pick(QWidget* form, const char* combo, int index);          // selects item index (-1: none)
// Presses a key combination that may carry a Cyrillic letter (an Alt-letter): QTest's own key
// functions take Latin-1 keys only.
void pressKeys(QWidget* widget, const QKeySequence& keys);
// Types the text key by key where it is sent, Cyrillic letters included, as the operator types it.
void typeKeys(QWidget* widget, const QString& text);
// The next control that Tab reaches from the widget.
QWidget* nextTabStop(QWidget* widget);
// Activates the window through the platform and waits until it is active.
bool activate(QWidget* form);
// Lets queued window-system events (activation, hiding) arrive.
void settle();
// Activates the main window, presses its button and waits until the window it opens is active.
bool openFromMainWindow(const char* button, QWidget* form);

// What the operator sees.
QStringList comboItems(const QComboBox* combo);             // every item of a drop-down list, in order
QStringList gridRow(const birzha::TextGrid* grid, int row); // the texts of one grid row (0: the titles)
QColor textColour(const QWidget* widget);                   // a caption's colour (a button's text colour)
// The tooltip that shows when the pointer rests on a cell of a table ("" for none).
QString tooltipOver(QAbstractItemView* view, const QModelIndex& index);

// Under a real window manager (the x11 tests) activation arrives later and from outside the program.
// True when the platform is X11 with a window manager: the x11 tests skip themselves without one.
bool haveWindowManager();
// The window the window manager names active (_NET_ACTIVE_WINDOW on the root window), 0 for none.
WId managerActiveWindow();
// Waits until window is the program's active window and, with a window manager, the manager's too,
// staying so for a few polls; false when it does not settle within timeoutMs. Use it rather than
// QTest::qWaitForWindowActive, which counts a window active while a transient of it is.
bool waitForActiveWindow(QWidget* window, int timeoutMs = 15000);
// The program's windows as the window manager stacks them, bottom first (_NET_CLIENT_LIST_STACKING).
QList<WId> managerStacking();
// A mouse click and key presses that go through the X server, as the operator's do (xdotool); each
// waits until the program has received it (the click's release, each key's release) and says whether
// it did. The point is in the widget's coordinates (default: its centre).
bool realClick(QWidget* widget, QPoint at = QPoint(-1, -1));
bool realKeys(const QStringList& keys);

// Waits until the program's active window stops changing (or none is active) and returns it.
QWidget* settledActiveWindow(int timeoutMs = 5000);

} // namespace testsupport
