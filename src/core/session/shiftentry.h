#pragma once

#include "common/result.h"
#include "common/timestamp.h"
#include "store/entities/shiftobjectboxstruct.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace zelu::session
{

// The four kinds of shift record: 1 open shift, 2 close shift, 3 change added, 4 money taken out.
struct ShiftKind {
    int kind = 0;
    QString menuKey;  // the menu item's translation key
    QString titleKey; // the panel title's translation key ("" for a kind outside 1 to 4)
    bool hasRemark = false;
};
ShiftKind shiftKind(int kind);

// The amount typed on the pad: an empty or unreadable text is 0; ".5" is 0.5.
double readShiftAmount(const QString &typed);

// Stores one shift record of the signed-in employee, unless the amount is 0 (then nothing is
// stored and the result holds none). An amount past the bounds of common/entrybounds.h is an
// error with a translated message. Needs a signed-in employee and an open store.
Result<std::optional<ShiftObjectBoxStruct>> storeShift(int kind, const QString &typedAmount, const QString &remark,
                                                      Timestamp now = Timestamp::now());

// storeShift, then the slip is printed and the upload started. `done` gets the stored row (none
// for a zero amount) or the error that kept it from being stored; a failed print or upload is
// logged, since the row is stored and goes with a later upload.
void saveShift(int kind, const QString &typedAmount, const QString &remark, QObject *context,
               std::function<void(Result<std::optional<ShiftObjectBoxStruct>>)> done);

// The language chooser's effect: the code in force, kept under "language", the texts rebuilt.
VoidResult chooseLanguage(const QString &code);

} // namespace zelu::session
