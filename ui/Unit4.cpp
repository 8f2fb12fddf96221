#include "Unit4.h"

TForm4* Form4 = nullptr;

TForm4::TForm4() : TForm(QStringLiteral("Заявка на продажу"))
{
    setObjectName(QStringLiteral("Form4"));
}
