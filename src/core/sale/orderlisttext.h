#pragma once

#include "order/posprocessmodel.h"

#include <QList>
#include <QString>

namespace zelu
{

// One text row of a line block of the order list: the line itself, one of its option choices,
// or a summary (option total, discount, after discount).
struct OrderTextRow {
    enum class Tone { main, option, optionTotal, discount, afterDiscount };
    Tone tone = Tone::main;
    QString name;
    double qty = 0.0; // 0 on summary rows: only the name and the total show
    double price = 0.0;
    double basePrice = 0.0;
    double total = 0.0;
    QString unit;
    QString barcode;
    QString imageUrl;
    bool isActive = false;

    // The parts after the name: " 3 plate", " @50" struck through, " @40".
    QString qtyText() const;
    bool showsBasePrice() const { return qty != 0.0 && price != basePrice; }
    bool showsPrice() const { return qty != 0.0 && (total != price * qty || qty != 1.0 || price != basePrice); }
};

// The text rows of one computed line, names in the language given.
QList<OrderTextRow> orderLineRows(const PosProcessDetailModel &line, bool active, const QString &language);

// One row of the order list's footer.
struct FooterRow {
    QString label;
    double amount = 0.0;
    bool bold = false;
    bool operator==(const FooterRow &) const = default;
};

// The totals under the order list: the detailed VAT rows with `showDetail` in a VAT-registered
// shop, else the plain rows (with the VAT row when VAT is added on top).
QList<FooterRow> orderFooterRows(const PosProcessModel &order, bool showDetail, bool vatRegister, std::int64_t vatType);

} // namespace zelu
