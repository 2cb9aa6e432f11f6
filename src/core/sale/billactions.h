#pragma once

#include "searchholders.h"

#include "common/appstate.h"
#include "common/result.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billobjectboxstruct.h"

#include <optional>
#include <vector>

namespace zelu
{

// The saved bills of one document mode for the bill history screens (reprint, full tax invoice,
// cancellation): the newest 100 in a list, or one bill by number.
class BillBloc : public LoadHolder
{
    Q_OBJECT
public:
    using LoadHolder::LoadHolder;
    void load(PosScreenModeEnum mode);
    void loadByDocNumber(const QString &docNumber, PosScreenModeEnum mode);

    const std::vector<BillObjectBoxStruct> &bills() const { return m_bills; }
    const std::optional<BillObjectBoxStruct> &bill() const { return m_bill; }

private:
    std::vector<BillObjectBoxStruct> m_bills;
    std::optional<BillObjectBoxStruct> m_bill;
};

// The lines of a saved bill in line order.
Result<std::vector<BillDetailObjectBoxStruct>> billLines(const QString &docNumber);

// What the customer gives for a full tax invoice.
struct FullTaxInvoiceData {
    QString taxId{};
    QString branchNumber{}; // digits only
    QString customerCode{};
    QString name{};
    QString address{};
};

// Prints the saved bill again, marked "สำเนา" on top, and counts the copy on the bill (marked for
// upload again). A copy is counted only when the print went through.
VoidResult reprintBill(const QString &docNumber, PosScreenModeEnum mode);
// Records the customer's tax data on the bill and prints it. A cancelled bill is refused: a tax
// invoice for a cancelled sale is not valid.
VoidResult giveFullTaxInvoice(const QString &docNumber, PosScreenModeEnum mode, const FullTaxInvoiceData &data);
// Cancels the bill with the cashier's description and records who did it (the signed-in
// employee's code and name), in one write; the bill is marked for upload again. A bill already
// cancelled stays as it was.
VoidResult cancelBill(const QString &docNumber, PosScreenModeEnum mode, const QString &description);

} // namespace zelu
