#include "kitchennote.h"

#include "log.h"

#include <QTextBoundaryFinder>

namespace zelu
{

QString boundedNote(const QString &note, const QString &from)
{
    if (note.size() <= maxNoteLength)
        return note;
    // Letters are found in the note's start only: a note of any length costs the same here.
    const QString head = note.left(maxNoteLength + 16);
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, head);
    letters.setPosition(maxNoteLength - 1); // one unit is left for the mark
    qsizetype end = letters.isAtBoundary() ? letters.position() : letters.toPreviousBoundary();
    if (end <= 0) {
        // One letter longer than the bound: cut in it rather than drop all, but never between
        // the two halves of a pair.
        end = maxNoteLength - 1;
        if (note.at(end - 1).isHighSurrogate())
            --end;
    }
    qCWarning(lcOrder).noquote() << "note of" << note.size() << "units from" << from << "cut to"
                                 << end << "for the kitchen; the whole note:" << note;
    return note.left(end) + QChar(noteCutMark);
}

} // namespace zelu
