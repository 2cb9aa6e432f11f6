/*
 * Reads saved bills for the history screens and acts on one bill by number: reprint, full tax
 * invoice and cancellation. Each action first looks the bill up through findBill, then checks it,
 * then writes or prints. Printing goes through the sale hooks' printBill callback, and the
 * document mode of every lookup comes from the screen mode through docModeOf.
 */
#include "billactions.h"

#include "salehooks.h"

#include "common/log.h"
#include "common/translation.h"
#include "store/entities/userlogin.h"
#include "store/helpers/billhelper.h"
#include "store/storeopen.h"

namespace zelu
{

void BillBloc::load(PosScreenModeEnum mode)
{
    setState(LoadState::loading);
    auto bills = billHelper().selectOrderByDateTimeDesc(docModeOf(mode));
    if (!bills) {
        qCWarning(lcOrder) << "bills not read:" << bills.error().toString();
        return;
    }
    // m_bills is replaced only after a successful read; a failed read leaves the previous list in
    // place.
    m_bills = std::move(bills).value();
    setState(LoadState::success);
}

void BillBloc::loadByDocNumber(const QString &docNumber, PosScreenModeEnum mode)
{
    setState(LoadState::loading);
    auto bill = billHelper().selectByDocNumber(docNumber, docModeOf(mode));
    if (!bill) {
        qCWarning(lcOrder) << "bill not read:" << bill.error().toString();
        return;
    }
    // m_bill takes the read's optional as it is, so a number with no bill empties it and still
    // ends in success.
    m_bill = *bill;
    setState(LoadState::success);
}

Result<std::vector<BillDetailObjectBoxStruct>> billLines(const QString &docNumber)
{
    store::Store *store = objectBoxStore();
    if (!store)
        return storeNotOpen();
    // Lines are matched on doc_number and sorted by line_number in ascending order.
    return store->box<BillDetailObjectBoxStruct>()
        .query(BillDetailObjectBoxStruct_::doc_number.equals(docNumber))
        .order(BillDetailObjectBoxStruct_::line_number)
        .build()
        .find();
}

namespace
{

Result<BillObjectBoxStruct> findBill(const QString &docNumber, PosScreenModeEnum mode)
{
    // The read yields a result holding an optional, so a failed read and an absent bill become two
    // distinct errors.
    auto bill = billHelper().selectByDocNumber(docNumber, docModeOf(mode));
    if (!bill)
        return bill.error();
    if (!bill->has_value())
        return makeError(QStringLiteral("bill.not_found"), QStringLiteral("Bill {") + docNumber + QStringLiteral("} not found"));
    return **bill;
}

VoidResult print(const BillObjectBoxStruct &bill, PosScreenModeEnum mode, const QString &topText,
                 bool fullTaxInvoice = false)
{
    // With no printBill hook set, every printing action fails with a not-available error naming
    // printing.
    if (!saleHooks().printBill)
        return notAvailableYet(language(QStringLiteral("print")));
    return saleHooks().printBill(bill.doc_number, mode, topText, fullTaxInvoice);
}

} // namespace

VoidResult reprintBill(const QString &docNumber, PosScreenModeEnum mode)
{
    auto bill = findBill(docNumber, mode);
    if (!bill)
        return bill.error();
    // A tax receipt is issued once as an original: every reprint says it is a copy.
    if (VoidResult printed = print(*bill, mode, QStringLiteral("สำเนา")); !printed)
        return printed;
    return billHelper().updateRePrintBill(docNumber);
}

VoidResult giveFullTaxInvoice(const QString &docNumber, PosScreenModeEnum mode, const FullTaxInvoiceData &data)
{
    auto bill = findBill(docNumber, mode);
    if (!bill)
        return bill.error();
    if (bill->is_cancel)
        return makeError(QStringLiteral("bill.cancelled"), language(QStringLiteral("tax_invoice_of_cancelled_bill")));
    // Every character must be a digit; an empty branch number passes because the loop never runs.
    for (QChar c : data.branchNumber)
        if (!c.isDigit())
            return makeError(QStringLiteral("branch_number"), language(QStringLiteral("customer_branch_number")));
    // The tax data is stored before printing, so a failed print still leaves it recorded on the
    // bill.
    VoidResult stored = billHelper().updatesFullVat(docNumber, data.taxId, data.branchNumber, data.customerCode, data.name,
                                                    data.address);
    if (!stored)
        return stored;
    return print(*bill, mode, QString(), true);
}

VoidResult cancelBill(const QString &docNumber, PosScreenModeEnum mode, const QString &description)
{
    auto bill = findBill(docNumber, mode);
    if (!bill)
        return bill.error();
    if (bill->is_cancel)
        return makeError(QStringLiteral("bill.cancelled"), language(QStringLiteral("bill_already_cancelled")));
    // The change is made on a copy and written back in one put of the whole bill. Without a
    // signed-in user, the cancel user fields keep what the stored bill had.
    BillObjectBoxStruct cancelled = *bill;
    cancelled.is_cancel = true;
    cancelled.cancel_date_time = BillHelper::clock()().toLocalString();
    cancelled.cancel_description = description;
    if (userLogin()) {
        cancelled.cancel_user_code = userLogin()->code;
        cancelled.cancel_user_name = userLogin()->name;
    }
    cancelled.is_sync = false;
    auto box = billHelper().box();
    if (!box)
        return box.error();
    auto put = box->put(cancelled, store::PutMode::Put);
    return put ? VoidResult{} : VoidResult(put.error());
}

} // namespace zelu
