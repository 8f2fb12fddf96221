#pragma once

#include <QString>

class QAbstractButton;

namespace birzha {

// The Alt-letters of the console's buttons, kept in one table (ui/framework/Mnemonics.cpp) so that the letters of
// a window are chosen side by side and never clash. A letter is a Cyrillic letter of the caption, which
// works with the Russian keyboard layout.
//
// The caption with its letter marked ('&' before the letter's first occurrence); a caption that has no
// letter in the table comes back as it is. window and control are object names.
QString withMnemonic(const QString& window, const QString& control, const QString& caption);

// The key at the place of a Cyrillic letter on the standard Russian keyboard (У is where E is, Ж where
// ';' is), as Qt names the key of the Latin layout; 0 for any other character.
int latinKeyOf(QChar letter);
// An operator switches layouts all day: with the Latin layout in force, Alt and the key of a button's
// Cyrillic letter reach the program as Alt and that key's Latin character. Once this is called, the
// active window's button whose letter sits on that key answers it too, as it answers its own letter
// (pressed at once, only while it can be pressed). Alt with a key that no letter of the window claims
// under either layout is left alone. Installs itself once for the application; any later call does
// nothing.
void answerLatinLayout();

// The caption as the operator reads it, without the mark.
QString plainCaption(const QAbstractButton* button);
QString plainCaption(const QString& caption);

} // namespace birzha
