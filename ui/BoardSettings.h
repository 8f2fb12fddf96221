#pragma once

#include <QString>

namespace birzha {

// What the operator chose for the public board, remembered from run to run in the user's
// configuration folder (board.conf beside windows.conf).
struct BoardSettings
{
    QString screen;                              // the projector board's screen, by name
    bool network = false;                        // the board on the local network
    QString address = QStringLiteral("0.0.0.0"); // where it listens: every address by default
    int port = 8080;
};

QString boardSettingsFile();
// A missing or unreadable file, and any line that is not a known key with a sound value, leave the
// defaults: the settings never stop the console.
BoardSettings loadBoardSettings();
// Throws the I/O message when the file cannot be written.
void saveBoardSettings(const BoardSettings& settings);

} // namespace birzha
