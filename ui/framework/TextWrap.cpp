/*
 * Breaks a text into lines by letting QTextLayout place the breaks and copying each line's range
 * out of the original string.
 */
#include "ui/framework/TextWrap.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>

namespace birzha {

QStringList wrappedLines(const QString& text, const QFont& font, qreal width, QPaintDevice* device)
{
    const QFontMetricsF metrics = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
    // An empty text or one that fits comes back as a single line, so the list is not empty and no
    // layout is built.
    if (text.isEmpty() || metrics.horizontalAdvance(text) <= width)
        return {text};
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A zero or negative width becomes 1.
        line.setLineWidth(std::max<qreal>(1, width));
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

} // namespace birzha
