#pragma once

#include "printcommand.h"
#include "printjob.h"

#include "common/appstate.h"
#include "common/result.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/formdesignobjectboxstruct.h"

#include <QString>

#include <vector>

namespace zelu::printing
{

// One print of a saved bill on the cashier printer.
struct BillPrintRequest {
    QString docNumber;
    PosScreenModeEnum mode = PosScreenModeEnum::posSale;
    QString languageCode = QStringLiteral("th");
    bool printLogo = true;     // the copy passes false
    bool printPaySlip = false; // the copy adds the day's payment-slip picture
    QString topText{};         // "สำเนา" on the copy
    // The full tax invoice of the bill, from the bill history: the full form, with the buyer.
    bool fullTaxInvoice = false;
};

// The receipt form of a bill: "S-04" when the bill is not VAT-registered, else "S-02" for tax
// type 1 and "S-03" for any other. A full tax invoice of a VAT-registered bill is always "S-03",
// the full form: a sale's receipt is the abbreviated one.
QString receiptFormCode(const BillObjectBoxStruct &bill, bool fullTaxInvoice = false);

// The bill's commands on its receipt form: shop header, lines with options (like lines merged),
// the total rows whose amount is not 0 and whose conditions hold, footer, cashier and table. A
// full tax invoice adds the buyer's name, address, tax id and branch under the bill's number. A
// cancelled bill starts with the word for cancelled, then the top text, then the original.
Result<PrintCommands> billCommands(const BillObjectBoxStruct &bill, std::vector<BillDetailObjectBoxStruct> lines,
                                   const FormDesignObjectBoxStruct &form, const BillPrintRequest &request);

// Reads the bill and its lines from the store, builds the receipt and hands it to the cashier
// printer chosen now. Fails when the bill is not stored, a form text cannot be read or the
// transport fails; a cashier printer that is not set up prints nothing.
Result<PrintOutcome> printBillProcess(const BillPrintRequest &request);

// The bill and then its copy, as a completed payment prints them: one bill read and one receipt
// built for both when they differ only in the logo, the payment slip and the copy's top text
// (else two prints). The copy is printed even when the bill's print failed; the first failure
// is returned, else the copy's outcome.
Result<PrintOutcome> printBillAndCopy(const BillPrintRequest &bill, const BillPrintRequest &copy);

// The bill and then its copy with the payment slip, in the shop's settings.
Result<PrintOutcome> printBillAndCopy(const QString &docNumber, PosScreenModeEnum mode, const QString &languageCode);

// A saved bill printed again from the bill history (reprint, full tax invoice): with the logo,
// without payment slip; a reprint says "สำเนา" on top, so it never passes for a second original.
Result<PrintOutcome> reprintBill(const QString &docNumber, PosScreenModeEnum mode, const QString &languageCode,
                                 bool fullTaxInvoice = false);

} // namespace zelu::printing
