/*
 * Builds the ticket-printer slips for shift and cash movements and for opened or moved tables as
 * lists of centred text lines, then sends them as print jobs. The command builders take the shop
 * name and time as arguments; the printing entry points fill these from the shop profile and
 * printClock, so tests can replace the clock. A printed table slip asks the online-ordering hooks
 * for the table and marks it only when the service lists it; until the hooks are replaced, the
 * look-up answers with an "online.unavailable" error on the event loop.
 */
#include "slips.h"

#include "common/translation.h"

#include "printerlist.h"

#include "common/numberformat.h"
#include "model/profilesettingmodel.h"
#include "store/entities/buffetmodeobjectboxstruct.h"
#include "store/helpers/billhelper.h"
#include "store/helpers/cataloguehelpers.h"

#include <QMetaObject>

namespace zelu::printing
{

namespace
{
QString shopName()
{
    // An absent profile, or one without company names, prints an empty shop line rather than
    // failing.
    const auto &profile = profileSetting();
    if (!profile || profile->company.names.isEmpty())
        return {};
    return profile->company.names.first().name;
}

PosPrintBillCommandModel line(const QString &text, double size)
{
    return textLine(text, size, PrintColumnAlign::Center, false);
}

QString printingTime(const QDateTime &now)
{
    return language(QStringLiteral("printing_time")) + QStringLiteral(" : ") +
           now.toString(QStringLiteral("dd/MM/yyyy - HH:mm"));
}

QString buffetName(const QString &buffetCode)
{
    // A failure to read the buffet modes, or no mode with this code and a name, gives an empty
    // condition text.
    auto all = BuffetModeHelper().getAll();
    if (!all)
        return {};
    for (const BuffetModeObjectBoxStruct &b : *all) {
        if (b.code != buffetCode || b.names.isEmpty())
            continue;
        // Each entry is a name in one language, kept as JSON or as plain text.
        const QString first = b.names.first();
        if (auto doc = json::parse(first); doc && doc->is_object())
            return json::optText(*doc, "name");
        return first;
    }
    return {};
}
} // namespace

std::function<QDateTime()> &printClock()
{
    // Made once, on the first call; returning a reference lets a caller replace the clock for
    // every later slip.
    static std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    return clock;
}

OnlineTableHooks &onlineTableHooks()
{
    static OnlineTableHooks hooks{
        [](const QString &, const QString &, QObject *context, std::function<void(Result<Json>)> done) {
            // The reply is queued rather than called at once, so done runs on the event loop,
            // never inside findTable, and Qt discards it when context is destroyed first.
            QMetaObject::invokeMethod(
                context,
                [done = std::move(done)] {
                    done(makeError(QStringLiteral("online.unavailable"),
                                   QStringLiteral("the online-ordering service is not available yet")));
                },
                Qt::QueuedConnection);
        },
        [](const QString &, const QString &, const QString &) {},
    };
    return hooks;
}

PrintCommands shiftSlipCommands(const ShiftObjectBoxStruct &shift, const QString &shop, const QDateTime &now)
{
    static const QHash<qint64, QString> titles{{1, QStringLiteral("เปิดกะ/รับเงินทอน")},
                                               {2, QStringLiteral("ปิดกะ/รับเงิน")},
                                               {3, QStringLiteral("รับเงินทอนเพิ่ม")},
                                               {4, QStringLiteral("นำเงินออก")}};
    PrintCommands cmds;
    // A doctype outside 1 to 4 finds no title, and QHash::value then gives an empty string, so the
    // title line prints empty.
    cmds << line(shop, 40) << line(printingTime(now), 24) << line(titles.value(shift.doctype), 40)
         << line(QStringLiteral("วันเวลา : ") + shift.docdate.toLocal().toString(QStringLiteral("HH:mm")), 32)
         << line(QStringLiteral("พนักงาน : ") + shift.username + QStringLiteral(" (") + shift.usercode + QStringLiteral(")"), 32);
    if (!shift.remark.isEmpty())
        cmds << line(QStringLiteral("หมายเหตุ : ") + shift.remark, 32);
    cmds << line(QStringLiteral("จำนวนเงิน ") + moneyFormat().format(shift.amount) + QStringLiteral(" บาท"), 32);
    return cmds;
}

Result<PrintOutcome> shiftAndMoneyPrint(const QString &shiftGuid)
{
    // The look-up's own error is passed on as it is; a look-up that succeeds but finds no record
    // becomes a "printing.shift" error.
    auto found = shiftHelper().getByGuid(shiftGuid);
    if (!found)
        return found.error();
    if (!found->has_value())
        return makeError(QStringLiteral("printing.shift"), QStringLiteral("no shift record %1 to print").arg(shiftGuid));
    PrinterClass job(ticketPrinterIndex);
    for (const auto &cmd : shiftSlipCommands(**found, shopName(), printClock()()))
        job.addCommand(cmd);
    return job.sendToPrinter();
}

PrintCommands tableSlipCommands(const TableSlipRequest &r, const QString &shop, const QDateTime &now)
{
    const TableProcessObjectBoxStruct &t = r.table;
    QString title;
    // Any other action leaves the title empty.
    if (r.action == TableManagerEnum::openTable)
        title = QStringLiteral("เปิดโต๊ะ : ") + t.number;
    else if (r.action == TableManagerEnum::moveTable)
        title = QStringLiteral("ย้ายโต๊ะ จาก ") + r.fromTable + QStringLiteral(" ไปยัง : ") + r.toTable;
    const QDateTime opened = t.table_open_datetime.toLocal();
    PrintCommands cmds;
    cmds << line(shop, 40) << line(printingTime(now), 24) << line(title, 40)
         << line(QStringLiteral("เวลาเปิดโต๊ะ : ") + opened.toString(QStringLiteral("HH:mm")), 30);
    if (!t.table_al_la_crate_mode) {
        // The minutes and closing time are fixed: a table opened at 18:30 prints 120 minutes and a
        // closing time of 20:30.
        cmds << line(QStringLiteral("จำนวนนาที : ") + moneyFormat().format(120) + QStringLiteral(" นาที"), 30)
             << line(QStringLiteral("เวลาปิดโต๊ะ : ") + opened.addSecs(2 * 3600).toString(QStringLiteral("HH:mm")), 30);
    }
    if (r.fullDetail) {
        const qint64 adults = t.man_count + t.woman_count;
        QString guests;
        // A single adult is not shown: one man and two children print only the children part, and
        // fewer than two adults with no children leave the guests line out.
        if (adults >= 2)
            guests = QStringLiteral("ผู้ใหญ่ ") + QString::number(adults) + QStringLiteral(" คน");
        if (t.child_count > 0) {
            if (!guests.isEmpty())
                guests += QStringLiteral(" : ");
            guests += QStringLiteral("เด็ก ") + QString::number(t.child_count) + QStringLiteral(" คน");
        }
        if (!guests.isEmpty())
            cmds << line(guests, 30);
    }
    const QString condition = t.table_al_la_crate_mode ? QStringLiteral("อาราคัส") : buffetName(t.buffet_code);
    cmds << line(QStringLiteral("เงื่อนไข : ") + condition, 30);
    return cmds;
}

void printTableQrCode(const TableSlipRequest &request, QObject *context, TableSlipDone done)
{
    Q_ASSERT(context);
    // An empty callback becomes a no-op, so every later path can call done without checking.
    if (!done)
        done = [](Result<PrintOutcome>) {};
    PrinterClass job(ticketPrinterIndex, request.qrText);
    for (const auto &cmd : tableSlipCommands(request, shopName(), printClock()()))
        job.addCommand(cmd);
    auto printed = job.sendToPrinter();
    // A failed print answers at once, and nothing is asked of the service.
    if (!printed)
        return done(printed);

    // The values are copied before the asynchronous call because request is a reference that need
    // not outlive this function.
    const QString shopId = appState().shopId;
    const QString number = request.table.number;
    const QString address = request.qrText;
    onlineTableHooks().findTable(
        shopId, number, context,
        [shopId, number, address, outcome = *printed, done = std::move(done)](Result<Json> rows) {
            if (!rows)
                return done(rows.error());
            // A reply without a "data" array, such as an error status object, is reported as a
            // failure even though the slip was printed.
            if (!rows->is_object() || !rows->contains("data") || !(*rows)["data"].is_array())
                return done(makeError(QStringLiteral("online.reply"),
                                      QStringLiteral("the online-ordering service gave no table list")));
            // An empty list means the service has no such table, so nothing is marked; the print
            // outcome is still reported.
            if (!(*rows)["data"].empty())
                onlineTableHooks().markTable(shopId, number, address);
            done(outcome);
        });
}

} // namespace zelu::printing
