/*
 * Builds the bar under the order on screen and keeps it current. The constructor lays out a badge,
 * a taken-payments label, a wide total button and five tool buttons, connects each click to one of
 * the bar's signals, and calls refresh once. refresh reads the active hold from the shared
 * PosScreenState and the hold code from appState, then rewrites the total, the badge text and
 * colour, the taken amount and which payment buttons are enabled. Nothing in the bar listens to
 * the state, so refresh must be called again whenever the hold or its amounts change.
 */
#include "totalsbar.h"

#include "sale/posscreenstate.h"

#include "common/numberformat.h"
#include "common/translation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace zelu::ui
{

TotalsBar::TotalsBar(PosScreenState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_badge(new QLabel(this)), m_taken(new QLabel(this)),
      m_total(new QPushButton(this)), m_card(new QToolButton(this)), m_qr(new QToolButton(this)),
      m_print(new QToolButton(this)), m_table(new QToolButton(this))
{
    setObjectName(QStringLiteral("totalsBar"));
    // The fixed 50 px height leaves room for the 44 px minimum of the tool buttons set in the loop
    // below.
    setFixedHeight(50);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_badge->setObjectName(QStringLiteral("orderBadge"));
    m_badge->setMargin(6);
    row->addWidget(m_badge);
    m_taken->setObjectName(QStringLiteral("takenBadge"));
    m_taken->setMargin(4);
    m_taken->setAlignment(Qt::AlignCenter);
    m_taken->setStyleSheet(
        QStringLiteral("background: #1565c0; color: white; font-weight: bold; font-size: 9pt;"));
    row->addWidget(m_taken);
    m_total->setObjectName(QStringLiteral("totalButton"));
    m_total->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_total->setStyleSheet(QStringLiteral("background: #2e7d32; color: white; font-weight: bold; font-size: 18pt;"));
    row->addWidget(m_total, 1);
    auto *discount = new QToolButton(this);
    discount->setObjectName(QStringLiteral("billDiscountButton"));
    discount->setText(QStringLiteral("%"));
    // The discount button is not kept as a member because refresh never touches it; pairing each
    // tool button with its object name lets one loop give all five the same size rules.
    const QList<std::pair<QToolButton *, QString>> buttons{{discount, QStringLiteral("billDiscountButton")},
                                                           {m_card, QStringLiteral("cardButton")},
                                                           {m_qr, QStringLiteral("qrButton")},
                                                           {m_print, QStringLiteral("printButton")},
                                                           {m_table, QStringLiteral("tableButton")}};
    m_card->setText(language(QStringLiteral("card")));
    m_qr->setText(QStringLiteral("QR"));
    m_print->setText(language(QStringLiteral("print")));
    m_table->setText(QStringLiteral("▦"));
    for (const auto &[button, name] : buttons) {
        button->setObjectName(name);
        button->setMinimumSize(44, 44);
        button->setMaximumWidth(72);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        row->addWidget(button);
    }
    // The mode is read only here, so card, QR and table stay hidden for the life of a bar built
    // outside sale mode; refresh changes their enabled state, never their visibility.
    const bool sale = m_state.mode() == PosScreenModeEnum::posSale;
    m_card->setVisible(sale);
    m_qr->setVisible(sale);
    m_table->setVisible(sale);
    // A click pays only when there is an active hold with a positive total; with no hold or a zero
    // total it does nothing, whereas card, QR and print are disabled by refresh instead.
    connect(m_total, &QPushButton::clicked, this, [this] {
        const PosHoldProcessModel *hold = m_state.activeHold();
        if (hold && hold->posProcess.total_amount > 0)
            Q_EMIT payRequested(0);
    });
    connect(discount, &QToolButton::clicked, this, [this] { Q_EMIT billDiscountRequested(); });
    connect(m_card, &QToolButton::clicked, this, [this] { Q_EMIT payRequested(3); });
    connect(m_qr, &QToolButton::clicked, this, [this] { Q_EMIT payRequested(2); });
    connect(m_print, &QToolButton::clicked, this, [this] { Q_EMIT printRequested(); });
    connect(m_table, &QToolButton::clicked, this, [this] { Q_EMIT tablesRequested(); });
    refresh();
}

void TotalsBar::refresh()
{
    const PosHoldProcessModel *hold = m_state.activeHold();
    // With no active hold the total shows as zero, which also makes every payment button below
    // disabled.
    const double total = hold ? hold->posProcess.total_amount : 0.0;
    m_total->setText(language(QStringLiteral("total")) + QLatin1Char(' ') + moneyFormat().format(total) + QLatin1Char(' ') +
                     language(QStringLiteral("money_symbol")));
    const QString code = appState().activeHoldCode;
    // The badge hides only while the active hold code is the string "0"; the text set below is
    // kept either way.
    m_badge->setVisible(code != QStringLiteral("0"));
    // In table mode the badge names the table, or for a delivery hold its delivery number; hold is
    // checked before deliveryNumber is read, so no hold falls to the table text.
    if (m_state.tableMode()) {
        const bool delivery = hold && hold->isDelivery;
        m_badge->setText(delivery ? language(QStringLiteral("กลับบ้าน")) + QStringLiteral(" : ") + hold->deliveryNumber
                                  : language(QStringLiteral("โต๊ะ")) + QStringLiteral(" : ") + m_state.activeTableNumber());
        m_badge->setStyleSheet(QStringLiteral("background: #d32f2f; color: white; font-weight: bold;"));
    } else {
        m_badge->setText(code);
        m_badge->setStyleSheet(QStringLiteral("background: #f57c00; color: white; font-weight: bold;"));
    }
    // The payments already taken for this order (of this screen's mode): a clear asks about them.
    double taken = 0.0;
    // Payments count only when the hold's pay document mode matches this screen's; for example 100
    // by card and 50 by QR give 150 and show the label. Cash is not among the sums, so cash alone
    // leaves it hidden.
    if (hold && hold->payDocMode == m_state.docMode()) {
        const PosPayModel &pay = hold->payScreenData;
        taken = pay.sumCreditCard() + pay.sumTransfer() + pay.sumCheque() + pay.sumCoupon() + pay.sumQr();
    }
    m_taken->setVisible(taken > 0);
    // The text is set even while hidden, so it is ready when an amount appears.
    m_taken->setText(language(QStringLiteral("taken_on_order")).arg(moneyFormatAndDot().format(taken)));
    const bool payable = total > 0;
    m_card->setEnabled(payable);
    m_qr->setEnabled(payable);
    m_print->setEnabled(payable);
}

} // namespace zelu::ui
