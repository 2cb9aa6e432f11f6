#include "ticketimage.h"

#include "rowpainter.h"

#include "common/paths.h"
#include "common/qrimage.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace zelu::printing
{

namespace
{
// One drawn piece of the picture, laid out before the picture is made.
struct Piece {
    QImage image; // drawn at (x, y); empty for a rule or a gap
    double x = 0;
    int height = 0;
    bool rule = false;
    bool dots = false; // `image` is already dots as wide as the paper (a row)
};

// The rows drawn for the last picture, by what they show, already reduced to dots. A bill and
// its copy share all their rows but the top text, so the copy takes the bill's rows instead of
// drawing them again; only the last picture's rows are kept.
class RowMemo
{
public:
    // The key holds every number by its bits: cheap to make, and two rows share a key only
    // when they are drawn alike.
    static QString keyOf(const PosPrintBillCommandModel &row, int width)
    {
        QString key;
        key.reserve(8 + row.columns.size() * 24);
        const auto addNumber = [&key](auto value) {
            quint64 bits = 0;
            static_assert(sizeof(value) <= sizeof(bits));
            std::memcpy(&bits, &value, sizeof(value));
            for (int i = 0; i < 4; ++i)
                key += QChar(char16_t(bits >> (16 * i)));
        };
        addNumber(qint64(width));
        for (const FormDesignColumnModel &c : row.columns) {
            addNumber(c.width);
            addNumber(qint64(c.text_align));
            addNumber(c.font_size);
            addNumber(qint64(c.font_weight_bold));
            addNumber(qint64(c.text.size()));
            key += c.text;
        }
        return key;
    }

    // The row drawn for the last picture, or an empty picture.
    QImage find(const QString &key) const { return m_last.value(key); }
    void use(const QString &key, const QImage &row) { m_now.insert(key, row); }
    // The picture is finished: its rows become the ones kept.
    void finish()
    {
        m_last = std::move(m_now);
        m_now.clear();
    }

private:
    QHash<QString, QImage> m_last;
    QHash<QString, QImage> m_now;
};

RowMemo &rowMemo()
{
    static RowMemo memo;
    return memo;
}

// The rows of a grey picture as dots in `mono` from row `top` on, as wide as both: a dot is
// black when its grey level is below 128. Bits past the width stay as they are (0).
void packDots(const QImage &grey, QImage &mono, int top)
{
    const int width = std::min(grey.width(), mono.width());
    const int full = width & ~7;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *src = grey.constScanLine(y);
        uchar *dst = mono.scanLine(top + y);
        // Eight dots a byte, taken together: a grey level is below 128 when its top bit is clear,
        // and the multiplication gathers the eight top bits into one byte, the first dot highest.
        for (int x = 0; x < full; x += 8) {
            const quint64 levels = qFromLittleEndian<quint64>(src + x);
            const quint64 dark = (~levels & 0x8080808080808080ULL) >> 7;
            dst[x >> 3] = uchar((dark * 0x8040201008040201ULL) >> 56);
        }
        if (full < width) {
            uchar bits = 0;
            for (int i = 0; i < width - full; ++i)
                bits |= uchar(src[full + i] < 128 ? 0x80 >> i : 0);
            dst[full >> 3] = bits;
        }
    }
}

QImage monoPicture(int width, int height)
{
    QImage mono(width, height, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0);
    return mono;
}

QImage decodePicture(const QByteArray &bytes)
{
    QImage img;
    if (bytes.isEmpty() || !img.loadFromData(bytes))
        return {};
    return img;
}

QImage paySlip(const TicketOptions &options)
{
    const QString name = options.docNumber + QStringLiteral(".jpg");
    // A document number that is not a plain file name cannot name a slip.
    if (options.docNumber.isEmpty() || QFileInfo(name).fileName() != name ||
        name.startsWith(QLatin1Char('.')))
        return {};
    const auto folder = createPath(QStringLiteral("payslip"),
                                   options.slipDate.isValid() ? options.slipDate : QDate::currentDate());
    if (!folder)
        return {};
    const QString path = QDir(*folder).filePath(name);
    if (!QFileInfo::exists(path))
        return {};
    QImage img;
    if (!img.load(path))
        return {};
    return img;
}
} // namespace

Result<QImage> qrCodePicture(const QString &text, int side)
{
    return encodeQr(text).transform([side](const QrCode &code) {
        return drawQr(code, side, qRgb(0, 0, 0), qRgb(255, 255, 255))
            .convertToFormat(QImage::Format_Grayscale8);
    });
}

QImage toMonochrome(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    QImage mono = monoPicture(grey.width(), grey.height());
    if (!mono.isNull())
        packDots(grey, mono, 0);
    return mono;
}

