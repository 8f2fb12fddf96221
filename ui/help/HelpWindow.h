#pragma once

#include "ui/framework/Forms.h"

class QLabel;
class QPushButton;
class QTextBrowser;

// "Справка": the operator's guide, compiled into the program, in a window of its own. It opens with F1
// in any window of the console and with "Справка" in the main window, and goes back, when closed, to the
// window it was opened from. Nothing in it reaches outside the program: no link is followed and no
// picture or other resource is fetched.
class THelpForm : public TForm
{
    Q_OBJECT
public:
    THelpForm();

    QTextBrowser* Guide;      // [the guide]
    QLabel* AboutText;        // [the program's name and version, once asked for]
    QPushButton* AboutButton; // "О программе"
    QPushButton* CloseButton; // "Закрыть"

    // Opens the guide from the window where the operator asked for it, which closing it goes back to;
    // an open guide only comes to the front.
    void openFrom(TForm* window);

public slots:
    void AboutButtonClick();
    void CloseButtonClick();
};

extern birzha::LazyForm<THelpForm> FormHelp;

namespace birzha {
// The guide's Markdown text, as compiled into the program.
QString guideText();
} // namespace birzha
