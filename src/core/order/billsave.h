#pragma once

#include "billnumber.h"
#include "posholdprocessmodel.h"

#include "common/result.h"
#include "common/timestamp.h"
#include "payment/pospaymodel.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/billpayobjectboxstruct.h"
#include "store/entities/employeeobjectboxstruct.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QObject;

namespace zelu
{

// What the caller of saveBill knows about the payment beside the payment record: the payment
// page passes its working record's values, the local server's table closing the table's amounts.
struct SaveBillInput {
    double cashAmount = 0.0;
    QString deliveryCode;
    QString deliveryNumber;
    double discountAmount = 0.0; // bill discount granted on the payment screen
    QString discountFormula;
    int docMode = 1; // 1 sale, 2 return
    bool isDelivery = false;
    QString holdCode; // the open order being paid
    double roundAmount = 0.0;
    QString tableNumber; // "" when the order is no table order
    double total = 0.0;  // amount to pay after discount and rounding
    double totalAfterDiscount = 0.0;
    // The signed-in employee, who becomes the bill's cashier; none refuses the save.
    std::optional<EmployeeObjectBoxStruct> cashier;
    // The change as the payment screen worked it out in whole satang; without it the change is
    // every payment less the total.
    std::optional<double> cashChange;
};

struct SaveBillResultClass {
    QString docNumber;
    Timestamp docDate; // the bill's date_time
};

// The bill's payments other than cash and on-account, as its pay_json holds them: every card
// line, then transfers, cheques, coupons and QR lines, each list in its own order. `when` is the
// entries' record time and, but for cheques, their due date.
QList<BillPayObjectBoxStruct> billPayments(const PosPayModel &pay, const Timestamp &when);

// One bill line per sold line of the computed order, numbered from 1, with its sold options in
// extra_json. Void lines and void options are left out: a bill line has no void flag, and the
// header's totals, like the back office, count only what was sold.
std::vector<BillDetailObjectBoxStruct> billLines(const PosProcessModel &order, int docMode,
                                                 const QString &docNumber);

// The header of a new bill: totals from the open order's computed order, payments from the
// payment record, the rest from the input. The change is every payment less the total, unrounded.
BillObjectBoxStruct billHeader(const SaveBillInput &input, const PosPayModel &pay,
                               const PosHoldProcessModel &hold, const QString &docNumber,
                               const Timestamp &docDate);

// The figures a bill must keep to be written, whichever path built it: its order within the
// bounds (checkOrderBounds), its total and the header's other amounts within 9,999,999.99 and
// not below 0; each payment line above 0 and in whole satang (cash and on account may be 0: none
// given); payments
// other than cash not past the total; the change not below 0 and not above the cash; payments
// less change equal to the total, to the satang; and the order's lines making its total (each sold
// line less its discount with its sold options, less the bill discount, with VAT added on top
// where it is) and that total, less the discount and with the rounding of `input`, the bill's.
// Refused with code kBillRefused and a message translated for the cashier.
inline const QString kBillRefused = QStringLiteral("bill.bounds");
VoidResult checkBillFigures(const SaveBillInput &input, const PosPayModel &pay, const PosHoldProcessModel &hold);

// Writes one paid order as a bill in one write transaction of `store`: the number (from the
// seed and the bills stored at that moment), the header, its lines, the table's device lines whose
// rows are in the order marked paid (a line the order has not taken stays unpaid), the hold's open command rows of the bill's document mode marked
// billed and the payments kept for the hold that `pay` holds taken over (removed). A bill that
// fails checkBillFigures is refused before anything is written. A failure anywhere leaves the
// store as it was and is returned.
Result<SaveBillResultClass> writeBill(store::Store &store, const BillNumberSeed &seed,
                                      const SaveBillInput &input, const PosPayModel &pay,
                                      const PosHoldProcessModel &hold);

// Saves the paid open order `input.holdCode` of the hold results as a bill in the open store,
// with the payments of `pay` and the order as it is computed when called (both copied then, so
// later edits of a working record or a recompute do not reach this bill). Waits only for the
// back office, when the number needs it; meanwhile the order is marked as being billed (a table's
// close), so that every command that would change it is refused. Once saved, the
// open order's own payment record no longer holds the payments of `pay`. `done` gets the
// number and date of the bill or why nothing was saved: no cashier, no open order of that code,
// figures that fail checkBillFigures, a store failure. It is called on the event loop, and not
// at all once `context` is gone.
// Deleting the order's log, closing the table and uploading the bill are the caller's business.
void saveBill(const SaveBillInput &input, const PosPayModel &pay, QObject *context,
              std::function<void(Result<SaveBillResultClass>)> done);

// Called inside the transaction after each write of a save with the name of that write
// ("header", "lines", "order_temp", "pos_log", "tenders"); a failure it returns aborts the
// whole save.
// Empty in the program; tests use it to stop a save part-way.
std::function<VoidResult(const QString &step)> &billSaveCheckpoint();

} // namespace zelu
