#include "rowpainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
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

// A cell that holds one amount or count, read as a whole: never cut between its digits.
bool isAmountText(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^[-+]?[0-9][0-9,]*(\\.[0-9]+)?%?$"));
    return shape.match(text).hasMatch();
}

QString stripLeading(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return s.mid(i);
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

qsizetype wordCut(const QString &text, qsizetype guess, const std::function<bool(const QString &)> &fits)
{
    // The places a line may end: after a blank, and between two Thai words (Qt finds those with
    // the Thai dictionary of libthai).
    QList<qsizetype> breaks;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    while (finder.toNextBoundary() != -1)
        if (finder.position() > 0)
            breaks.append(finder.position());
    if (breaks.isEmpty())
        return graphemeCut(text, guess, fits);
    // A start that ends in blanks is measured without them: they may hang past the edge.
    const auto startFits = [&](qsizetype end) {
        qsizetype e = end;
        while (e > 0 && text.at(e - 1).isSpace())
            --e;
        return fits(text.left(e));
    };
    // Starts grow with every break, so the last one that fits is found by halving.
    qsizetype lo = 0, hi = breaks.size(); // breaks[0 .. lo) fit, breaks[hi ..) do not
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (startFits(breaks.at(mid)))
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo > 0)
        return breaks.at(lo - 1);
    // The first word alone is wider than the line: it is cut between letters.
    const QString word = text.left(breaks.first());
    return graphemeCut(word, std::min(guess, qsizetype(word.size())), fits);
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

QList<QStringList> PrintProcess::wrapLines()
{
    const RowFit fit = fitRow();
    const QList<double> &px = fit.widths;
    const qsizetype n = columns.size();
    QList<QStringList> lines;
    QStringList first;
    for (const PrintColumn &c : std::as_const(columns))
        first.append(c.text);
    lines.append(first);

    for (qsizetype j = 0; j < lines.size(); ++j) {
        for (qsizetype k = 0; k < n; ++k) {
            const QString s = lines[j][k].trimmed();
            // An amount was given room for the whole of it.
            if (s.isEmpty() || isAmountText(s))
                continue;
            // Measured at regular weight, as the shares were designed.
            const double m = advance(fit.fontSizes.at(k), false, s);
            const double c = px.at(k);
            if (m <= c)
                continue;
            const qsizetype guess = qsizetype(std::floor(double(s.size()) * c / m)) - 1;
            const QFontMetricsF fm(font(fit.fontSizes.at(k), false));
            const qsizetype cut =
                wordCut(s, guess, [&](const QString &part) { return fm.horizontalAdvance(part) <= c; });
            if (cut >= s.size())
                continue;
            lines[j][k] = s.left(cut);
            if (j + 1 == lines.size())
                lines.append(QStringList(QList<QString>(n)));
            lines[j + 1][k] = s.mid(cut);
        }
    }

    // Continuation lines start at their first letter; lines left without any text go.
    for (qsizetype j = lines.size() - 1; j >= 1; --j) {
        bool kept = false;
        for (qsizetype k = 0; k < n && !kept; ++k) {
            lines[j][k] = stripLeading(lines[j][k]);
            kept = !lines[j][k].trimmed().isEmpty();
        }
        if (!kept)
            lines.removeAt(j);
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
