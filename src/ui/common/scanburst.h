#pragma once

#include "sale/scancollector.h"

#include <QString>

#include <optional>

class QKeyEvent;

namespace zelu::ui
{

// The clock every keypad times its keys by; empty for the steady clock. Tests set it to type
// at a person's pace.
ScanCollector::Clock &keypadClock();

// Tells a keyboard-wedge scanner's code from typing on a keypad that takes keyboard keys, by the
// same timing rule as the sale screen's scanner listener: the main keyboard's characters coming
// without a pause longer than the gap, ended by Enter. The shop's own codes come in any length
// (three digits are common), so a burst is a scan from `minScanLength` characters on; one key
// and a quick Enter is a person's. Keys of the number block are a person's and end a burst.
class ScanBurst
{
public:
    static constexpr int minScanLength = 2;

    ScanBurst();

    // A key on its way to the pad; `shown` is the pad's text before the key. True when the key
    // begins a burst, so a pad can note what else it must put back should the burst be a scan.
    bool key(const QKeyEvent *event, const QString &shown);
    // Enter: when it ends a scanner's code, what the pad held before the code came, so the
    // pad can put it back; none for typing.
    std::optional<QString> enter();

private:
    ScanCollector m_collector;
    QString m_before;
};

} // namespace zelu::ui
