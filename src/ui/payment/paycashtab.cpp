/*
 * Builds the cash tab and its banknote pictures. Every key, note button and the exact-amount
 * button only forwards to the PaymentSession, which holds the cash amount in its payment record.
 * The tab redraws from that record in showCash. After each recalculation the screen calls
 * setPayAmount with what is still due, and the tab works out the exact amount shown on its big
 * button from that. Nothing is stored here except that exact amount.
 */
#include "paycashtab.h"

#include "common/numberformat.h"
#include "payment/screen/payfigures.h"
#include "payment/screen/paymentsession.h"
#include "ui/common/keypadgrid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelu::ui
{

namespace
{

// Frame colour per note value. 1000, 500, 100 and 50 each have their own colour; any other value,
// 20 among them, gets the last one.
QColor noteColour(int baht)
{
    switch (baht) {
    case 1000:
        return QColor(0x8d, 0x6e, 0x63);
    case 500:
        return QColor(0x7b, 0x1f, 0xa2);
    case 100:
        return QColor(0xc6, 0x28, 0x28);
    case 50:
        return QColor(0x15, 0x65, 0xc0);
    default:
        return QColor(0x2e, 0x7d, 0x32);
    }
}

// A keypad key that grows with its grid cell but is never shorter than 40. The object name is how
// a key is found by name.
QPushButton *padKey(const QString &label, const QString &name, const QString &style, QWidget *parent)
{
    auto *b = new QPushButton(label, parent);
    b->setObjectName(name);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    b->setMinimumHeight(40);
    b->setStyleSheet(style);
    return b;
}

const QString kBlueKey = QStringLiteral("QPushButton{background:#1565c0;color:white;font-weight:bold;font-"
                                        "size:22pt;border-radius:4px;margin:2px}");

} // namespace

QPixmap banknotePicture(int baht, const QSize &size)
{
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = noteColour(baht);
    p.setBrush(colour.lighter(160));
    p.setPen(QPen(colour, 2));
    // The rectangle is inset by 1 pixel on each side so the 2-pixel border is not cut off at the
    // picture's edge.
    p.drawRoundedRect(QRectF(picture.rect()).adjusted(1, 1, -1, -1), 6, 6);
    p.setPen(colour.darker(130));
    QFont font = p.font();
    font.setBold(true);
    // The font is a third of the picture's height, never under 10 pixels. For the 50-high notes
    // below that is 16 pixels.
    font.setPixelSize(std::max(10, size.height() / 3));
    p.setFont(font);
    // The bottom third is cut from the text area, so the value sits centred above the middle. For
    // a 110×50 picture the text is centred in the top 34 pixels.
    p.drawText(picture.rect().adjusted(0, 0, 0, -size.height() / 3), Qt::AlignCenter, QString::number(baht));
    return picture;
}

PayCashTab::PayCashTab(PaymentSession &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_exactButton(new QPushButton(this)), m_cash(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    m_exactButton->setObjectName(QStringLiteral("exactButton"));
    m_exactButton->setFixedSize(200, 100);
    m_exactButton->setStyleSheet(QStringLiteral("font-size:22pt;font-weight:bold"));
    // The button's caption is m_exact, which setPayAmount keeps up to date. The session decides
    // what "exact" puts into the record.
    connect(m_exactButton, &QPushButton::clicked, this, [this] { m_session.cashExact(); });
    m_cash->setObjectName(QStringLiteral("cashDisplay"));
    m_cash->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_cash->setMinimumHeight(100);
    m_cash->setStyleSheet(QStringLiteral("font-size:40pt;font-weight:bold;color:#1565c0"));
    top->addWidget(m_exactButton);
    top->addWidget(m_cash, 1);
    layout->addLayout(top);

    auto *grid = new QGridLayout;
    const QStringList digits{QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
                             QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                             QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                             QStringLiteral("0")};
    // The digits are laid out row by row, three to a row: row i/3, column i%3. "0" is the tenth
    // key (i = 9), so it lands in row 3, column 0, leaving columns 1 and 2 for the point and
    // backspace.
    for (int i = 0; i < digits.size(); ++i) {
        const QString d = digits[i];
        QPushButton *b = padKey(d, QStringLiteral("key_") + d, kBlueKey, this);
        connect(b, &QPushButton::clicked, this, [this, d] { m_session.cashTextAdd(d); });
        grid->addWidget(b, i / 3, i % 3);
    }
    QPushButton *point = padKey(QStringLiteral("."), QStringLiteral("key_."), kBlueKey, this);
    connect(point, &QPushButton::clicked, this, [this] { m_session.cashPoint(); });
    grid->addWidget(point, 3, 1);
    QPushButton *back = padKey(QStringLiteral("⌫"), QStringLiteral("key_back"),
                               QStringLiteral("QPushButton{background:#ffcdd2;color:black;font-size:22pt;"
                                              "border-radius:4px;margin:2px}"),
                               this);
    connect(back, &QPushButton::clicked, this, [this] { m_session.cashBackspace(); });
    grid->addWidget(back, 3, 2);
    QPushButton *clear = padKey(QStringLiteral("C"), QStringLiteral("key_C"),
                                QStringLiteral("QPushButton{background:#9e9e9e;color:white;font-weight:bold;"
                                               "font-size:22pt;border-radius:4px;margin:2px}"),
                                this);
    connect(clear, &QPushButton::clicked, this, [this] { m_session.cashClear(); });
    // Clear spans the whole bottom row, all three columns.
    grid->addWidget(clear, 4, 0, 1, 3);
    layout->addLayout(grid, 1);

    auto *notes = new QHBoxLayout;
    for (int baht : {1000, 500, 100, 50, 20}) {
        auto *b = new QPushButton(this);
        b->setObjectName(QStringLiteral("note_%1").arg(baht));
        b->setFixedHeight(80);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto *v = new QVBoxLayout(b);
        v->setContentsMargins(2, 2, 2, 2);
        auto *picture = new QLabel(b);
        picture->setPixmap(banknotePicture(baht, QSize(110, 50)));
        picture->setAlignment(Qt::AlignCenter);
        // The picture and caption let clicks pass through, so a touch anywhere on the note reaches
        // the button underneath.
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *label = new QLabel(QStringLiteral("+%1").arg(baht), b);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        label->setStyleSheet(QStringLiteral("font-weight:bold"));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        v->addWidget(picture, 1);
        v->addWidget(label);
        connect(b, &QPushButton::clicked, this, [this, baht] { m_session.cashAddNote(baht); });
        notes->addWidget(b);
    }
    layout->addLayout(notes);
    keepKeysOutOfFocus(this);

    // This first shows m_exact as 0; the real figure arrives through setPayAmount once the session
    // answers.
    showCash();
    // Creating the tab asks for a recalculation, which hands back the amount still due.
    m_session.refresh();
}

void PayCashTab::setPayAmount(double remaining)
{
    // The sum is done in satang so the two doubles add without rounding drift. Since the cash
    // already typed was taken off the remaining amount, adding it back gives the full cash needed.
    // For example, 150.00 still due with 100.00 typed gives 15000 + 10000 = 25000 satang, so
    // 250.00 is shown.
    m_exact = fromSatang(toSatang(remaining) + toSatang(m_session.pay().cash_amount));
    showCash();
}

void PayCashTab::showCash()
{
    m_exactButton->setText(moneyFormat().format(m_exact));
    m_cash->setText(moneyFormat().format(m_session.pay().cash_amount));
}

} // namespace zelu::ui
