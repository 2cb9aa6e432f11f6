#pragma once

#include "sale/scancollector.h"

#include <QObject>
#include <QString>

#include <functional>

class QKeyEvent;
class QLineEdit;

namespace zelu::ui
{

// The clock every keypad times its keys by when an event carries no stamp of its own; empty
// for the steady clock. Tests set it to type at a chosen pace.
ScanCollector::Clock &keypadClock();

// Tells a keyboard-wedge scanner's code from typing on a keypad that takes keyboard keys. A
// scanner types its code at a scanner's pace (ScanCollector::scannerPaceMs); a person, however
// fast, types slower, and so whatever a person types is taken. The second character of a burst
// at a scanner's pace shows the burst to be a scan, with or without its Enter: the pad puts
// back what it held before the burst and says so, and drops the rest of the burst, its Enter
// included. The shop's own codes come in any length (three digits are common), so a burst is a
// scan from `minScanLength` characters on. Keys of the number block are a person's and end a
// burst.
class ScanBurst
{
public:
    static constexpr int minScanLength = 2;

    enum class Key {
        typed,     // a person's key, or the first of a burst that may yet turn out a scan: the pad takes it
        scanFound, // shows the burst to be a scan: the pad puts back before() and says so; the key is dropped
        inScan,    // a further key of a scan, its Enter included: dropped
    };

    ScanBurst();

    // A key on its way to the pad; `shown` is the pad's text before the key.
    Key key(const QKeyEvent *event, const QString &shown);
    // The whole handling of a pad that holds its text in `held`: true when the key was a scan's
    // and is dropped (accepted); when it showed the burst to be a scan, `held` gets back what
    // the pad held before the burst and `refused` is told, so that the pad redraws and says so.
    // False for a person's key, which the pad then takes as its own.
    bool keepOut(QKeyEvent *event, QString &held, const std::function<void()> &refused);
    // Whether the last key began a new burst, so a pad can note what else it must put back
    // should the burst be a scan.
    bool began() const { return m_began; }
    // What the pad held before the current burst began.
    const QString &before() const { return m_before; }

private:
    ScanCollector m_collector;
    QString m_before;
    bool m_began = false;
    bool m_scanning = false;
};

// Keeps a scanner's code out of a text field (a remark): a burst at a scanner's pace typed into
// it is taken back out, the field gets back what it held before, and the rest of the scan, its
// Enter included, goes nowhere, so a scanner's Enter confirms no dialog. `refused` is told so
// that the dialog can say why. A person's typing stays the field's at any pace.
class ScanRefusal : public QObject
{
public:
    ScanRefusal(QLineEdit *field, std::function<void()> refused);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_field;
    std::function<void()> m_refused;
    ScanBurst m_burst;
};

} // namespace zelu::ui
