/*
 * Declares the Form4 window and the global pointer to it.
 */
#pragma once

#include "Forms.h"

class TForm4 : public TForm
{
    Q_OBJECT
public:
    TForm4();
};

extern TForm4* Form4;
