/*
 * Keeps the public board's settings in a small key=value text file between runs. Loading starts
 * from the struct's defaults and overwrites one field for each line it accepts, so a partial file
 * gives partial settings rather than an error. Saving writes the same four keys the loader looks
 * for, and is the side that throws.
 */
#include "ui/BoardSettings.h"

#include "core/DataFiles.h"
#include "core/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace birzha {

namespace {

// A settings file is a handful of short lines; anything larger is no file of ours.
constexpr qint64 MaxSettingsBytes = 4096;

} // namespace

QString boardSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/birzha/board.conf");
}

BoardSettings loadBoardSettings()
{
    BoardSettings settings;
    const QString path = boardSettingsFile();
    const QFileInfo info(path);
    if (!info.exists() || info.size() > MaxSettingsBytes)
        return settings;
    QByteArray bytes;
    try {
        bytes = readWholeFile(path);
    } catch (const Error&) {
        return settings;
    }
    // Checked again on the bytes read, as the file can grow after its size was taken.
    if (bytes.size() > MaxSettingsBytes)
        return settings;
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        // For "port=8080" eq is 4, giving key "port" and value "8080"; a line without '=' gives -1
        // and one with an empty key gives 0.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        bool ok = false;
        if (key == QLatin1StringView("screen"))
            settings.screen = value;
        else if (key == QLatin1StringView("network"))
            settings.network = value == QLatin1StringView("on");
        else if (key == QLatin1StringView("address") && !value.isEmpty())
            settings.address = value;
        else if (key == QLatin1StringView("port")) {
            const int port = value.toInt(&ok);
            // "port=70000" or "port=abc" leaves the port as it was.
            if (ok && port > 0 && port <= 65535)
                settings.port = port;
        }
    }
    return settings;
}

void saveBoardSettings(const BoardSettings& settings)
{
    const QString path = boardSettingsFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // One value a line: a line break inside a value would make a key of its own.
    const auto clean = [](QString text) { return text.replace(u'\n', u' ').replace(u'\r', u' '); };
    const QString text =
        QStringLiteral("screen=%1\nnetwork=%2\naddress=%3\nport=%4\n")
            .arg(clean(settings.screen), settings.network ? QStringLiteral("on") : QStringLiteral("off"),
                 clean(settings.address))
            .arg(settings.port);
    // QSaveFile replaces the old file only at commit, so a failed save leaves the previous
    // settings whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw Error(QStringLiteral("Настройки табло не сохранены: %1").arg(file.errorString()), path);
}

} // namespace birzha
