/*
 * Declares the Form7 window and the global pointer to it.
 */
#pragma once

#include "Forms.h"

class TForm7 : public TForm
{
    Q_OBJECT
public:
    TForm7();
};

extern TForm7* Form7;
