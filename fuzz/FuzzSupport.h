#pragma once

// Shared by the fuzz targets: a private current folder for the data files, a fast way to put the
// input into one of them, and checks that stop the run with a readable reason.

#include "core/base/Error.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fuzz {

// Makes a fresh temporary folder the current directory (once per process; removed at exit).
void enterScratchFolder();

// Replaces the named file in the current directory with the given bytes (plain write, no sync:
// the readers are what is under test, not the writers' durability).
void writeFile(const char* name, const void* data, std::size_t size);
inline void writeFile(const char* name, const QByteArray& bytes)
{
    writeFile(name, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Stops the run (abort, so libFuzzer keeps the input) when a property does not hold.
[[noreturn]] void fail(const char* what, const QString& detail = {});
inline void check(bool condition, const char* what, const QString& detail = {})
{
    if (!condition)
        fail(what, detail);
}

// The bytes of the data a reader sees: everything before the first byte 26.
std::string_view dataPart(const std::uint8_t* data, std::size_t size);

// Lines of a data part by the reading rule, written independently of the core: LF ends a line,
// every CR is dropped, a last line without LF still counts, nothing after the last LF is no line.
std::vector<QByteArray> referenceLines(std::string_view data);

// The value rounded to 15 significant digits, computed by the C library (not by the core). The few
// largest doubles, whose rounding leaves the double range, are written rounded toward zero instead:
// they give +-1.79769313486231E308.
double round15(double value);

// Bit-identical comparison of doubles (tells -0 from 0).
bool sameBits(double a, double b);
// What a value written to a file reads back as: the same bits, except that a zero comes back as a
// zero of either sign (the text "0" carries none).
bool sameReadBack(double got, double expected);

// A text as a number message quotes it: at most its first 60 characters, then "…".
inline QString quoted(const QString& text)
{
    return text.size() > 60 ? text.left(60) + u'\u2026' : text;
}

} // namespace fuzz
