#pragma once

#include "ui/windows/ResourceValues.h"

// The quota editor: "принять" rewrites the quota file with the eleven quotas.
class TForm10 : public birzha::ResourceEditorForm
{
    Q_OBJECT
public:
    TForm10();
};

extern birzha::LazyForm<TForm10> Form10;
