/*
 * Builds a bare 400 by 300 window without controls of its own.
 */
#include "ui/windows/Unit11.h"

birzha::LazyForm<TForm11> Form11;

TForm11::TForm11() : TForm(QStringLiteral("Настройка"))
{
    setObjectName(QStringLiteral("Form11"));
    resize(400, 300);
}
