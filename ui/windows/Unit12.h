#pragma once

#include "ui/windows/ResourceValues.h"

// The price editor: "принять" rewrites "cena" with the eleven world prices.
class TForm12 : public birzha::ResourceEditorForm
{
    Q_OBJECT
public:
    TForm12();
};

extern birzha::LazyForm<TForm12> Form12;
