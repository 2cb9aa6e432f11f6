/*
 * Finds the bills the store holds only in part. It reads every bill and every bill line, groups
 * the lines by document number and asks cloud::billShortfall about each bill with its own lines.
 * The document numbers of lines that no bill claimed are added, then the list is sorted,
 * deduplicated and capped.
 */
#include "billwhole.h"

#include "cloud/saleinvoicerecord.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/store.h"

#include <QMap>

#include <algorithm>

namespace zelu
{

QStringList billsNotWhole(store::Store &store, int most)
{
    auto bills = store.box<BillObjectBoxStruct>().getAll();
    auto lines = store.box<BillDetailObjectBoxStruct>().getAll();
    if (!bills.ok() || !lines.ok())
        return {};
    QMap<QString, std::vector<BillDetailObjectBoxStruct>> linesOf;
    for (BillDetailObjectBoxStruct &line : *lines)
        linesOf[line.doc_number].push_back(std::move(line));
    QStringList numbers;
    for (const BillObjectBoxStruct &bill : *bills) {
        const auto found = linesOf.constFind(bill.doc_number);
        // A bill with no stored lines is checked against this empty list, not skipped.
        const std::vector<BillDetailObjectBoxStruct> none;
        if (!cloud::billShortfall(bill, found == linesOf.cend() ? none : *found).isEmpty())
            numbers << bill.doc_number;
        // Dropping each bill's group leaves only lines without a bill in linesOf; a second bill of
        // the same number then finds no lines.
        linesOf.remove(bill.doc_number);
    }
    numbers += linesOf.keys(); // lines left without their bill
    std::sort(numbers.begin(), numbers.end());
    numbers.removeDuplicates();
    // Example: 25 numbers with most 20 keep the first 20 and end with "+5".
    if (numbers.size() > most) {
        const qsizetype more = numbers.size() - most;
        numbers.resize(most);
        numbers << QStringLiteral("+%1").arg(more);
    }
    return numbers;
}

} // namespace zelu
