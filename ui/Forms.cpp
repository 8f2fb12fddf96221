#include "ui/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHash>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>

namespace birzha {

namespace {

TForm* s_lastActive = nullptr;

ErrorSink& errorSink()
{
    static ErrorSink sink;
    return sink;
}

void showErrorBox(const QString& message, const QString& detail)
{
    QWidget* parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("БИРЖА"), message, QMessageBox::Ok, parent);
    box.setInformativeText(detail);
    box.exec();
}

// The places read from the file (or recorded since); loaded at first need.
struct WindowPlaces
{
    bool loaded = false;
    bool changed = false;
    QHash<QString, QRect> places; // the window's inside (QWidget::geometry), by window name
};

WindowPlaces& windowPlaces()
{
    static WindowPlaces places;
    if (!places.loaded) {
        places.loaded = true;
        const QSettings file(windowPlacesFile(), QSettings::IniFormat);
        const QStringList names = file.childGroups();
        for (const QString& name : names) {
            const QRect place = file.value(name + QStringLiteral("/place")).toRect();
            if (place.isValid())
                places.places.insert(name, place);
        }
    }
    return places;
}

// A window whose title bar would show on no screen, or too little of it to grab, is off screen. The
// title bar is taken as the band around the top edge of the window's inside.
bool onSomeScreen(const QRect& place)
{
    constexpr int TitleHeight = 24;
    constexpr int GrabWidth = 64;
    const QRect title(place.left(), place.top() - TitleHeight, place.width(), 2 * TitleHeight);
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        const QRect seen = screen->availableGeometry().intersected(title);
        if (seen.width() >= std::min(GrabWidth, title.width()) && seen.height() >= TitleHeight / 2)
            return true;
    }
    return false;
}

} // namespace

QString windowPlacesFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/birzha/windows.conf");
}

void saveWindowPlaces()
{
    WindowPlaces& memory = windowPlaces();
    if (!memory.changed)
        return;
    QSettings file(windowPlacesFile(), QSettings::IniFormat);
    for (auto it = memory.places.cbegin(); it != memory.places.cend(); ++it)
        file.setValue(it.key() + QStringLiteral("/place"), it.value());
    file.sync();
    memory.changed = false;
}

void forgetWindowPlaces()
{
    windowPlaces() = WindowPlaces{};
}

ErrorSink setErrorSink(ErrorSink sink)
{
    return std::exchange(errorSink(), std::move(sink));
}

void reportError(const QString& message, const QString& detail)
{
    if (errorSink())
        errorSink()(message);
    else
        showErrorBox(message, detail);
}

TForm::TForm(const QString& caption)
{
    setWindowTitle(caption);
    setModal(false);
}

void TForm::setFrame(Frame frame)
{
    switch (frame) {
    case Frame::FixedDialog:
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        break;
    case Frame::Sizeable:
        setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
        break;
    }
}

TForm::~TForm()
{
    if (isVisible())
        recordPlace();
    if (s_lastActive == this)
        s_lastActive = nullptr;
}

TForm* TForm::lastActive()
{
    return s_lastActive;
}

void TForm::resetActivation()
{
    s_lastActive = nullptr;
}

void TForm::makeVisible()
{
    if (isVisible())
        return;
    bringToFront();
}

void TForm::bringToFront()
{
    show();
    raise();
    activateWindow();
}

void TForm::closeForm()
{
    if (m_isMain) {
        hide();
        QCoreApplication::quit();
        return;
    }
    if (!isVisible())
        return;
    // A window closed in the background (the state list closes the bid windows it refreshed) leaves
    // the active window where it is.
    const QWidget* active = QApplication::activeWindow();
    const bool wasActive = !active || active == this;
    hide();
    // Not every platform activates another window when one hides: hand activation back explicitly.
    if (TForm* back = returnWindow(); wasActive && back && back != this && back->isVisible()) {
        back->raise();
        back->activateWindow();
    }
}

void TForm::setVisible(bool visible)
{
    if (visible && !m_placeTaken)
        takePlace();
    QDialog::setVisible(visible);
}

void TForm::takePlace()
{
    m_placeTaken = true;
    const auto found = windowPlaces().places.constFind(objectName());
    if (found == windowPlaces().places.cend())
        return;
    // A fixed-size window keeps its own size: its layout sets it again when it is shown.
    if (onSomeScreen(*found))
        setGeometry(*found);
    else
        resize(found->size());
}

void TForm::recordPlace() const
{
    if (objectName().isEmpty() || isMinimized())
        return;
    WindowPlaces& memory = windowPlaces();
    // The inside of the window, not its frame: the window manager puts the inside back exactly where
    // asked, while the frame's size is known only once the window manager has framed the window.
    const QRect place = geometry();
    if (memory.places.value(objectName()) == place)
        return;
    memory.places.insert(objectName(), place);
    memory.changed = true;
}

void TForm::hideEvent(QHideEvent* event)
{
    // A hide of the window system's own (minimising) is no place left.
    if (!event->spontaneous())
        recordPlace();
    QDialog::hideEvent(event);
}

bool TForm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && s_lastActive != this) {
        s_lastActive = this;
        guarded([this] { FormActivate(); });
    }
    return QDialog::event(event);
}

void TForm::closeEvent(QCloseEvent* event)
{
    event->ignore();
    closeForm();
}

void TForm::reject()
{
    // Escape closes a secondary window; the main window ends the program only by "Выход" or its close box.
    if (!m_isMain)
        closeForm();
}

} // namespace birzha
