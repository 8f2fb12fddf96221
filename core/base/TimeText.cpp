#include "core/base/TimeText.h"

#include "core/base/Encoding.h"

#include <QLocale>

namespace birzha {

namespace {

// Characters that belong to a time-zone part and go with it: the blanks around it, and the
// brackets or comma that some locales put around or before it ("H:mm:ss (t)", "h:mm:ss AP, t").
bool joinsZone(QChar c)
{
    return c == u' ' || c == u'\u00a0' || c == u'\u202f' || c == u'(' || c == u')' || c == u'[' || c == u']' ||
           c == u',';
}

} // namespace

QString timeFormatWithoutZone(const QString& format)
{
    QString result = format;
    bool quoted = false;
    for (qsizetype i = 0; i < result.size(); ++i) {
        if (result[i] == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || result[i] != u't')
            continue;
        qsizetype end = i;
        while (end < result.size() && result[end] == u't')
            ++end;
        qsizetype begin = i;
        while (begin > 0 && joinsZone(result[begin - 1]))
            --begin;
        while (end < result.size() && joinsZone(result[end]))
            ++end;
        const bool between = begin > 0 && end < result.size();
        result.replace(begin, end - begin, between ? QStringLiteral(" ") : QString());
        i = begin - 1 + (between ? 1 : 0);
    }
    return result.trimmed();
}

QString timeText(const QTime& time, const QLocale& locale)
{
    QString text = locale.toString(time, timeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat)));
    // Newer locale data put a narrow no-break space before a day-period marker ("9:05:07 AM"), which
    // the order file's code page lacks; it and the wide no-break space become a plain space, so that
    // a stamp reads the same whichever locale data the system has.
    text.replace(u'\u202f', u' ').replace(u'\u00a0', u' ');
    // A locale whose time text the order file cannot hold (day-period markers in Korean or Arabic
    // script) would make every booking fail; such a time is stamped in 24-hour form instead.
    if (!isStorable(text))
        return time.toString(QStringLiteral("HH:mm:ss"));
    return text;
}

QString timeText(const QTime& time)
{
    return timeText(time, QLocale::system());
}

QString timeTextNow()
{
    return timeText(QTime::currentTime());
}

} // namespace birzha
