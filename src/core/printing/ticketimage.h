#pragma once

#include "printcommand.h"
#include "printerrecord.h"

#include "common/result.h"

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QString>

namespace zelu::printing
{

// What a print adds around its commands.
struct TicketOptions {
    QString docNumber{};    // names the day's payment-slip picture
    bool printLogo = false; // draws the picture commands (the shop logo)
    bool printPaySlip = false;
    QString qrCodeBottom{}; // a QR code under everything; empty for none
    QDate slipDate{};       // the day folder of the payment slip; today when not set
};

// Draws a command list into one black-on-white picture as wide as the printer's paper (384 or
// 576 dots) and as high as what was drawn, one bit per dot. A picture command whose bytes do not
// decode, or a missing payment slip, is left out; the rest still prints.
QImage ticketCreateImage(const PrintCommands &commands, const PrinterLocalStrongDataModel &printer,
                         const TicketOptions &options = {});

// The same picture as PNG bytes, what the queue and the transports carry.
Result<QByteArray> ticketCreatePng(const PrintCommands &commands, const PrinterLocalStrongDataModel &printer,
                                   const TicketOptions &options = {});

// A picture as PNG bytes.
Result<QByteArray> encodePng(const QImage &image);

// The picture reduced to one bit per dot: a dot is black when its grey level is below 128.
QImage toMonochrome(const QImage &image);

// `text` as a QR code (level L, smallest version, no quiet zone) in a side x side square.
// Fails for an empty text or one too long for a QR code.
Result<QImage> qrCodePicture(const QString &text, int side);

// The dated picture folder "<documents>/<folder>/yyyyMMdd", created with its parents when
// missing. Used with "payslip" and "posbill".
Result<QString> createPath(const QString &folder, const QDate &date);

} // namespace zelu::printing
