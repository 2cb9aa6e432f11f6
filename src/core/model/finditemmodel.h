#pragma once

#include <QString>

namespace zelu
{

// One line of the sale screen's product search, filled from a stored product barcode. The names
// and prices stay the JSON texts the product keeps.
struct FindItemModel {
    QString barcode;
    QString item_code;
    QString item_names; // JSON text of the item name list
    QString unit_code;
    QString unit_names; // JSON text of the unit name list
    QString prices;     // JSON text of the price list
    double qty = 1.0;   // what the cashier sets before adding the item; back to 1.0 after each

    bool operator==(const FindItemModel &) const = default;
};

} // namespace zelu
