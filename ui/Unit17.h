#pragma once

#include "Forms.h"

class TForm17 : public TForm
{
    Q_OBJECT
public:
    TForm17();
};

extern TForm17* Form17;