QImage ticketCreateImage(const PrintCommands &commands, const PrinterLocalStrongDataModel &printer,
                         const TicketOptions &options)
{
    const int width = printerWidthByPixel(printer);
    PrintProcess painter(printer);
    std::vector<Piece> pieces;
    pieces.reserve(std::size_t(commands.size()) + 2);

    for (const PosPrintBillCommandModel &cmd : commands) {
        switch (PrintCommandKind(cmd.command)) {
        case PrintCommandKind::Image: {
            if (!options.printLogo)
                break;
            QImage img = decodePicture(cmd.image);
            if (img.isNull())
                break;
            const double x = (width - img.width()) / 2.0;
            const int h = img.height();
            pieces.push_back({std::move(img), x, h, false});
            break;
        }
        case PrintCommandKind::Row: {
            const QString key = RowMemo::keyOf(cmd, width);
            QImage row = rowMemo().find(key);
            if (row.isNull()) {
                painter.columns.clear();
                painter.widths.clear();
                for (const FormDesignColumnModel &c : cmd.columns) {
                    painter.widths.append(c.width);
                    painter.columns.append(
                        PrintColumn{c.text, c.text_align, c.font_size, c.font_weight_bold});
                }
                // A row covers the paper's width at x 0 on white: its dots are those it will
                // have in the picture, so it is reduced once, here.
                const QImage grey = painter.lineFeedImage(cmd.style);
                row = monoPicture(width, grey.height());
                packDots(grey, row, 0);
            }
            rowMemo().use(key, row);
            const int h = row.height();
            pieces.push_back({std::move(row), 0, h, false, true});
            break;
        }
        case PrintCommandKind::Rule:
            pieces.push_back({QImage(), 0, 4, true});
            break;
        case PrintCommandKind::QrPair: {
            const int side = int(width / 2.5);
            auto qr = qrCodePicture(cmd.text, side);
            if (!qr) {
                pieces.push_back({QImage(), 0, side + 10, false});
                break;
            }
            QImage pair(width, side, QImage::Format_Grayscale8);
            pair.fill(Qt::white);
            QPainter p(&pair);
            p.drawImage(0, 0, *qr);
            p.drawImage(width - side, 0, *qr);
            p.end();
            pieces.push_back({std::move(pair), 0, side + 10, false});
            break;
        }
        case PrintCommandKind::Nothing:
        default:
            break;
        }
    }

    if (options.printPaySlip) {
        QImage slip = paySlip(options);
        if (!slip.isNull()) {
            const int h = slip.height();
            pieces.push_back({std::move(slip), 0, h, false});
        }
    }

    if (!options.qrCodeBottom.isEmpty()) {
        const int q = ticketPaperMaxWidth(printer) / 2;
        if (auto qr = qrCodePicture(options.qrCodeBottom, q))
            pieces.push_back({std::move(*qr), q / 2.0, q + 100, false});
        else
            pieces.push_back({QImage(), 0, q + 100, false});
    }

    rowMemo().finish();

    // The picture is made at the height its pieces take, never larger, straight as dots: rows
    // are copied as they are, a rule is two black dot lines, and any other piece is drawn on
    // white at its place and reduced to dots there.
    int height = 0;
    for (const Piece &piece : pieces)
        height += piece.height;
    if (height == 0)
        return {};
    QImage picture = monoPicture(width, height);
    const qsizetype lineBytes = picture.bytesPerLine();
    int y = 0;
    for (const Piece &piece : pieces) {
        if (piece.rule) {
            // Two dots thick, across the paper.
            QImage rule(width, std::min(2, height - y), QImage::Format_Grayscale8);
            rule.fill(0);
            packDots(rule, picture, y);
        } else if (piece.dots) {
            Q_ASSERT(piece.image.bytesPerLine() == lineBytes && piece.image.height() == piece.height);
            std::memcpy(picture.scanLine(y), piece.image.constBits(),
                        std::size_t(lineBytes) * std::size_t(piece.height));
        } else if (!piece.image.isNull()) {
            QImage strip(width, piece.height, QImage::Format_Grayscale8);
            strip.fill(Qt::white);
            QPainter p(&strip);
            p.drawImage(QPointF(piece.x, 0), piece.image);
            p.end();
            packDots(strip, picture, y);
        }
        y += piece.height;
    }
    return picture;
}

Result<QByteArray> encodePng(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The fastest compression: a picture waits in the queue for moments, and two dots' colours
    // pack well at any level.
    QImageWriter writer(&buffer, "PNG");
    writer.setCompression(1);
    if (image.isNull() || !writer.write(image))
        return makeError(QStringLiteral("printing.png"),
                         QStringLiteral("the picture could not be encoded as PNG"));
    return png;
}

Result<QByteArray> ticketCreatePng(const PrintCommands &commands, const PrinterLocalStrongDataModel &printer,
                                   const TicketOptions &options)
{
    const QImage img = ticketCreateImage(commands, printer, options);
    if (img.height() == 0)
        return makeError(QStringLiteral("printing.empty"), QStringLiteral("nothing to print"));
    return encodePng(img);
}

Result<QString> createPath(const QString &folder, const QDate &date)
{
    const QString dir = QDir(paths::documentsDir())
                            .filePath(folder + QLatin1Char('/') + date.toString(QStringLiteral("yyyyMMdd")));
    if (!QDir().mkpath(dir))
        return makeError(QStringLiteral("printing.folder"),
                         QStringLiteral("cannot create the folder ") + dir);
    return dir;
}

} // namespace zelu::printing
