#pragma once

#include "ui/Forms.h"
#include "ui/TextGrid.h"

class QPushButton;

namespace birzha {

// The summary table of deals: six column titles over 499 rows that nothing fills yet, and "Закрыть".
class SummaryTableForm : public TForm
{
    Q_OBJECT
public:
    SummaryTableForm(const QString& caption, Frame frame);

    TextGrid* StringGrid1; // [the deals: Время, Гос-во продавец, Гос-во покупатель, Тип ресурса, Кол-во, Цена]
    QPushButton* BitBtn1;  // "Закрыть"

public slots:
    void FormActivate() override;
    void BitBtn1Click();
};

} // namespace birzha
