#pragma once

// The console's start-up and end, shared by the program (app/main.cpp) and the start-up benchmark,
// so that the benchmark measures exactly what the program does.

namespace birzha {

// Names the application and reads the system's decimal separator, once, before any window.
void prepareApplication();
// Creates the windows (the main window; the others at their first use) and makes the main window
// visible; the event loop then activates it.
void startConsole();
// Offers back the bids of a run that did not end normally, then records this run's start in the
// operations journal. Runs once, after startConsole.
void offerBoardsBack();
// The question asked when the last run ended without "Выход" and left bids on the boards.
inline constexpr char16_t RestoreBoardsQuestion[] =
    u"Программа была завершена аварийно. Восстановить заявки на досках?";
// Destroys the windows after the event loop has ended.
void finishConsole();

} // namespace birzha
