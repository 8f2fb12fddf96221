/*
 * Turns BoardSettings into text under five keys of the console's settings file and back. Loading
 * trims each value and keeps the struct's default for an empty address or an unusable port, while
 * saving writes the values as given.
 */
#include "ui/board/BoardSettings.h"

#include "core/base/SettingsFile.h"

namespace birzha {

namespace {

const QString ScreenKey = QStringLiteral("board.screen");
const QString NetworkKey = QStringLiteral("board.network");
const QString AddressKey = QStringLiteral("board.address");
const QString PortKey = QStringLiteral("board.port");
const QString ParticipantsKey = QStringLiteral("board.participants");

} // namespace

BoardSettings loadBoardSettings()
{
    const SettingsFile& file = consoleSettings();
    BoardSettings settings;
    settings.screen = file.value(ScreenKey).trimmed();
    // Only the exact text "on" switches it on: "ON", "1" or an empty value reads as off.
    settings.network = file.value(NetworkKey).trimmed() == QLatin1StringView("on");
    if (const QString address = file.value(AddressKey).trimmed(); !address.isEmpty())
        settings.address = address;
    settings.participants = file.value(ParticipantsKey).trimmed() == QLatin1StringView("on");
    bool ok = false;
    const int port = file.value(PortKey).trimmed().toInt(&ok);
    // Empty text fails toInt() and 65536 fails the range; both leave 8080.
    if (ok && port > 0 && port <= 65535)
        settings.port = port;
    return settings;
}

QString saveBoardSettings(const BoardSettings& settings)
{
    SettingsFile& file = consoleSettings();
    file.setValue(ScreenKey, settings.screen);
    file.setValue(NetworkKey, settings.network ? QStringLiteral("on") : QStringLiteral("off"));
    file.setValue(AddressKey, settings.address);
    file.setValue(PortKey, QString::number(settings.port));
    file.setValue(ParticipantsKey, settings.participants ? QStringLiteral("on") : QStringLiteral("off"));
    // Without a change the file is not written, and the empty result means success as well.
    return file.changed() ? file.save() : QString();
}

} // namespace birzha
