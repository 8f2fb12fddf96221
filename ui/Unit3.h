/*
 * Declares the Form3 window and the global pointer to it.
 */
#pragma once

#include "Forms.h"

class TForm3 : public TForm
{
    Q_OBJECT
public:
    TForm3();
};

extern TForm3* Form3;
