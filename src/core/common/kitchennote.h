#pragma once

#include <QString>

namespace zelu
{

// The longest note a line carries to the kitchen, in UTF-16 units: a ticket has room for a few
// lines of it, and a longer note (a paste, a device's fault) would only lengthen every ticket,
// summary and screen that shows the line.
inline constexpr qsizetype maxNoteLength = 500;

// The mark that ends a note that was cut.
inline constexpr char16_t noteCutMark = u'…';

// A line's note as it is taken, wherever it enters (a staff device, an online order, the till): a
// note of at most maxNoteLength units as it is; a longer one cut between whole letters (a Thai
// vowel or tone mark stays on its consonant) and ended by noteCutMark, within maxNoteLength, and
// written whole to the log with `from` (where it came from, which line). The line is taken either
// way.
QString boundedNote(const QString &note, const QString &from);

} // namespace zelu
