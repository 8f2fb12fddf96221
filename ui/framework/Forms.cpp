#include "ui/framework/Forms.h"

#include "core/base/SettingsFile.h"
#include "core/journal/Journal.h"
#include "ui/framework/Controls.h"
#include "ui/framework/Mnemonics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSpacerItem>
#include <QTranslator>
#include <QWindow>
#include <cstdio>

namespace birzha {

namespace {

TForm* s_lastActive = nullptr;
int s_errorsReported = 0; // tells a handler whether what it called was refused

// Room that a window manager's title bar takes beside the title: the icon and the frame's buttons.
constexpr int TitleBarRoom = 160;

ErrorSink& errorSink()
{
    static ErrorSink sink;
    return sink;
}

ConfirmSink& confirmSink()
{
    static ConfirmSink sink;
    return sink;
}

HelpOpener s_helpOpener = nullptr;

// A message box sizes itself to its text, and a short message ("File not found") leaves no room for
// the title: a spacer across the bottom of its grid holds it open.
void widenForTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + TitleBarRoom;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

void showErrorBox(const QString& message, const QString& detail)
{
    QWidget* parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("БИРЖА"), message, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.setInformativeText(detail);
    widenForTitle(box);
    box.exec();
}

bool askInBox(const QString& question, const QString& detail, bool yesIsSafe)
{
    QWidget* parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Question, QStringLiteral("БИРЖА"), question, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setObjectName(QStringLiteral("ConfirmBox"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Нет"));
    // What follows cannot be undone: Enter and Escape both keep things as they are.
    const QMessageBox::StandardButton safe = yesIsSafe ? QMessageBox::Yes : QMessageBox::No;
    box.setDefaultButton(safe);
    box.setEscapeButton(safe);
    box.setInformativeText(detail);
    widenForTitle(box);
    return box.exec() == QMessageBox::Yes;
}

// The places read from the file (or recorded since); loaded at first need.
struct WindowPlaces
{
    bool loaded = false;
    bool changed = false;
    QHash<QString, QRect> places; // the window's inside (QWidget::geometry), by window name
};

// A window's place in the settings file: "<window>.place=<x> <y> <width> <height>".
const QString PlaceKey = QStringLiteral(".place");

QRect placeFromText(const QString& text)
{
    const QStringList parts = text.split(u' ');
    if (parts.size() != 4)
        return {};
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok)
            return {};
    }
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

QString placeText(const QRect& place)
{
    return QStringLiteral("%1 %2 %3 %4").arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height());
}

WindowPlaces& windowPlaces()
{
    static WindowPlaces places;
    if (!places.loaded) {
        places.loaded = true;
        const SettingsFile& file = consoleSettings();
        if (!file.note().isEmpty())
            std::fprintf(stderr, "%s\n", file.note().toLocal8Bit().constData());
        for (auto it = file.values().cbegin(); it != file.values().cend(); ++it) {
            if (!it.key().endsWith(PlaceKey))
                continue;
            const QRect place = placeFromText(it.value());
            if (place.isValid())
                places.places.insert(it.key().chopped(PlaceKey.size()), place);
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

bool speakRussian()
{
    static QTranslator translator;
    if (!translator.isEmpty())
        return true;
    if (!translator.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(&translator);
    return true;
}

QString windowPlacesFile()
{
    return consoleSettings().path();
}

void saveWindowPlaces()
{
    WindowPlaces& memory = windowPlaces();
    if (!memory.changed)
        return;
    SettingsFile& file = consoleSettings();
    for (auto it = memory.places.cbegin(); it != memory.places.cend(); ++it)
        file.setValue(it.key() + PlaceKey, placeText(it.value()));
    // A place that cannot be kept costs nothing: the window opens at its default place next time.
    if (file.changed())
        file.save();
    memory.changed = false;
}

void forgetWindowPlaces()
{
    windowPlaces() = WindowPlaces{};
    consoleSettings().load();
}

ErrorSink setErrorSink(ErrorSink sink)
{
    return std::exchange(errorSink(), std::move(sink));
}

void reportError(const QString& message, const QString& detail)
{
    ++s_errorsReported;
    if (errorSink())
        errorSink()(message, detail);
    else
        showErrorBox(message, detail);
}

void setHelpOpener(HelpOpener opener)
{
    s_helpOpener = opener;
}

ConfirmSink setConfirmSink(ConfirmSink sink)
{
    return std::exchange(confirmSink(), std::move(sink));
}

bool confirm(const QString& question, const QString& detail, bool yesIsSafe)
{
    if (confirmSink())
        return confirmSink()(question, detail);
    return askInBox(question, detail, yesIsSafe);
}

TForm::TForm(const QString& caption)
{
    setWindowTitle(caption);
    setModal(false);
    answerLatinLayout();
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] { enterPressed(); });
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] { mainActionPressed(); });
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, [this] {
        if (s_helpOpener)
            guarded([this] { s_helpOpener(this); });
    });
}

void TForm::setLookupField(QWidget* field, QAbstractButton* lookup)
{
    m_lookups.append({field, lookup});
}

void TForm::setMainAction(QAbstractButton* button)
{
    m_mainAction = button;
    if (m_actionNote)
        return;
    m_actionNote = makeLabel(this, "ActionNote", QString(), {.color = Maroon, .bold = true});
    m_actionNote->setWordWrap(true);
    m_actionNote->hide();
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->addWidget(m_actionNote);
    else if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(m_actionNote, grid->rowCount(), 0, 1, grid->columnCount());
}

void TForm::enterPressed()
{
    QWidget* focus = focusWidget();
    if (!focus)
        return;
    if (auto* button = qobject_cast<QAbstractButton*>(focus)) {
        const bool choice = button->isCheckable();
        guarded([button] { button->click(); });
        if (choice) // a choice made, the next field follows
            focusNextChild();
        return;
    }
    // The box of a drop-down list is its own field.
    QWidget* field = qobject_cast<QComboBox*>(focus->parentWidget()) ? focus->parentWidget() : focus;
    QAbstractButton* lookup = nullptr;
    for (const auto& [f, button] : std::as_const(m_lookups))
        if (f == field)
            lookup = button;
    if (lookup && lookup->isEnabled() && lookup->isVisible()) {
        const int refused = s_errorsReported;
        lookup->click();
        if (s_errorsReported != refused)
            return; // the operator mends the number where it is
    }
    focusNextChild();
    if (lookup && focusWidget() == lookup)
        focusNextChild(); // the number is looked up already
}

void TForm::mainActionPressed()
{
    if (!m_actionNote)
        return;
    QAbstractButton* action = mainAction();
    QString why = mainActionBlocked();
    if (why.isEmpty() && action && (!action->isVisible() || !action->isEnabled()))
        why = QStringLiteral("«%1» сейчас недоступно").arg(plainCaption(action).trimmed());
    sayWhy(why);
    if (why.isEmpty() && action)
        action->click();
}

void TForm::sayWhy(const QString& why)
{
    if (!m_actionNote)
        return;
    m_actionNote->setText(why);
    m_actionNote->setVisible(!why.isEmpty());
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

QWidget* TForm::firstField() const
{
    if (m_firstField)
        return m_firstField;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isEnabled() && w->isVisibleTo(this) &&
            isAncestorOf(w))
            return w;
    }
    return nullptr;
}

