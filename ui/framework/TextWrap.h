#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class QPaintDevice;

namespace birzha {

// The lines a text takes in `width` of `font` (measured for `device`, the screen when none): broken
// between words, inside a word only when the word alone is wider. Nothing is cut: the lines run
// together are the text.
QStringList wrappedLines(const QString& text, const QFont& font, qreal width, QPaintDevice* device = nullptr);

} // namespace birzha
