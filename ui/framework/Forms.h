#pragma once

#include "core/base/Error.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

class QAbstractButton;
class QLabel;

namespace birzha {

// Where handler errors go. The default sink shows a message box titled with the program's title, the
// detail beneath the message; tests record both instead.
using ErrorSink = std::function<void(const QString& message, const QString& detail)>;
ErrorSink setErrorSink(ErrorSink sink); // returns the previous sink; an empty sink restores the default
void reportError(const QString& message, const QString& detail = {});

// Where the questions before an action that cannot be undone go: the answer true goes ahead. The
// default sink asks in a box whose default answer is "Нет"; tests answer instead. Same replacement
// rule as the error sink.
using ConfirmSink = std::function<bool(const QString& question, const QString& detail)>;
ConfirmSink setConfirmSink(ConfirmSink sink);
// Enter and Escape give the safe answer: "Нет", or "Да" where yes keeps things as they are.
bool confirm(const QString& question, const QString& detail = {}, bool yesIsSafe = false);

// The one error guard: every handler runs inside it. An error stops the handler where it was
// raised and its message goes to the error sink; nothing escapes into the event loop.
template <class F> void guarded(F&& handler) noexcept
{
    try {
        std::forward<F>(handler)();
    } catch (const Error& e) {
        reportError(e.message(), e.detail());
    } catch (const std::bad_alloc&) {
        reportError(QStringLiteral("Недостаточно памяти для этого действия"));
    } catch (const std::exception& e) {
        reportError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportError(QStringLiteral("Внутренняя ошибка"));
    }
}

class TForm;
// What F1 does in every window: opens the operator's guide from that window. The window registry sets
// it; without it F1 does nothing.
using HelpOpener = void (*)(TForm* from);
void setHelpOpener(HelpOpener opener);

// Says in the main window's status line what the last action did ("Заказ 12 забронирован: ..."), from
// the window where it was done; nothing while there is no main window.
void showStatus(const QString& text);

// Where each window was last left, by window name (objectName). During a run the places are kept in
// memory: a window records its place when it hides, or when it is destroyed while still visible, and
// takes its recorded place back each time it is shown. They are read from windowPlacesFile() at
// first need and written back by saveWindowPlaces() at the end of the run.
// The file is the user's configuration (~/.config/birzha/windows.conf unless XDG_CONFIG_HOME says
// otherwise), never the data folder.
QString windowPlacesFile();

// The console speaks Russian everywhere, whatever the system's language: Qt's own dialogs and buttons
// (the file dialog of the journal export, standard buttons) take Qt's Russian translations, loaded
// from Qt's translations folder. False when they cannot be found there.
bool speakRussian();
void saveWindowPlaces();
// Drops the places held in memory, so that the next window shown reads the file again.
void forgetWindowPlaces();

// Base of every window of the console. Top-level, created hidden, never modal.
//
// FormActivate runs whenever the window becomes the active window among the program's windows:
// the framework remembers the last active program window and fires only when it changes, so
// coming back from another application to the same window fires nothing. The logic may also call
// FormActivate directly.
class TForm : public QDialog
{
    Q_OBJECT
public:
    explicit TForm(const QString& caption);
    ~TForm() override;

    // The frame a window gets from the window manager. A window whose constructor sets no frame keeps
    // the toolkit's dialog frame.
    enum class Frame {
        FixedDialog, // title bar with the close box alone: a window of fixed size
        Sizeable,    // an ordinary top-level window: minimise, maximise and close boxes
    };

    // Shows, raises and activates the window, above the window it belongs to; a window that is open
    // already comes to the front, so that a button never leaves its window buried.
    void makeVisible();
    // The same; kept for the callers that say so.
    void bringToFront();
    // Closes the window. A secondary window hides and hands activation to its return window; the
    // main window ends the program.
    void closeForm();

    // The window a secondary window goes back to (nullptr for the main window), set where the window
    // is made: see createForms. A secondary window stays above it: it is that window's transient.
    void setReturnWindow(TForm* window) { m_returnWindow = window; }
    TForm* returnWindow() const { return m_returnWindow; }

