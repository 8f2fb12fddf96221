#include "ui/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>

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

} // namespace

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
