/*
 * Builds the discount tab. Each key press builds a candidate formula from the current one and
 * hands it to the session. The session reports whether the text was taken and why it grants
 * nothing, if it does not. The tab keeps the formula text only when it is taken. Both displays are
 * redrawn from m_formula and the record's discount amount after every key.
 */
#include "paydiscounttab.h"

#include "common/numberformat.h"
#include "common/translation.h"
#include "payment/screen/paymentsession.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelu::ui
{

namespace
{

// A box of 120 high with a small caption at its top left and a large value on the right.
QWidget *valueBox(const QString &caption, QLabel *value, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setFixedHeight(120);
    box->setObjectName(QStringLiteral("valueBox"));
    box->setStyleSheet(QStringLiteral("#valueBox{border:1px solid #ccc;border-radius:6px}"));
    auto *layout = new QVBoxLayout(box);
    auto *c = new QLabel(caption, box);
    c->setStyleSheet(QStringLiteral("font-size:10pt;color:grey"));
    // The value labels are created without a parent and are reparented here into their box.
    value->setParent(box);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setStyleSheet(QStringLiteral("font-size:40pt;font-weight:bold;color:#1565c0"));
    layout->addWidget(c);
    layout->addWidget(value, 1);
    return box;
}

} // namespace

PayDiscountTab::PayDiscountTab(PaymentSession &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_formulaLabel(new QLabel), m_discountLabel(new QLabel),
      m_notice(new QLabel(this))
{
    m_formulaLabel->setObjectName(QStringLiteral("formulaDisplay"));
    m_discountLabel->setObjectName(QStringLiteral("discountDisplay"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(valueBox(language(QStringLiteral("discount_formula_example")), m_formulaLabel, this));
    layout->addWidget(valueBox(language(QStringLiteral("discount")), m_discountLabel, this));
    // Why the formula on show grants no discount; gone once a formula that passes is typed.
    m_notice->setObjectName(QStringLiteral("discountNotice"));
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(QStringLiteral("color:#c62828;font-weight:bold"));
    m_notice->hide();
    layout->addWidget(m_notice);

    const QString blue = QStringLiteral("QPushButton{background:#1565c0;color:white;font-weight:bold;font-"
                                        "size:22pt;border-radius:4px;margin:2px}");
    // Four rows of keys; the last row has three keys, so "C" can take two columns.
    const QList<QStringList> rows{
        {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("%")},
        {QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral(",")},
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("back")},
        {QStringLiteral("0"), QStringLiteral("."), QStringLiteral("C")}};
    auto *grid = new QGridLayout;
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString key = rows[r][c];
            // The "back" key keeps its name for press() and its object name, key_back, but shows a
            // backspace sign.
            auto *b = new QPushButton(key == QLatin1String("back") ? QStringLiteral("⌫") : key, this);
            b->setObjectName(QStringLiteral("key_") + key);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            b->setMinimumHeight(40);
            if (key == QLatin1String("back"))
                b->setStyleSheet(QStringLiteral(
                    "QPushButton{background:#ffcdd2;font-size:22pt;border-radius:4px;margin:2px}"));
            else if (key == QLatin1String("C"))
                b->setStyleSheet(QStringLiteral("QPushButton{background:#9e9e9e;color:white;font-weight:bold;"
                                                "font-size:22pt;border-radius:4px;margin:2px}"));
            else
                b->setStyleSheet(blue);
            connect(b, &QPushButton::clicked, this, [this, key] { press(key); });
            // "C" takes the last two columns of the bottom row.
            grid->addWidget(b, r, c, 1, key == QLatin1String("C") ? 2 : 1);
        }
    }
    layout->addLayout(grid, 1);
    showFormula();
}

void PayDiscountTab::press(const QString &key)
{
    // The edit is made on a copy so that a refused formula leaves m_formula as it was.
    QString typed = m_formula;
    if (key == QLatin1String(".")) {
        if (typed.contains(QLatin1Char('.')))
            return;
        // A point is ignored if the formula already contains one anywhere. On an empty formula it
        // becomes "0.".
        typed += typed.isEmpty() ? QStringLiteral("0.") : QStringLiteral(".");
    } else if (key == QLatin1String("back")) {
        if (typed.isEmpty())
            return;
        // Backspace on an empty formula does nothing; it is not sent to the session.
        typed.chop(1);
    } else if (key == QLatin1String("C")) {
        typed.clear();
    } else {
        typed += key;
    }
    apply(typed);
}

void PayDiscountTab::apply(const QString &typed)
{
    const PaymentSession::DiscountEntry entry = m_session.typeDiscountFormula(typed);
    // For example, with "10" on show, pressing "%" sends "10%". If the session takes it, the
    // formula becomes "10%"; if not, "10" stays on show.
    if (entry.textTaken)
        m_formula = typed;
    m_notice->setText(entry.refusal);
    // The notice is shown exactly when the session gives a refusal text, and hidden otherwise.
    m_notice->setVisible(!entry.refusal.isEmpty());
    showFormula();
}

QString PayDiscountTab::notice() const
{
    return m_notice->isHidden() ? QString() : m_notice->text();
}

void PayDiscountTab::showFormula()
{
    m_formulaLabel->setText(m_formula);
    m_discountLabel->setText(moneyFormat().format(m_session.pay().discount_amount));
}

} // namespace zelu::ui
