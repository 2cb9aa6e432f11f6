#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace zelu
{
class PosScreenState;
}

namespace zelu::ui
{

// Which order is on screen and what it costs, with the ways to payment: the total (cash tab),
// bill discount, card and QR (sale only), the order's summary slip, and the table list (sale only).
class TotalsBar : public QWidget
{
    Q_OBJECT
public:
    TotalsBar(PosScreenState &state, QWidget *parent = nullptr);
    void refresh();

    QPushButton *totalButton() const { return m_total; }

Q_SIGNALS:
    void payRequested(int tab);
    void billDiscountRequested();
    void printRequested();
    void tablesRequested();

private:
    PosScreenState &m_state;
    QLabel *m_badge;
    QLabel *m_taken; // money already taken for the order on screen, shown while there is some
    QPushButton *m_total;
    QToolButton *m_card;
    QToolButton *m_qr;
    QToolButton *m_print;
    QToolButton *m_table;
};

} // namespace zelu::ui
