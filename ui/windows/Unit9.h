#pragma once

#include "ui/summary/SummaryTable.h"

// The same summary table in an ordinary sizeable window; nothing opens it yet.
class TForm9 : public birzha::SummaryTableForm
{
    Q_OBJECT
public:
    TForm9();
};

extern birzha::LazyForm<TForm9> Form9;
