#pragma once

#include "Forms.h"

class TForm15 : public TForm
{
    Q_OBJECT
public:
    TForm15();
};

extern TForm15* Form15;
