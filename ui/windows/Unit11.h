#pragma once

#include "ui/framework/Forms.h"

// The settings window: empty so far, and no control opens it.
class TForm11 : public TForm
{
    Q_OBJECT
public:
    TForm11();
};

extern birzha::LazyForm<TForm11> Form11;
