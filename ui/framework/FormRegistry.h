#pragma once

// The registry of the console's seventeen windows: which exist, and in which order they are made
// and destroyed.

namespace birzha {

// Starts the program's windows: the main window, and the others hidden (each made at its first use),
// with a fresh exchange state. destroyForms undoes it, so that each test starts like a fresh program.
void createForms();
void destroyForms();

} // namespace birzha
