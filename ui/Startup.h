#pragma once

// The console's start-up and end, shared by the program (app/main.cpp) and the start-up benchmark,
// so that the benchmark measures exactly what the program does.

namespace birzha {

// Names the application and reads the system's decimal separator, once, before any window.
void prepareApplication();
// Creates the windows (the main window; the others at their first use) and makes the main window
// visible; the event loop then activates it.
void startConsole();
// Destroys the windows after the event loop has ended.
void finishConsole();

} // namespace birzha
