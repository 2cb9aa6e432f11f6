#pragma once

#include "common/json.h"
#include "common/result.h"
#include "model/posconfigmodel.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/shiftobjectboxstruct.h"

#include <vector>

namespace zelu::store
{
class Store;
}

// The documents in which saved bills and shift records travel to the back office. They are built
// for one post from what was stored when the bill was saved, and dropped after it.

namespace zelu::cloud
{

// The two-decimal amounts of the uploaded documents: rounded as the decimal text of the double
// gives it, an exact half away from zero (2.675, held as slightly less, gives 2.67; 0.125 gives
// 0.13), without binary noise such as 226.33000000000004.
double twoDecimals(double value);

// A stored time in UTC with milliseconds: "2024-05-01T06:45:10.123Z".
QString utcText(const Timestamp &time);

// The sale-invoice record (TransactionModel with its TransDetailModel lines and payment detail)
// of one saved bill and its lines (ascending line number). Every key is always written, in the
// record's order (79 header keys, 44 per line). The totals of the bill go as two-decimal amounts;
// the other amounts as stored, and a line's price without VAT and its sum unrounded. The bill's
// own key travels beside the record (the upload's Idempotency-Key header), not in it. The VAT
// type and rate come from the bill as it was saved; the terminal's code, branch, location and
// warehouse from `config`.
// Errors ("json"): a line's item or unit names, or the bill's payments, that are not JSON text of
// a list of name or payment objects.
Result<Json> saleInvoiceRecord(const BillObjectBoxStruct &bill,
                               const std::vector<BillDetailObjectBoxStruct> &lines,
                               const PosConfigModel &config);

// What keeps a bill from being whole with the lines found for it, in English for the log, or
// an empty text when it is whole. Bill saving writes the lines numbered 1 to n, the header's
// piece count and amount before the bill discount as their sums (options added, line discounts
// taken off) and each payment sum as that of its entries: a line lost (a record that did not
// read, or did not come over when a damaged store was taken into a new one) shows as a gap in
// the numbers or as lines that do not add up to the header. A total the header does not hold
// (0 pieces, no amount) is not compared.
QString billShortfall(const BillObjectBoxStruct &bill, const std::vector<BillDetailObjectBoxStruct> &lines);

// The error code of a bill held back because it is not whole.
inline const QString kBillIncomplete = QStringLiteral("bill.incomplete");

// The same, with the bill's lines read from the store. A bill that is not whole (billShortfall)
// is not built: the back office never gets half a bill. Errors: those of saleInvoiceRecord,
// the store's, and kBillIncomplete.
Result<Json> buildSaleInvoice(store::Store &store, const BillObjectBoxStruct &bill,
                              const PosConfigModel &config);

// The upload record of a shift record (ShiftModel, 12 keys). Amounts go as stored.
Json shiftRecord(const ShiftObjectBoxStruct &shift);

} // namespace zelu::cloud
