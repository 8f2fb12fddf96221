#pragma once

#include "core/journal/GameSummary.h"
#include "core/journal/JournalFollower.h"
#include "ui/framework/Forms.h"
#include "ui/framework/ReadingProgress.h"
#include "ui/framework/TextGrid.h"

#include <functional>

class QLabel;
class QPrinter;
class QPushButton;

namespace birzha {

// The summary of the game: every deal of the journal, oldest first, under the six column titles, and
// beneath it the totals per state and per resource; "Отчёт об игре…" writes them to a PDF, "Печать…"
// prints the same report; "Закрыть".
class SummaryTableForm : public TForm
{
    Q_OBJECT
public:
    SummaryTableForm(const QString& name, const QString& caption, Frame frame);

    TextGrid* StringGrid1; // [the deals: Время, Гос-во продавец, Гос-во покупатель, Тип ресурса, Кол-во, Цена]
    TextGrid* StateTotalsGrid;    // a row per state and the row of the whole game
    TextGrid* ResourceTotalsGrid; // a row per resource of the catalogue, then "прочее"
    QLabel* BalanceLabel;         // the deals between states: bought = sold
    QLabel* ReportLabel;          // where the last report went
    ReadingProgress* ReadingLine; // "Чтение журнала… 45 %" while the history is read
    QPushButton* BitBtn2;         // "Отчёт об игре…"
    QPushButton* BitBtn3;         // "Печать…"
    QPushButton* BitBtn1;         // "Закрыть"

    const GameSummary& summary() const { return m_summary; }

    // Asks the operator where to write the report; an empty answer cancels. Tests answer instead.
    std::function<QString()> chooseReportFile;
    // Asks the operator for the printer and its settings; false cancels. Tests answer instead.
    std::function<bool(QPrinter& printer)> choosePrinter;

public slots:
    // Writes the titles and takes the deals the journal gained since the last opening.
    void FormActivate() override;
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();

private:
    // While the history is still read on its thread, SoFar takes what has been read and the rest follows
    // when the reading ends; a report waits for the whole history.
    void takeNewEvents(JournalFollower::Ahead ahead);
    void showTotals();

    GameSummary m_summary;
    JournalPosition m_taken; // the events of the console's journal taken into the summary
};

} // namespace birzha
