#include "Unit3.h"

TForm3* Form3 = nullptr;

TForm3::TForm3() : TForm(QStringLiteral("Заявка на покупку"))
{
    setObjectName(QStringLiteral("Form3"));
}
