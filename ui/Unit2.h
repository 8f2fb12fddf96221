#pragma once

#include "Forms.h"

class TForm2 : public TForm
{
    Q_OBJECT
public:
    TForm2();
};

extern TForm2* Form2;
