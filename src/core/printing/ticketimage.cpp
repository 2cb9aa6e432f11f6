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

#include <algorithm>
#include <cmath>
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
};

// The rows drawn for the last picture, by what they show. A bill and its copy share all their
// rows but the top text, so the copy takes the bill's rows instead of drawing them again; only
// the last picture's rows are kept.
class RowMemo
{
public:
    static QString keyOf(const PosPrintBillCommandModel &row, int width)
    {
        QString key = QString::number(width);
        for (const FormDesignColumnModel &c : row.columns)
            key += QChar(0x1f) + QString::number(c.width, 'g', 17) + QChar(0x1e) +
                   QString::number(int(c.text_align)) + QChar(0x1e) + QString::number(c.font_size, 'g', 17) +
                   QChar(0x1e) + QString::number(int(c.font_weight_bold)) + QChar(0x1e) + c.text;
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
    QImage mono(grey.size(), QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0);
    // A receipt is thousands of rows: a byte of eight dots at a time, the sizes read once.
    const int width = grey.width();
    const int height = grey.height();
    for (int y = 0; y < height; ++y) {
        const uchar *src = grey.constScanLine(y);
        uchar *dst = mono.scanLine(y);
        for (int x = 0; x < width; x += 8) {
            const int end = std::min(8, width - x);
            uchar bits = 0;
            for (int i = 0; i < end; ++i)
                bits |= uchar(src[x + i] < 128 ? 0x80 >> i : 0);
            dst[x >> 3] = bits;
        }
    }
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
                row = painter.lineFeedImage(cmd.style);
            }
            rowMemo().use(key, row);
            const int h = row.height();
            pieces.push_back({std::move(row), 0, h, false});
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

    // The picture is made at the height its pieces take, never larger.
    int height = 0;
    for (const Piece &piece : pieces)
        height += piece.height;
    QImage canvas(width, std::max(height, 1), QImage::Format_Grayscale8);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    int y = 0;
    for (const Piece &piece : pieces) {
        if (piece.rule) {
            // Two dots thick, across the paper.
            p.fillRect(QRect(0, y, width, 2), Qt::black);
        } else if (!piece.image.isNull()) {
            p.drawImage(QPointF(piece.x, y), piece.image);
        }
        y += piece.height;
    }
    p.end();
    if (height == 0)
        canvas = canvas.copy(0, 0, width, 0);
    return toMonochrome(canvas);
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