void TForm::focusFirstField()
{
    if (QWidget* field = firstField(); field && field->isEnabled()) {
        field->setFocus(Qt::TabFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            edit->selectAll();
    }
}

void TForm::resetTabStops()
{
    const QList<QAbstractButton*> buttons = findChildren<QAbstractButton*>();
    const auto exclusive = [](const QAbstractButton* b) { return b->isCheckable() && b->autoExclusive(); };
    for (const QAbstractButton* checked : buttons) {
        if (!exclusive(checked) || !checked->isChecked())
            continue;
        for (QAbstractButton* b : buttons) {
            if (!exclusive(b) || b->parentWidget() != checked->parentWidget())
                continue;
            const int policy = b->focusPolicy();
            b->setFocusPolicy(
                static_cast<Qt::FocusPolicy>(b == checked ? policy | Qt::TabFocus : policy & ~Qt::TabFocus));
        }
    }
}

void TForm::makeVisible()
{
    bringToFront();
}

void TForm::bringToFront()
{
    // A window manager stacks a transient window above the window it belongs to, so that a click on
    // the main window cannot bury it. The owner is set while the window is hidden: it takes effect
    // when the window is mapped.
    if (!m_isMain && !isVisible()) {
        TForm* owner = returnWindow();
        if (owner && owner != this && owner->windowHandle()) {
            winId();
            windowHandle()->setTransientParent(owner->windowHandle());
        }
    }
    show();
    raise();
    activateWindow();
}

void TForm::closeForm()
{
    if (m_isMain) {
        journal(consoleEvent(EventKind::Ended));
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
    // Every opening, not only the first, puts the inside back where it was left: left to the toolkit, a
    // dialog shown again is placed by its frame from an estimate of it, and comes back lower.
    if (visible && !isVisible())
        takePlace();
    QDialog::setVisible(visible);
}

void TForm::takePlace()
{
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
        if (m_actionNote)
            m_actionNote->hide();
        guarded([this] { FormActivate(); });
        resetTabStops();
        if (!m_isMain)
            focusFirstField();
    }
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
        // The window's own background looks the same active and inactive, so it is not redrawn as a
        // whole: its controls are told, and each redraws itself where its look changes.
        for (QObject* child : children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget && widget->isVisible() && !widget->isWindow())
                QCoreApplication::sendEvent(widget, event);
        }
        return true;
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
