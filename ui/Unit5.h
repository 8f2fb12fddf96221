/*
 * Declares the Form5 window and the global pointer to it.
 */
#pragma once

#include "Forms.h"

class TForm5 : public TForm
{
    Q_OBJECT
public:
    TForm5();
};

extern TForm5* Form5;
