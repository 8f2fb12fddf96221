/*
 * Declares a TForm subclass and the global pointer naming its instance.
 */
#pragma once

#include "Forms.h"

class TForm8 : public TForm
{
    Q_OBJECT
public:
    TForm8();
};

extern TForm8* Form8;
