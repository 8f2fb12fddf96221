#include "ui/framework/FormRegistry.h"

#include "core/journal/Journal.h"
#include "ui/board/BoardControl.h"
#include "ui/board/InboxWindow.h"
#include "ui/board/NetworkBoard.h"
#include "ui/board/ParticipantCodesWindow.h"
#include "ui/board/ProjectorBoard.h"
#include "ui/framework/Forms.h"
#include "ui/help/HelpWindow.h"
#include "ui/journal/JournalWindow.h"
#include "ui/windows/Unit1.h"
#include "ui/windows/Unit10.h"
#include "ui/windows/Unit11.h"
#include "ui/windows/Unit12.h"
#include "ui/windows/Unit13.h"
#include "ui/windows/Unit14.h"
#include "ui/windows/Unit15.h"
#include "ui/windows/Unit16.h"
#include "ui/windows/Unit17.h"
#include "ui/windows/Unit2.h"
#include "ui/windows/Unit3.h"
#include "ui/windows/Unit4.h"
#include "ui/windows/Unit5.h"
#include "ui/windows/Unit6.h"
#include "ui/windows/Unit7.h"
#include "ui/windows/Unit8.h"
#include "ui/windows/Unit9.h"

namespace birzha {

namespace {

TForm* mainWindow()
{
    return Form1;
}

TForm* bookedOrders()
{
    return Form15.get();
}

TForm* boardControl()
{
    return FormBoardControl.get();
}

} // namespace

void createForms()
{
    destroyForms();
    exchange = Exchange{};
    // Closing a secondary window hands activation back to the window it is opened from: the main
    // window, except the order window, which goes back to the booked-orders list (made with it).
    Form2.setReturnWindow(mainWindow);
    Form3.setReturnWindow(mainWindow);
    Form4.setReturnWindow(mainWindow);
    Form5.setReturnWindow(mainWindow);
    Form6.setReturnWindow(mainWindow);
    Form7.setReturnWindow(mainWindow);
    Form8.setReturnWindow(mainWindow);
    Form9.setReturnWindow(mainWindow);
    Form10.setReturnWindow(mainWindow);
    Form11.setReturnWindow(mainWindow);
    Form12.setReturnWindow(mainWindow);
    Form13.setReturnWindow(mainWindow);
    Form14.setReturnWindow(mainWindow);
    Form15.setReturnWindow(mainWindow);
    Form16.setReturnWindow(bookedOrders);
    Form17.setReturnWindow(mainWindow);
    FormJournal.setReturnWindow(mainWindow);
    FormBoardControl.setReturnWindow(mainWindow);
    FormParticipantCodes.setReturnWindow(boardControl);
    FormInbox.setReturnWindow(mainWindow);
    // The guide goes back to the window it is opened from (THelpForm::openFrom), the main window
    // until then; F1 opens it from any window.
    FormHelp.setReturnWindow(mainWindow);
    setHelpOpener([](TForm* from) { FormHelp->openFrom(from); });
    // A journal line that cannot be written is said once; the action itself has completed.
    setJournalFailureSink([](const QString& message, const QString& detail) { reportError(message, detail); });
    // TForm1's constructor runs its FormCreate; the hidden windows are made when first used.
    Form1 = new TForm1;
}

void destroyForms()
{
    // The network board ends with the console's windows; the projector board is no operator window
    // and goes back to no window.
    networkBoard().stop();
    FormInbox.destroy();
    FormHelp.destroy();
    FormBoard.destroy();
    FormParticipantCodes.destroy();
    FormBoardControl.destroy();
    FormJournal.destroy();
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
