#pragma once

// What must hold of every bill a restaurant's evening saves, whatever the tablets and the till did
// to its tables on the way: each dish cooked and each dish the cashier added is billed once, and
// none that was voided or never ordered; each tender taken is on exactly one bill, its own order's;
// the on-account amount on its own guests' bill; each bill's lines add up to its total. A case
// keeps a Ledger of what the shop did and what it expects of the bills; checkBills() answers what
// does not hold, one text per fault.

#include "lan/lanhooks.h"

#include "common/entrybounds.h"
#include "common/json.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/billpayobjectboxstruct.h"
#include "store/storeopen.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zelu::lan::testing
{

struct Ledger {
    // Units by barcode: sent to the kitchen (its tickets less its cancel tickets), added at the
    // till, voided at the till, and thrown away once cooked (an order a device deleted).
    QMap<QString, double> cooked;
    QMap<QString, double> tillAdded;
    QMap<QString, double> voided;
    QMap<QString, double> thrownAway;
    // A payment taken at the till: its kind as a bill lists it ("qr", "card", ...), its amount
    // and the table whose bill must hold it (where its order is billed).
    struct Tender {
        QString kind;
        double amount = 0.0;
        QString table;
    };
    std::vector<Tender> tenders;
    // An amount put on a member's account, and the table whose bill must carry it.
    struct OnAccount {
        QString member;
        double amount = 0.0;
        QString table;
    };
    std::vector<OnAccount> onAccount;

    // The kitchen's tickets: what is printed is cooked, what a cancel ticket names is not.
    void countTickets(const std::vector<KitchenPrintLine> &lines, double sign = 1.0)
    {
        for (const KitchenPrintLine &l : lines)
            cooked[l.barcode] += sign * l.qty;
    }
};

inline QString bahtText(double amount)
{
    return QString::number(amount, 'f', 2);
}

inline QStringList billKinds()
{
    return {QString(),
            QStringLiteral("card"),
            QStringLiteral("transfer"),
            QStringLiteral("cheque"),
            QStringLiteral("coupon"),
            QStringLiteral("qr")};
}

// Each saved bill as "total table n: kind amount ...", in the order they were saved; a member's
// bill ends with "member M001".
inline QStringList billTexts()
{
    QStringList out;
    for (const BillObjectBoxStruct &bill : boxOf<BillObjectBoxStruct>()->getAll().value()) {
        QString line = bahtText(bill.total_amount);
        if (!bill.table_number.isEmpty())
            line += QStringLiteral(" table ") + bill.table_number;
        line += QLatin1Char(':');
        if (bill.pay_cash_amount != 0.0)
            line += QStringLiteral(" cash ") + bahtText(bill.pay_cash_amount - bill.pay_cash_change);
        for (const BillPayObjectBoxStruct &p :
             BillPayObjectBoxStruct::listFromJsonText(bill.pay_json).value())
            line += QLatin1Char(' ') + billKinds().value(int(p.trans_flag)) + QLatin1Char(' ') +
                    bahtText(p.amount);
        if (bill.sum_credit != 0.0)
            line += QStringLiteral(" on account ") + bahtText(bill.sum_credit);
        if (!bill.customer_code.isEmpty())
            line += QStringLiteral(" member ") + bill.customer_code;
        out << line;
    }
    return out;
}

// What does not hold of the bills saved against the ledger.
inline QStringList checkBills(const Ledger &ledger)
{
    QStringList faults;
    const std::vector<BillObjectBoxStruct> bills = boxOf<BillObjectBoxStruct>()->getAll().value();
    const std::vector<BillDetailObjectBoxStruct> details =
        boxOf<BillDetailObjectBoxStruct>()->getAll().value();
    QMap<QString, double> billed;
    for (const BillObjectBoxStruct &bill : bills) {
        qint64 lines = 0;
        for (const BillDetailObjectBoxStruct &d : details) {
            if (d.doc_number != bill.doc_number)
                continue;
            billed[d.barcode] += d.qty;
            // A line is its quantity at its price, with its options, less its discount.
            lines += toSatang(d.total_amount) - toSatang(d.discount);
            if (Result<Json> options = json::parse(d.extra_json); options && options->is_array())
                for (const Json &o : *options)
                    if (o.is_object() && o.contains("total_amount") && o["total_amount"].is_number())
                        lines += toSatang(o["total_amount"].get<double>());
        }
        // The lines less the bill's discount and with its cash rounding are its total.
        const qint64 total = lines - toSatang(bill.total_discount) + toSatang(bill.round_amount);
        if (total != toSatang(bill.total_amount))
            faults << QStringLiteral("bill %1 of %2: its lines come to %3")
                          .arg(bill.doc_number, bahtText(bill.total_amount), bahtText(fromSatang(total)));
    }
    // Each dish cooked or added at the till is billed once; none voided or never ordered is.
    QStringList barcodes = billed.keys() + ledger.cooked.keys() + ledger.tillAdded.keys();
    barcodes.removeDuplicates();
    for (const QString &barcode : barcodes) {
        const double owed = ledger.cooked.value(barcode) + ledger.tillAdded.value(barcode) -
                            ledger.voided.value(barcode) - ledger.thrownAway.value(barcode);
        if (std::llround(owed * 1000) != std::llround(billed.value(barcode) * 1000))
            faults << QStringLiteral("%1: %2 cooked or added, %3 billed")
                          .arg(barcode, QString::number(owed), QString::number(billed.value(barcode)));
    }
    // Each tender on exactly one bill, its own order's.
    std::vector<QList<BillPayObjectBoxStruct>> pays;
    for (const BillObjectBoxStruct &bill : bills)
        pays.push_back(BillPayObjectBoxStruct::listFromJsonText(bill.pay_json).value());
    for (const Ledger::Tender &t : ledger.tenders) {
        QStringList on;
        for (std::size_t i = 0; i < bills.size(); ++i)
            for (auto p = pays[i].begin(); p != pays[i].end(); ++p)
                if (billKinds().value(int(p->trans_flag)) == t.kind &&
                    toSatang(p->amount) == toSatang(t.amount)) {
                    on << bills[i].table_number;
                    pays[i].erase(p); // a tender is counted once
                    break;
                }
        if (on != QStringList{t.table})
            faults << QStringLiteral("%1 %2 of table %3 is on the bills of [%4]")
                          .arg(t.kind, bahtText(t.amount), t.table, on.join(QLatin1Char(',')));
    }
    // The amount put on account is on its own guests' bill, and no other bill is put on the
    // member's account.
    QMap<QString, qint64> credited;
    for (const Ledger::OnAccount &a : ledger.onAccount) {
        credited[a.member] += toSatang(a.amount);
        bool found = false;
        for (const BillObjectBoxStruct &bill : bills)
            if (bill.table_number == a.table && bill.customer_code == a.member &&
                toSatang(bill.sum_credit) == toSatang(a.amount))
                found = true;
        if (!found)
            faults << QStringLiteral("%1 on the account of %2 is not on the bill of table %3")
                          .arg(bahtText(a.amount), a.member, a.table);
    }
    QMap<QString, qint64> onBills;
    for (const BillObjectBoxStruct &bill : bills) {
        if (bill.sum_credit != 0.0 && bill.customer_code.isEmpty())
            faults << QStringLiteral("bill %1 puts %2 on no member's account")
                          .arg(bill.doc_number, bahtText(bill.sum_credit));
        if (bill.customer_code.isEmpty())
            continue;
        onBills[bill.customer_code] += toSatang(bill.sum_credit);
        if (std::none_of(ledger.onAccount.cbegin(), ledger.onAccount.cend(), [&](const Ledger::OnAccount &a) {
                return a.member == bill.customer_code && a.table == bill.table_number;
            }))
            faults << QStringLiteral("bill %1 of table %2 is billed to member %3")
                          .arg(bill.doc_number, bill.table_number, bill.customer_code);
    }
    for (auto it = onBills.cbegin(); it != onBills.cend(); ++it)
        if (it.value() != credited.value(it.key()) || !credited.contains(it.key()))
            faults << QStringLiteral("%1 billed to member %2, who was given %3")
                          .arg(bahtText(fromSatang(it.value())), it.key(),
                               bahtText(fromSatang(credited.value(it.key()))));
    return faults;
}

} // namespace zelu::lan::testing
