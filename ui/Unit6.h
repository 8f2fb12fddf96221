/*
 * Declares the Form6 window and the global name it is reached by.
 */
#pragma once

#include "Forms.h"

class TForm6 : public TForm
{
    Q_OBJECT
public:
    TForm6();
};

extern TForm6* Form6;
