/*
 * Declares a form with a default constructor and its global.
 */
#pragma once

#include "Forms.h"

class TForm9 : public TForm
{
    Q_OBJECT
public:
    TForm9();
};

extern TForm9* Form9;
