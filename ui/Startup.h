#pragma once

// The console's start-up and end, shared by the program (app/main.cpp) and the start-up benchmark,
// so that the benchmark measures exactly what the program does.

namespace birzha {

// Names the application and reads the system's decimal separator, once, before any window.
void prepareApplication();

// The steps on the data folder (the current directory), run before the windows are made, in this
// order. Each says what it found: a refusal on the error output and in a message box, a note in a
// message box once the main window is up (on the error output alone where no screen shows boxes).
//
// Takes the folder for this console. Returns false when another console holds it: the reason has
// been said and the program ends without touching anything.
bool lockDataFolder();
// Finishes a change of several files (an order completion) that a crash interrupted.
void finishInterruptedCompletion();
// Removes the temporary files of writes that a crash interrupted; only with the folder locked.
void removeLeftoverFiles();
// Says which file is used for a data name written in several spellings, and which are not.
void noteFileSpellings();

// Creates the windows (the main window; the others at their first use) and makes the main window
// visible; the event loop then activates it. The notes of the steps above are shown then.
void startConsole();
// Destroys the windows after the event loop has ended and gives the data folder free.
void finishConsole();

} // namespace birzha
