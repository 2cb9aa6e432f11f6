#pragma once

#include "lan/customerdisplaystate.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QListWidget;
class QPropertyAnimation;
class QStackedWidget;
class QVBoxLayout;

namespace zelu::ui
{

// The customer display on the second monitor: a window of its own that shows the title, the
// information view, the open order or the payment, as the last message asks. Messages come
// through handleMessage (the presentation service calls it); the window has no controls.
class PosSecondaryScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PosSecondaryScreen(QWidget *parent = nullptr, int informationMs = 5000);

    // Takes one message and redraws; a message that cannot be shown leaves the view as it was.
    VoidResult handleMessage(const Json &message);
    const lan::CustomerDisplayState &state() const { return m_state; }

    // Shows the window full screen on the second screen when there is one, else as a window.
    void showOnSecondScreen();

    // The scroll of the line list to the active line (for tests: its target and progress).
    const QPropertyAnimation *lineScroll() const { return m_lineScroll; }

private:
    void redraw();
    void drawOrder();
    void drawPayment();
    void scrollToActiveLine(int from);
    QWidget *buildOrderPage();
    QWidget *buildPaymentPage();

    lan::CustomerDisplayState m_state;
    QStackedWidget *m_stack;
    // order view
    QLabel *m_activeName, *m_activeQty, *m_activePrice, *m_activeTotal;
    QLabel *m_pieces, *m_total, *m_discount;
    QListWidget *m_lines;
    QPropertyAnimation *m_lineScroll;
    // payment view
    QWidget *m_summaryPanel, *m_resultPanel;
    QVBoxLayout *m_summaryRows;
    QLabel *m_qrText, *m_qrPicture;
    QLabel *m_resultTotal, *m_resultPaid, *m_resultChange;
    QTimer m_informationTimer;
};

} // namespace zelu::ui
