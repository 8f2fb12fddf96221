#include "Forms.h"

#include "Unit1.h"
#include "Unit10.h"
#include "Unit11.h"
#include "Unit12.h"
#include "Unit13.h"
#include "Unit14.h"
#include "Unit15.h"
#include "Unit16.h"
#include "Unit17.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "Unit6.h"
#include "Unit7.h"
#include "Unit8.h"
#include "Unit9.h"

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

void showErrorBox(const QString& message)
{
    QWidget* parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("БИРЖА"), message, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

ErrorSink setErrorSink(ErrorSink sink)
{
    return std::exchange(errorSink(), std::move(sink));
}

void reportError(const QString& message)
{
    if (errorSink())
        errorSink()(message);
    else
        showErrorBox(message);
}

TForm::TForm(const QString& caption)
{
    setWindowTitle(caption);
    setModal(false);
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

TForm* TForm::returnWindow() const
{
    return m_returnWindow ? m_returnWindow : Form1;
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

void createForms()
{
    destroyForms();
    exchange = Exchange{};
    // TForm1's constructor runs its FormCreate; the hidden windows are made when first used.
    Form1 = new TForm1;
}

void destroyForms()
{
    Form17.destroy();
    Form16.destroy();
    Form15.destroy();
    Form14.destroy();
    Form13.destroy();
    Form12.destroy();
    Form11.destroy();
    Form10.destroy();
    Form9.destroy();
    Form8.destroy();
    Form7.destroy();
    Form6.destroy();
    Form5.destroy();
    Form4.destroy();
    Form3.destroy();
    Form2.destroy();
    delete std::exchange(Form1, nullptr);
    TForm::resetActivation();
}

} // namespace birzha
