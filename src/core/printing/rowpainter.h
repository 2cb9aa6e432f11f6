#pragma once

#include "printcommand.h"
#include "printerrecord.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <map>

namespace zelu::printing
{

// The family every printed text is drawn in; it holds Thai and Latin letters.
QString printFontFamily();
// The font of printed text at a pixel size: the print family first, then a family holding Chinese,
// Japanese and Korean letters (scripts/setup installs it), so a product named in those scripts
// prints too; any other letter comes from the system's own fallback (Lao from DejaVu Sans).
QFont printFont(double size, bool bold);

// One column handed to the row painter.
struct PrintColumn {
    QString text;
    PrintColumnAlign align = PrintColumnAlign::Left;
    double fontSize = 24;
    bool bold = false;
};

// Paints one row of columns for one printer: each column takes its share of the paper width by
// its relative width, and a text longer than its share flows onto further lines of the row. An
// amount or a count ("9,999,999.99", "-0.25", "12") is never cut: when it is wider than its share
// it takes the room it needs from the other columns of the row (their texts flow onto further
// lines instead), and only when the whole paper is too narrow is it drawn smaller. A
// line ends between words (Thai words too, which are written without blanks between them); only
// a word wider than the whole line is cut, and then between whole letters (a Thai vowel or tone
// mark stays on its consonant). Every line takes at least one letter, so the painter always ends
// and never drops text.
class PrintProcess
{
public:
    explicit PrintProcess(PrinterLocalStrongDataModel printer);

    QList<PrintColumn> columns;
    QList<double> widths;

    // The row as a picture as wide as the paper and as high as its lines (plus one dot), black
    // on white. Empties `columns` afterwards; `widths` stays for the caller to reset.
    QImage lineFeedImage(const EscPosStyle &style = {});

    // The texts of the row's lines, column by column, after wrapping: what lineFeedImage draws.
    QList<QStringList> wrapLines();

    // Pixel width of each column for the current widths.
    QList<double> columnPixelWidths() const;

    // The pixel width and font size each column is drawn with: its share of the paper, and its
    // own size, unless an amount needs more room than its share (see above).
    struct RowFit {
        QList<double> widths;
        QList<double> fontSizes;
    };
    RowFit fitRow();

    const PrinterLocalStrongDataModel &printer() const { return m_printer; }

private:
    // The lines one cell's text takes in a column `room` dots wide.
    QStringList wrapCell(const QString &text, double fontSize, double room);
    const QFont &font(double size, bool bold);
    // The width of `text` in that font, measured once per painter: a row's cells are measured to
    // wrap them and again to draw them, and a receipt repeats its quantities and amounts.
    double advance(double size, bool bold, const QString &text);

    PrinterLocalStrongDataModel m_printer;
    int m_width;
    std::map<std::pair<int, bool>, QFont> m_fonts;
    std::map<std::pair<int, bool>, QHash<QString, double>> m_advances;
};

// The longest start of `text`, in whole letters, that `fits` accepts, taking at least one letter
// when the text is not empty. `guess` is a first estimate of the number of UTF-16 units that fit.
// Exposed for tests of the cut rules.
qsizetype graphemeCut(const QString &text, qsizetype guess, const std::function<bool(const QString &)> &fits);

// Cuts one text into lines: its break opportunities and letters are found once, and each cut
// measures only starts about as long as the line it finds, so a text of any length is cut in
// time that grows with its length, never with its square.
class LineCutter
{
public:
    explicit LineCutter(const QString &text);

    // The end of the line that starts at `start` (a letter boundary): the longest start that
    // `fits` accepts and that ends where a line may end, after blanks (which are not measured) or
    // between two words. When not even the first word fits, the cut falls inside it, between
    // letters, at most `guess` UTF-16 units on. At least one letter is taken; the text's size
    // when `start` is at or past its end.
    qsizetype cut(qsizetype start, qsizetype guess, const std::function<bool(const QString &)> &fits) const;

private:
    QString m_text;
    QList<qsizetype> m_breaks;    // where a line may end, ascending, 0 left out
    QList<qsizetype> m_graphemes; // letter boundaries, 0 and the size included
};

// The longest start of `text` that `fits` accepts and that ends where a line may end: after
// blanks (which are not measured) or between two words. When not even the first word fits, the
// cut falls inside it, between letters (graphemeCut). Exposed for tests of the cut rules.
qsizetype wordCut(const QString &text, qsizetype guess, const std::function<bool(const QString &)> &fits);

} // namespace zelu::printing
