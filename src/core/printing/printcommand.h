#pragma once

#include "store/entities/formdesigncolumnmodel.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace zelu::printing
{

// The text style an ESC/POS text command would carry. Every builder sets one; since everything
// is drawn as a picture it changes nothing on paper.
struct EscPosStyle {
    bool bold = false;
    PrintColumnAlign align = PrintColumnAlign::Left;
    int size = 1;

    bool operator==(const EscPosStyle &) const = default;
};

// What one print command draws.
enum class PrintCommandKind : int {
    Nothing = 0,
    Image = 1,  // the picture in `image`, centred, only when the print asks for its logo
    Row = 2,    // one row of `columns`
    Rule = 3,   // a black line across the paper
    QrPair = 9, // two QR codes of `text`, one at each edge
};

// One command of a print; every print is an ordered list of them.
struct PosPrintBillCommandModel {
    int command = 0; // a PrintCommandKind; other values draw nothing
    QByteArray image{};
    EscPosStyle style{};
    QList<FormDesignColumnModel> columns{};
    QString text{};

    static PosPrintBillCommandModel row(QList<FormDesignColumnModel> columns, EscPosStyle style = {})
    {
        return {int(PrintCommandKind::Row), {}, style, std::move(columns), {}};
    }
    static PosPrintBillCommandModel rule() { return {int(PrintCommandKind::Rule), {}, {}, {}, {}}; }
    static PosPrintBillCommandModel logo(QByteArray picture) { return {int(PrintCommandKind::Image), std::move(picture), {}, {}, {}}; }
    static PosPrintBillCommandModel qrPair(QString text) { return {int(PrintCommandKind::QrPair), {}, {}, {}, std::move(text)}; }
};

using PrintCommands = QList<PosPrintBillCommandModel>;

// A row of one column: the common shape of slips and tickets.
PosPrintBillCommandModel textLine(const QString &text, double fontSize, PrintColumnAlign align = PrintColumnAlign::Center,
                                  bool bold = false);

} // namespace zelu::printing
