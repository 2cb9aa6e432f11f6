#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace zelu
{

// Problems the cashier must see that arise away from the sale screen: a kitchen ticket that did
// not print, a damaged store. They wait in appState().errorMessage until the sale screen's
// banner takes them; each is shown once. The list keeps at most kMaxWaiting texts, dropping the
// oldest, and a text already waiting is not added twice.
class CashierNotices : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxWaiting = 20;

    explicit CashierNotices(QObject *parent = nullptr) : QObject(parent) {}

    void post(const QString &text);
    // The waiting texts, oldest first; none wait afterwards.
    QStringList takeAll();

Q_SIGNALS:
    void posted();
};

CashierNotices &cashierNotices();

} // namespace zelu
