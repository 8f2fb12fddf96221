/*
 * Declares the Form11 window and the global pointer to it.
 */
#pragma once

#include "Forms.h"

class TForm11 : public TForm
{
    Q_OBJECT
public:
    TForm11();
};

extern TForm11* Form11;
