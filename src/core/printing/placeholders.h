#pragma once

#include "order/posprocessmodel.h"
#include "store/entities/billdetailextraobjectboxstruct.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/formdesigncolumnmodel.h"

#include <QHash>
#include <QList>
#include <QString>

namespace zelu::printing
{

// Values of the placeholders of a form, by name without the "&" signs.
using PlaceholderValues = QHash<QString, QString>;

// Fills the placeholders ("&name&") of a form's command text in one pass from left to right: a
// value is put in as it stands, so a value that itself reads like a placeholder (a product named
// "&total_amount&") is printed as written and never filled again. Names without a value stay
// as they are. The result is trimmed and its double blanks made single.
QString fillPlaceholders(const QString &commandText, const PlaceholderValues &values);

// The values of a saved bill's line, of one of its options and of its totals; names in the
// print language.
PlaceholderValues billDetailValues(const BillDetailObjectBoxStruct &line, const QString &languageCode);
PlaceholderValues billDetailExtraValues(const BillDetailExtraObjectBoxStruct &option, const QString &languageCode);
PlaceholderValues billTotalValues(const BillObjectBoxStruct &bill);

// The values of an open order's computed line, option and totals (the summary statement).
PlaceholderValues holdDetailValues(const PosProcessDetailModel &line, const QString &languageCode);
PlaceholderValues holdDetailExtraValues(const PosProcessDetailExtraModel &option, const QString &languageCode);
PlaceholderValues holdTotalValues(const PosProcessModel &order);

// Whether two lines of one dish (same barcode and options) may print as one line: sold at one
// price, with one discount formula and the same discount per unit. The line they make carries
// the sum of their quantities, amounts and discounts, so its price and discount speak for each
// unit; a unit re-priced or discounted on its own keeps a line of its own.
bool printsAsOneLine(const BillDetailObjectBoxStruct &a, const BillDetailObjectBoxStruct &b);
bool printsAsOneLine(const PosProcessDetailModel &a, const PosProcessDetailModel &b);

// A form column as printed: its width, size and alignment with `text`, bold as `bold` says.
FormDesignColumnModel printedColumn(const FormDesignColumnModel &form, const QString &text, bool bold);
// The heading row of a form's columns: each column's header name in the print language, bold.
QList<FormDesignColumnModel> headingRow(const QList<FormDesignColumnModel> &columns, const QString &languageCode);
// A row of a form's columns, each with its command text filled from `values`. Item lines print
// plain; option and total rows are bold where the column is.
enum class Boldness { Plain, AsColumn };
QList<FormDesignColumnModel> filledRow(const QList<FormDesignColumnModel> &columns, const PlaceholderValues &values,
                                       Boldness boldness = Boldness::AsColumn);

} // namespace zelu::printing
