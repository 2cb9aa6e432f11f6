/*
 * Keeps the cashier's waiting notices in appState().errorMessage. post() adds a text and emits
 * posted(), and takeAll() hands over the whole list.
 */
#include "cashiernotices.h"

#include "appstate.h"

namespace zelu
{

void CashierNotices::post(const QString &text)
{
    QStringList &waiting = appState().errorMessage;
    if (text.isEmpty() || waiting.contains(text))
        return;
    waiting.append(text);
    while (waiting.size() > kMaxWaiting)
        waiting.removeFirst();
    Q_EMIT posted();
}

QStringList CashierNotices::takeAll()
{
    QStringList out;
    // Swapping with an empty list leaves none waiting in one step.
    out.swap(appState().errorMessage);
    return out;
}

CashierNotices &cashierNotices()
{
    static CashierNotices *notices = new CashierNotices();
    return *notices;
}

} // namespace zelu
