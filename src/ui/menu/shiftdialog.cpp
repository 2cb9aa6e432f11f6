/*
 * A frameless modal dialog for one shift kind's cash amount. It shows the kind's title, the
 * employee's code and name, an optional remark, an amount display, a notice line and an on-screen
 * keypad. Pad buttons and keyboard keys both go through press, which edits m_typed and redraws.
 * Confirm checks the text with amountFromText, then accepts and emits confirmed with the typed
 * text and remark. m_cut marks an entry that went past amountTextFits and was emptied.
 * keyPressEvent passes keys through m_burst so a scanner burst is undone rather than taken as an
 * amount.
 */
#include "shiftdialog.h"

#include "common/entrybounds.h"
#include "common/numberformat.h"
#include "common/translation.h"
#include "session/shiftentry.h"
#include "store/entities/userlogin.h"
#include "ui/common/keypadgrid.h"

#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelu::ui
{

namespace
{
const QString kBackspace = QStringLiteral("⌫");
}

ShiftDialog::ShiftDialog(int kind, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_display(new QLabel), m_notice(new QLabel)
{
    setObjectName(QStringLiteral("ShiftDialog"));
    setModal(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlag(Qt::FramelessWindowHint);
    // The kind supplies the header's translation key and whether a remark field is shown.
    const session::ShiftKind info = session::shiftKind(kind);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("panel"));
    panel->setFixedSize(300, 500);
    panel->setStyleSheet(
        QStringLiteral("#panel { background: white; border: 1px solid black; border-radius: 10px; }"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 8);

    // An empty title key leaves the header blank rather than translating an empty key.
    auto *header = new QLabel(info.titleKey.isEmpty() ? QString() : language(info.titleKey), panel);
    header->setObjectName(QStringLiteral("header"));
    header->setAlignment(Qt::AlignCenter);
    header->setStyleSheet(QStringLiteral("background: #b3e5fc; padding: 8px; border-top-left-radius: 10px; "
                                         "border-top-right-radius: 10px;"));
    QFont big = header->font();
    big.setPointSize(15);
    big.setBold(true);
    header->setFont(big);
    column->addWidget(header);

    auto *who = new QGridLayout;
    who->setContentsMargins(10, 4, 10, 4);
    who->setColumnStretch(0, 1);
    who->setColumnStretch(1, 2);
    const auto &employee = userLogin();
    auto value = [panel](const QString &t) {
        auto *l = new QLabel(t, panel);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    who->addWidget(new QLabel(language(QStringLiteral("employee_code")), panel), 0, 0);
    // With no login, the code and name are shown empty.
    who->addWidget(value(employee ? employee->code : QString()), 0, 1);
    who->addWidget(new QLabel(language(QStringLiteral("employee_name")), panel), 1, 0);
    who->addWidget(value(employee ? employee->name : QString()), 1, 1);
    column->addLayout(who);

    if (info.hasRemark) {
        m_remark = new QLineEdit(panel);
        m_remark->setObjectName(QStringLiteral("remark"));
        m_remark->setPlaceholderText(language(QStringLiteral("remark")));
        // Only a tap puts the cursor in the remark: the counted cash typed on the keyboard
        // belongs to the amount.
        m_remark->setFocusPolicy(Qt::ClickFocus);
        // A code scanned while the remark has the focus is no remark, and its Enter confirms
        // no shift.
        new ScanRefusal(m_remark, [this] { showNotice(language(QStringLiteral("scan_not_a_value"))); });
        auto *row = new QVBoxLayout;
        row->setContentsMargins(10, 0, 10, 0);
        row->addWidget(m_remark);
        column->addLayout(row);
    }

    auto *padTitle = new QLabel(language(QStringLiteral("amount_of_money")), panel);
    padTitle->setAlignment(Qt::AlignCenter);
    column->addWidget(padTitle);
    m_display->setParent(panel);
    m_display->setObjectName(QStringLiteral("display"));
    m_display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_display->setStyleSheet(QStringLiteral("border: 1px solid #90a4ae; padding: 4px; margin: 0 10px;"));
    QFont amount = m_display->font();
    amount.setPointSize(20);
    amount.setBold(true);
    m_display->setFont(amount);
    column->addWidget(m_display);
    m_notice->setParent(panel);
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(QStringLiteral("color: #c62828; font-weight: bold; margin: 0 10px;"));
    m_notice->hide();
    column->addWidget(m_notice);

    auto *pad = new QGridLayout;
    pad->setContentsMargins(10, 4, 10, 0);
    const QStringList keys = {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
                              QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                              QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                              QStringLiteral("0"), QStringLiteral("."), kBackspace};
    for (int i = 0; i < keys.size(); ++i) {
        auto *b = new QPushButton(keys[i], panel);
        // Buttons are named key_0 to key_9, key_. and key_back.
        b->setObjectName(QStringLiteral("key_") + (keys[i] == kBackspace ? QStringLiteral("back") : keys[i]));
        b->setMinimumHeight(40);
        const QString key = keys[i];
        connect(b, &QPushButton::clicked, this, [this, key] { press(key); });
        pad->addWidget(b, i / 3, i % 3);
    }
    const QStringList actions = {QStringLiteral("cancel"), QStringLiteral("clear"),
                                 QStringLiteral("confirm")};
    for (int i = 0; i < actions.size(); ++i) {
        auto *b = new QPushButton(language(actions[i]), panel);
        b->setObjectName(actions[i]);
        b->setMinimumHeight(40);
        const QString key = actions[i];
        connect(b, &QPushButton::clicked, this, [this, key] { press(key); });
        pad->addWidget(b, 4, i);
        if (key == QLatin1String("confirm"))
            m_confirm = b;
    }
    column->addLayout(pad);
    keepKeysOutOfFocus(panel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    // The dialog takes the focus itself so typed keys arrive in keyPressEvent as amount keys.
    setFocusPolicy(Qt::StrongFocus);
    setFocus();
    // The first redraw shows the formatted empty amount. It enables confirm only if amountFromText
    // takes the empty text.
    redraw();
}

QString ShiftDialog::notice() const
{
    // A hidden notice counts as no notice.
    return m_notice->isHidden() ? QString() : m_notice->text();
}

void ShiftDialog::showNotice(const QString &text)
{
    m_notice->setText(text);
    // Empty text hides the notice line.
    m_notice->setVisible(!text.isEmpty());
}

void ShiftDialog::press(const QString &key)
{
    if (key == QLatin1String("cancel")) {
        reject();
        return;
    }
    if (key == QLatin1String("clear")) {
        // Clearing also lifts the cut, so digits are taken again.
        m_typed.clear();
        m_cut = false;
    } else if (key == QLatin1String("confirm")) {
        // An amount cut at the bound was not taken: neither the key nor Enter takes it.
        if (m_cut)
            return showNotice(language(QStringLiteral("amount_cut_not_taken")));
        // On a rejected amount, its error message is shown and the dialog stays open.
        if (Result<double> amount = amountFromText(m_typed); !amount)
            return showNotice(amount.error().message);
        // The text and remark are copied before accept, and the signal carries these copies.
        const QString typed = m_typed;
        const QString remark = m_remark ? m_remark->text() : QString();
        accept();
        Q_EMIT confirmed(typed, remark);
        return;
    } else if (key == kBackspace) {
        // Backspace lifts the cut too. On empty text, chop removes nothing.
        m_typed.chop(1);
        m_cut = false;
    } else if (key.size() == 1 && (key.at(0).isDigit() || key == QLatin1String("."))) {
        // The amount went past the bound and was emptied; what follows of it is no amount
        // either, until the cashier clears it.
        if (m_cut)
            return showNotice(language(QStringLiteral("amount_cut_not_taken")));
        // When the extended text would not fit, the whole entry is emptied and marked cut, not
        // just the new key refused.
        if (!amountTextFits(m_typed + key)) {
            m_cut = true;
            m_typed.clear();
            redraw();
            return showNotice(language(QStringLiteral("amount_too_large")));
        }
        m_typed += key;
    }
    // Any key that got this far clears the notice.
    showNotice(QString());
    redraw();
}

void ShiftDialog::keyPressEvent(QKeyEvent *event)
{
    // Keys typed into the remark stay there; Enter confirms from anywhere.
    const QString key = padKeyOf(event);
    // While the remark has the focus, every key except confirm and cancel belongs to it.
    const bool typing =
        m_remark && m_remark->hasFocus() && key != QLatin1String("confirm") && key != QLatin1String("cancel");
    if (!typing) {
        // Every key outside the remark goes to m_burst along with the current text. At the start
        // of a burst, the cut state is saved so it can be restored.
        const ScanBurst::Key pace = m_burst.key(event, m_typed);
        if (m_burst.began())
            m_cutBeforeBurst = m_cut;
        if (pace == ScanBurst::Key::scanFound) {
            // A code scanned into the dialog is no amount: what was typed before it stays.
            event->accept();
            // The text and cut state go back to what they were before the burst began.
            m_typed = m_burst.before();
            m_cut = m_cutBeforeBurst;
            redraw();
            return showNotice(language(QStringLiteral("scan_not_a_value")));
        }
        // Keys inside a burst are swallowed until m_burst decides.
        if (pace == ScanBurst::Key::inScan)
            return event->accept();
    }
    // Keys with no pad meaning, and keys typed into the remark, get QDialog's default handling.
    if (key.isEmpty() || typing)
        return QDialog::keyPressEvent(event);
    event->accept();
    // The keyboard's backspace name is mapped to the symbol that press compares against.
    press(key == QLatin1String("backspace") ? kBackspace : key);
}

void ShiftDialog::redraw()
{
    // The display shows readShiftAmount of the typed text through the money format.
    m_display->setText(moneyFormat().format(session::readShiftAmount(m_typed)));
    // Confirm takes only an amount the dialog would take.
    m_confirm->setEnabled(!m_cut && bool(amountFromText(m_typed)));
}

} // namespace zelu::ui
