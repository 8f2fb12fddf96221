#pragma once

#include "ui/windows/ResourceValues.h"

// The world prices, as "cena" holds them; nothing typed here is saved.
class TForm7 : public birzha::ResourceValuesForm
{
    Q_OBJECT
public:
    TForm7();
};

extern birzha::LazyForm<TForm7> Form7;
