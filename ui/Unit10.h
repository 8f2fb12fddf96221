/*
 * Declares the Form10 window, whose only declared member is its constructor.
 */
#pragma once

#include "Forms.h"

class TForm10 : public TForm
{
    Q_OBJECT
public:
    TForm10();
};

extern TForm10* Form10;
