#include "rowpainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace zelu::printing
{

QString printFontFamily() { return QStringLiteral("Loma"); }

QFont printFont(double size, bool bold)
{
    QFont f;
    f.setFamilies({printFontFamily(), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

namespace
{
// Grapheme boundaries of a text, 0 and its length included.
QList<qsizetype> graphemeBoundaries(const QString &text)
{
    QList<qsizetype> bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    bounds.append(0);
    while (finder.toNextBoundary() != -1)
        bounds.append(finder.position());
    if (bounds.last() != text.size())
        bounds.append(text.size());
    return bounds;
}

Qt::Alignment qtAlign(PrintColumnAlign a)
{
    switch (a) {
    case PrintColumnAlign::Right:
        return Qt::AlignRight;
    case PrintColumnAlign::Center:
        return Qt::AlignHCenter;
    case PrintColumnAlign::Left:
        break;
    }
    return Qt::AlignLeft;
}

// A cell that holds one amount or count, read as a whole: never cut between its digits. Read
// without copying and stopping at the first letter that is no part of one, since it is asked of
// what is left of a long text at every line.
bool isAmountText(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto digit = [&](qsizetype k) { return k < n && text.at(k) >= u'0' && text.at(k) <= u'9'; };
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+'))
        ++i;
    if (!digit(i))
        return false;
    while (digit(i) || (i < n && text.at(i) == u','))
        ++i;
    if (i < n && text.at(i) == u'.') {
        ++i;
        if (!digit(i))
            return false;
        while (digit(i))
            ++i;
    }
    if (i < n && text.at(i) == u'%')
        ++i;
    return i == n;
}

} // namespace

qsizetype graphemeCut(const QString &text, qsizetype guess, const std::function<bool(const QString &)> &fits)
{
    const QList<qsizetype> bounds = graphemeBoundaries(text);
    if (bounds.size() < 2)
        return 0;
    // The last boundary at or before the estimate, never before the first letter.
    qsizetype i = 1;
    while (i + 1 < bounds.size() && bounds.at(i + 1) <= guess)
        ++i;
    // The estimate assumes letters of even width; take letters back until the start fits.
    while (i > 1 && !fits(text.left(bounds.at(i))))
        --i;
    return bounds.at(i);
}

LineCutter::LineCutter(const QString &text) : m_text(text)
{
    // The places a line may end: after a blank, and between two Thai words (Qt finds those with
    // the Thai dictionary of libthai). Found once for the whole text.
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, m_text);
    while (lines.toNextBoundary() != -1)
        if (lines.position() > 0)
            m_breaks.append(lines.position());
    m_graphemes = graphemeBoundaries(m_text);
}

qsizetype LineCutter::cut(qsizetype start, qsizetype guess, const std::function<bool(const QString &)> &fits) const
{
    const qsizetype size = m_text.size();
    if (start >= size)
        return size;
    guess = std::max<qsizetype>(guess, 1);
    // A start longer than this is taken not to fit without measuring it: the estimate comes from
    // the text's mean letter width, so a line of narrow letters still finds its end within it,
    // while an unbroken run of thousands of letters is never measured line after line.
    const qsizetype longest = 4 * guess + 64;
    // A start that ends in blanks is measured without them: they may hang past the edge.
    const auto startFits = [&](qsizetype end) {
        qsizetype e = end;
        while (e > start && m_text.at(e - 1).isSpace())
            --e;
        if (e - start > longest)
            return false;
        return fits(m_text.mid(start, e - start));
    };
    const auto firstBreak = std::upper_bound(m_breaks.cbegin(), m_breaks.cend(), start);
    const qsizetype first = firstBreak - m_breaks.cbegin();
    const qsizetype count = m_breaks.size();
    if (first < count && startFits(m_breaks.at(first))) {
        // Starts grow with every break: the last one that fits is found by doubling the step
        // from the first, then halving, so only starts about as long as the line are measured.
        qsizetype lo = first; // fits
        qsizetype hi = count; // breaks[hi ..) do not fit
        qsizetype step = 1;
        while (lo + step < hi) {
            if (startFits(m_breaks.at(lo + step))) {
                lo += step;
                step *= 2;
            } else {
                hi = lo + step;
                break;
            }
        }
        while (lo + 1 < hi) {
            const qsizetype mid = lo + (hi - lo) / 2;
            if (startFits(m_breaks.at(mid)))
                lo = mid;
            else
                hi = mid;
        }
        return m_breaks.at(lo);
    }
    // The first word alone is wider than the line: it is cut between letters, at the estimate or
    // before it, and after one letter at least.
    const qsizetype wordEnd = first < count ? m_breaks.at(first) : size;
    auto g = std::upper_bound(m_graphemes.cbegin(), m_graphemes.cend(), start);
    if (g == m_graphemes.cend())
        return size;
    const auto firstLetter = g;
    while (std::next(g) != m_graphemes.cend() && *std::next(g) <= std::min(start + guess, wordEnd))
        ++g;
    while (g != firstLetter && !fits(m_text.mid(start, *g - start)))
        --g;
    return *g;
}

qsizetype wordCut(const QString &text, qsizetype guess, const std::function<bool(const QString &)> &fits)
{
    return LineCutter(text).cut(0, guess, fits);
}

PrintProcess::PrintProcess(PrinterLocalStrongDataModel printer)
    : m_printer(std::move(printer)), m_width(printerWidthByPixel(m_printer))
{
}

const QFont &PrintProcess::font(double size, bool bold)
{
    const int px = std::max(1, int(std::lround(size)));
    auto it = m_fonts.find({px, bold});
    if (it == m_fonts.end())
        it = m_fonts.emplace(std::make_pair(px, bold), printFont(px, bold)).first;
    return it->second;
}

double PrintProcess::advance(double size, bool bold, const QString &text)
{
    const int px = std::max(1, int(std::lround(size)));
    QHash<QString, double> &known = m_advances[{px, bold}];
    auto it = known.constFind(text);
    if (it == known.cend())
        it = known.insert(text, QFontMetricsF(font(size, bold)).horizontalAdvance(text));
    return *it;
}

QList<double> PrintProcess::columnPixelWidths() const
{
    double sum = 0;
    for (double w : widths)
        sum += std::max(0.0, w);
    // The shares are of the whole part of the sum; a sum below 1 is taken as it is, and rows
    // without any width share the paper evenly.
    double total = std::floor(sum);
    if (total <= 0)
        total = sum;
    QList<double> px;
    for (qsizetype k = 0; k < columns.size(); ++k) {
        const double w = k < widths.size() ? std::max(0.0, widths.at(k)) : 0.0;
        px.append(total > 0 ? m_width * w / total : double(m_width) / double(std::max<qsizetype>(1, columns.size())));
    }
    return px;
}

PrintProcess::RowFit PrintProcess::fitRow()
{
    RowFit fit{columnPixelWidths(), {}};
    const QList<double> share = fit.widths;
    const qsizetype n = columns.size();
    QList<double> need(n, 0.0); // the width an amount cell takes whole; 0 for other cells
    for (qsizetype k = 0; k < n; ++k) {
        const PrintColumn &c = columns.at(k);
        fit.fontSizes.append(c.fontSize);
        const QString text = c.text.trimmed();
        if (isAmountText(text))
            need[k] = advance(c.fontSize, c.bold, text);
    }
    for (qsizetype k = 0; k < n; ++k) {
        double short_ = need.at(k) - fit.widths.at(k);
        if (need.at(k) <= 0 || short_ <= 0)
            continue;
        // Room comes from the nearest columns first: a text column keeps a third of its share
        // (its text flows onto more lines), an amount column what its own amount needs.
        for (qsizetype step = 1; step < n && short_ > 0; ++step) {
            for (const qsizetype j : {k - step, k + step}) {
                if (j < 0 || j >= n || short_ <= 0)
                    continue;
                const double keep = need.at(j) > 0 ? need.at(j)
                                    : columns.at(j).text.trimmed().isEmpty() ? 0.0
                                                                             : share.at(j) / 3.0;
                const double given = std::clamp(fit.widths.at(j) - keep, 0.0, short_);
                fit.widths[j] -= given;
                fit.widths[k] += given;
                short_ -= given;
            }
        }
        // Still too narrow: the amount is drawn smaller, whole.
        const PrintColumn &c = columns.at(k);
        const QString text = c.text.trimmed();
        double size = c.fontSize * fit.widths.at(k) / need.at(k);
        while (size > 1 && advance(size, c.bold, text) > fit.widths.at(k))
            size -= 1;
        if (short_ > 0)
            fit.fontSizes[k] = std::max(1.0, size);
    }
    return fit;
}

QStringList PrintProcess::wrapCell(const QString &text, double fontSize, double room)
{
    const QStringView whole = QStringView(text).trimmed();
    // An amount was given room for the whole of it.
    if (whole.isEmpty() || isAmountText(whole))
        return {text};
    // Measured at regular weight, as the shares were designed.
    const double m = advance(fontSize, false, whole.toString());
    if (m <= room)
        return {text};
    const QString s = whole.toString();
    // Letters per line if they were of even width: where each line's search begins.
    const qsizetype guess = qsizetype(std::floor(double(s.size()) * room / m)) - 1;
    const QFontMetricsF fm(font(fontSize, false));
    const auto fits = [&](const QString &part) { return fm.horizontalAdvance(part) <= room; };
    // The text's breaks are found once and each line measures only starts about its own length,
    // so a long note costs in proportion to its length.
    const LineCutter cutter(s);
    QStringList pieces;
    qsizetype start = 0;
    while (start < s.size()) {
        const QStringView rest = QStringView(s).mid(start);
        if (!pieces.isEmpty() && isAmountText(rest)) {
            pieces.append(rest.toString());
            break;
        }
        const qsizetype cut = cutter.cut(start, guess, fits);
        pieces.append(s.mid(start, cut - start));
        // Continuation lines start at their first letter.
        start = cut;
        while (start < s.size() && s.at(start).isSpace())
            ++start;
    }
    return pieces;
}

QList<QStringList> PrintProcess::wrapLines()
{
    const RowFit fit = fitRow();
    const qsizetype n = columns.size();
    QList<QStringList> cells;
    qsizetype count = 1;
    for (qsizetype k = 0; k < n; ++k) {
        cells.append(wrapCell(columns.at(k).text, fit.fontSizes.at(k), fit.widths.at(k)));
        count = std::max(count, cells.last().size());
    }
    QList<QStringList> lines;
    lines.reserve(count);
    for (qsizetype j = 0; j < count; ++j) {
        QStringList line;
        line.reserve(n);
        for (qsizetype k = 0; k < n; ++k)
            line.append(j < cells.at(k).size() ? cells.at(k).at(j) : QString());
        lines.append(line);
    }
    return lines;
}

QImage PrintProcess::lineFeedImage(const EscPosStyle &style)
{
    Q_UNUSED(style);
    const QList<QStringList> lines = wrapLines();
    const RowFit fit = fitRow();
    const QList<double> &px = fit.widths;

    // Every line is as high as the tallest font of the row (an empty cell still takes a line);
    // the heights come first, so the picture is made at its real size.
    int lineHeight = 0;
    for (qsizetype k = 0; k < columns.size(); ++k)
        lineHeight = std::max(lineHeight,
                              int(QFontMetricsF(font(columns.at(k).fontSize, columns.at(k).bold)).height()));
    const QList<int> heights(lines.size(), lineHeight);
    const int total = lineHeight * int(lines.size());

    QImage image(m_width, total + 1, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    int y = 0;
    for (qsizetype j = 0; j < lines.size(); ++j) {
        double x = 0;
        for (qsizetype k = 0; k < columns.size(); ++k) {
            const PrintColumn &col = columns.at(k);
            const double size = fit.fontSizes.at(k);
            const QFont &f = font(size, col.bold);
            p.setFont(f);
            const QString &text = lines.at(j).at(k);
            const double box = std::max(px.at(k), advance(size, col.bold, text));
            p.drawText(QRectF(x, y, box, heights.at(j)), int(qtAlign(col.align) | Qt::AlignTop | Qt::TextSingleLine), text);
            x += px.at(k);
        }
        y += heights.at(j);
    }
    p.end();
    columns.clear();
    return image;
}

} // namespace zelu::printing
