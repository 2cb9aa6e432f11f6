/*
 * Turns what the cashier types on the shift panel into a stored shift row. storeShift parses and
 * checks the amount, stamps the signed-in employee and inserts the row marked unsent. saveShift
 * then prints the slip and starts an upload before reporting the row. Also maps kinds to
 * translation keys and applies a language choice.
 */
#include "shiftentry.h"

#include "sessionhooks.h"

#include "common/appstate.h"
#include "common/entrybounds.h"
#include "common/log.h"
#include "common/translation.h"
#include "store/entities/userlogin.h"
#include "store/helpers/billhelper.h"

#include <QUuid>

#include <cmath>

namespace zelu::session
{

ShiftKind shiftKind(int kind)
{
    switch (kind) {
    case 1: return {1, QStringLiteral("open_shift"), QStringLiteral("open_the_cash_register_and_change"), false};
    case 2: return {2, QStringLiteral("close_shift"), QStringLiteral("close_the_shift"), true};
    case 3: return {3, QStringLiteral("add_change_money"), QStringLiteral("replenish_change"), true};
    case 4: return {4, QStringLiteral("withdraw_money"), QStringLiteral("take_out_money"), false};
    // Any other kind keeps its number but gets empty keys and no remark; storeShift refuses such
    // kinds.
    default: return {kind, {}, {}, false};
    }
}

double readShiftAmount(const QString &typed)
{
    bool ok = false;
    const double value = typed.trimmed().toDouble(&ok);
    // A parsed NaN or infinity counts as 0, like unreadable text, so it ends as nothing stored
    // rather than as an error.
    return ok && std::isfinite(value) ? value : 0.0;
}

Result<std::optional<ShiftObjectBoxStruct>> storeShift(int kind, const QString &typedAmount, const QString &remark,
                                                      Timestamp now)
{
    const double amount = readShiftAmount(typedAmount);
    // Zero is not an error: for example, an empty pad or "abc" gives an ok result with no row.
    if (amount == 0)
        return std::optional<ShiftObjectBoxStruct>{};
    if (Result<double> checked = checkAmount(amount); !checked)
        return checked.error(); // a scanned code or a slip of the finger is no float or count
    // The kind is checked after the amount, so a zero amount with a bad kind still returns an
    // empty ok result.
    if (kind < 1 || kind > 4)
        return makeError(QStringLiteral("shift.kind"), QStringLiteral("unknown shift kind"));
    const auto &employee = userLogin();
    if (!employee)
        return makeError(QStringLiteral("shift.employee"), QStringLiteral("no employee is signed in"));
    ShiftObjectBoxStruct row;
    row.guidfixed = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.doctype = kind;
    row.docdate = now;
    row.usercode = employee->code;
    row.username = employee->name;
    // Only kinds 2 and 3 keep the remark; for 1 and 4 it is dropped.
    row.remark = shiftKind(kind).hasRemark ? remark : QString();
    row.amount = amount;
    // Stored as not yet sent, so it goes with a later upload if this one does not run.
    row.isSync = false;
    if (auto inserted = shiftHelper().insert(row); !inserted.ok())
        return inserted.error();
    return std::optional<ShiftObjectBoxStruct>(row);
}

void saveShift(int kind, const QString &typedAmount, const QString &remark, QObject *context,
               std::function<void(Result<std::optional<ShiftObjectBoxStruct>>)> done)
{
    auto stored = storeShift(kind, typedAmount, remark);
    // Errors and the zero-amount case end here, with nothing printed or uploaded.
    if (!stored.ok() || !stored->has_value())
        return done(stored);
    const ShiftObjectBoxStruct row = **stored;
    printShiftSlip(row.guidfixed, context, [row, done](VoidResult printed) {
        if (!printed.ok())
            qCWarning(lcStartup).noquote() << "shift slip:" << printed.error().message;
        if (auto started = startUploadPass(); !started.ok())
            qCWarning(lcStartup).noquote() << "upload:" << started.error().message;
        done(std::optional<ShiftObjectBoxStruct>(row));
    });
}

VoidResult chooseLanguage(const QString &code)
{
    AppState &s = appState();
    s.userLanguage = code;
    VoidResult written;
    if (s.appStorage)
        written = s.appStorage->setText(QStringLiteral("language"), code);
    // The code is in force in memory before the texts are rebuilt; a failed write is returned but
    // does not undo the switch.
    languageSelect();
    return written;
}

} // namespace zelu::session
