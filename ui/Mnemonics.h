#pragma once

#include <QString>

class QAbstractButton;

namespace birzha {

// The Alt-letters of the console's buttons, kept in one table (ui/Mnemonics.cpp) so that the letters of
// a window are chosen side by side and never clash. A letter is a Cyrillic letter of the caption, which
// works with the Russian keyboard layout.
//
// The caption with its letter marked ('&' before the letter's first occurrence); a caption that has no
// letter in the table comes back as it is. window and control are object names.
QString withMnemonic(const QString& window, const QString& control, const QString& caption);

// The caption as the operator reads it, without the mark.
QString plainCaption(const QAbstractButton* button);
QString plainCaption(const QString& caption);

} // namespace birzha
