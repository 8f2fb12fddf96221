#pragma once

#include <QLocale>
#include <QString>
#include <QTime>

namespace birzha {

// The time of day in the system locale's long time format, without date and without time zone; in
// 24-hour "hh:mm:ss" when that text has characters the data files cannot hold.
QString timeText(const QTime& time);
QString timeTextNow();

// The same for a given locale, and the format it uses: the locale's long time format with its
// time-zone part ("t" and the blanks or brackets around it) taken out.
QString timeText(const QTime& time, const QLocale& locale);
QString timeFormatWithoutZone(const QString& format);

} // namespace birzha
