/*
 * Declares the Form12 window and the pointer other files reach it by.
 */
#pragma once

#include "Forms.h"

class TForm12 : public TForm
{
    Q_OBJECT
public:
    TForm12();
};

extern TForm12* Form12;