    // Activation starts a window afresh, the keyboard focus and the tab stops included: the focus goes
    // to the window's first field (the first control of its tab chain, unless set), as at its first
    // opening. A window whose tab chain wraps round (a control made early but tabbed to last) sets its
    // first field: the chain from the window itself would start at that control.
    void setFirstField(QWidget* field) { m_firstField = field; }
    QWidget* firstField() const;

    // The keyboard. Enter never acts by surprise: in a field it moves to the next field, after looking
    // the number up in a field that looks one up (setLookupField); on a button it presses the button.
    // Ctrl+Enter performs the window's main action (setMainAction) when it can be performed, and
    // otherwise says why in a line of the window; the action's own confirmation guards what cannot be
    // undone.
    void setLookupField(QWidget* field, QAbstractButton* lookup);
    void setMainAction(QAbstractButton* button);
    // The line where the window says why Ctrl+Enter did nothing; nullptr while the window has no main
    // action.
    QLabel* actionNote() const { return m_actionNote; }

    // Connects a signal to a handler of this window through the error guard.
    template <class Sender, class Signal, class Form> void on(Sender* sender, Signal signal, void (Form::*handler)())
    {
        auto* form = static_cast<Form*>(this);
        connect(sender, signal, this, [form, handler] { guarded([&] { (form->*handler)(); }); });
    }

    // The window that last became active among the program's windows (nullptr before the first).
    static TForm* lastActive();
    // Forgets the last active window, as at program start.
    static void resetActivation();

    // Showing a window puts it where it was last left; a place that is off every
    // screen is ignored and the window opens at its default place.
    void setVisible(bool visible) override;

public slots:
    virtual void FormActivate() {}

protected:
    // Why the main action cannot be performed now, empty when it can; a disabled or hidden button
    // cannot be pressed whatever this says.
    virtual QString mainActionBlocked() const { return {}; }
    // The button Ctrl+Enter presses now: the one set by setMainAction, unless the window chooses by
    // where the focus is (a window of two actions); nullptr when there is none to press here, and
    // mainActionBlocked then says which to choose.
    virtual QAbstractButton* mainAction() const { return m_mainAction; }
    // Says in the window's action line why an action did nothing (empty: the line goes); a refusal
    // the operator mends in the window, without a box to close.
    void sayWhy(const QString& why);

    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    // Marks the main window: closing it ends the program.
    void setMainWindow() { m_isMain = true; }
    // Sets the window's frame: the one place the windows' flags are set.
    void setFrame(Frame frame);

private:
    void enterPressed();
    void mainActionPressed();
    void focusFirstField();
    // A set of exclusive buttons (radio buttons of one parent) is one tab stop, at its checked button.
    // The toolkit moves that stop only when a button of the set takes the focus, so a choice put back
    // by the window's activation would leave it on the button chosen last time, unchecked now.
    void resetTabStops();
    void takePlace();
    void recordPlace() const;

    TForm* m_returnWindow = nullptr;
    QWidget* m_firstField = nullptr;
    QList<QPair<QWidget*, QAbstractButton*>> m_lookups;
    QAbstractButton* m_mainAction = nullptr;
    QLabel* m_actionNote = nullptr;
    bool m_isMain = false;
};

// A secondary window of the console, created at its first use: a window that is hidden can just as
// well not exist yet, so start-up builds only the main window. Any use (showing it, calling its
// handlers, reading its controls) creates it first.
template <class T> class LazyForm
{
public:
    // The window that closing this one hands activation back to, asked for when the window is made
    // (the window registry sets it for every secondary window).
    using ReturnWindow = TForm* (*)();
    void setReturnWindow(ReturnWindow window) { m_returnWindow = window; }

    T* get()
    {
        if (!m_form) {
            m_form = new T;
            // A window outside the activation mechanism (the projector board) goes back to no window.
            if constexpr (std::is_base_of_v<TForm, T>)
                if (m_returnWindow)
                    m_form->setReturnWindow(m_returnWindow());
        }
        return m_form;
    }
    T* operator->() { return get(); }
    operator T*() { return get(); }
    // The window if it exists already, without creating it.
    T* created() const { return m_form; }
    void destroy() { delete std::exchange(m_form, nullptr); }

private:
    T* m_form = nullptr;
    ReturnWindow m_returnWindow = nullptr;
};

} // namespace birzha

using birzha::TForm;
