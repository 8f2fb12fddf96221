/*
 * Summary table window that adds only its constructor to the base.
 */
#pragma once

#include "ui/summary/SummaryTable.h"

class TForm8 : public birzha::SummaryTableForm
{
    Q_OBJECT
public:
    TForm8();
};

extern birzha::LazyForm<TForm8> Form8;
