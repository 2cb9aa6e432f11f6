#pragma once

#include "common/result.h"
#include "common/timestamp.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace zelu
{

namespace store
{
class Store;
}

// Bill numbers: the POS setting's document code and number format with the date written in (the
// prefix), then a running number of at least as many digits as the format has '#'. Sales and
// returns share one sequence per prefix; a new prefix (a new month, day or year, as the format
// says) starts again at 1. The last number is looked up among the stored bills; when the store
// holds none at or below the prefix's highest number, the back office is asked for the last one
// it knows. A number is never issued twice: past prefix + n nines the running part widens to
// n + 1 digits and keeps counting, and stored numbers are matched to the prefix ignoring letter
// case, exactly as the store compares texts.

struct BillNumberPlan {
    QString prefix; // document code and format, date written in, '#' removed
    int width = 0;  // least digits of the running number

    // The prefix followed by `width` nines: the highest number at the format's width.
    QString bound() const;
    bool operator==(const BillNumberPlan &) const = default;
};

// In the document code followed by the format, every "YYYY", then "YY", "MM" and "DD" (letter
// case counts) is replaced by the date's year, two-digit year, month and day.
BillNumberPlan billNumberPlan(const QString &docCode, const QString &docFormat, const QDate &date);

// The prefix followed by last + 1, zero-padded to the width.
QString composeBillNumber(const BillNumberPlan &plan, qint64 last);

// The greatest running number that the stored bills hold under the prefix. 0 when bills exist
// at or below the bound but none carries the prefix with a running number (an earlier month);
// none when the store has no bill at all to go by, so the back office must be asked.
// The bill saving keeps the last running number of each prefix in the store (keepRunningNumber,
// in the bill's own transaction), so this does not read the bills while the number after the
// kept one is still free; otherwise it goes by the stored bills.
Result<std::optional<qint64>> lastStoredRunningNumber(store::Store &store, const BillNumberPlan &plan);

// Keeps the running number of `docNumber` as the last of its prefix; a number that is not of
// the plan's prefix (a fallback key) is not kept.
VoidResult keepRunningNumber(store::Store &store, const BillNumberPlan &plan, const QString &docNumber);

// The running number of the back office's last bill number: "" is 0; a number of the prefix
// counts by its whole running part; any other by its last `width` characters, which must be
// digits.
Result<qint64> backOfficeRunningNumber(const QString &number, const BillNumberPlan &plan);

// Asks the back office for the last bill number of this terminal not above `bound`; answers ""
// when it knows none. Answers once, on `context`, and not at all once `context` is gone.
using LastDocNumberSource =
    std::function<void(const QString &bound, QObject *context, std::function<void(Result<QString>)> done)>;
// The terminal's source: the back-office request layer. Tests put a fake in its place.
LastDocNumberSource &lastDocNumberSource();

// The local time that numbering and bill saving read; tests set it.
std::function<Timestamp()> &billClock();

// What a bill number is made from, gathered before the bill is written: the plan of the day and,
// when the store had nothing to go by, the back office's last running number. `fallback` is set
// (a random UUID) when the back office could not tell; the bill then takes that text as number.
struct BillNumberSeed {
    BillNumberPlan plan;
    std::optional<qint64> backOfficeLast;
    QString fallback;
};

// Gathers the seed from the POS setting, the clock, the open store and, when needed, the back
// office. Never fails: a failure is sent as an error report and gives a UUID fallback. `done` is
// always called later, on the event loop, unless `context` is gone by then.
void prepareBillNumber(QObject *context, std::function<void(BillNumberSeed)> done);

// Makes the number from the seed and the bills stored at this moment. Bill saving calls it inside
// its write transaction, so the number is fixed together with the header that uses it, and two
// saves that waited for the back office at the same time still get two numbers.
Result<QString> takeBillNumber(store::Store &store, const BillNumberSeed &seed);

// The next bill number, as prepareBillNumber and takeBillNumber on the open store make it; a
// failure of either is reported and gives a random UUID.
void billRunning(QObject *context, std::function<void(QString)> done);

} // namespace zelu
