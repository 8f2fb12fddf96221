#pragma once

#include <QString>

namespace birzha {

// What the operator chose for the public board, remembered from run to run in the console's settings
// file (consoleSettings()) under the keys board.screen, board.network, board.address, board.port and
// board.participants.
struct BoardSettings
{
    QString screen;                              // the projector board's screen, by name
    bool network = false;                        // the board on the local network
    QString address = QStringLiteral("0.0.0.0"); // where it listens: every address by default
    int port = 8080;
    bool participants = false; // the states' delegations may send bids from their phones (needs the network)
};

// A missing key, or one without a sound value, leaves its default: the settings never stop the
// console.
BoardSettings loadBoardSettings();
// Keeps the choices in the settings file and writes it. Returns why it could not, empty when written;
// a choice that is not kept costs nothing but the default next time.
QString saveBoardSettings(const BoardSettings& settings);

} // namespace birzha
