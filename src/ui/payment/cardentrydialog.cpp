#include "cardentrydialog.h"

#include "common/entrybounds.h"
#include "common/translation.h"
#include "ui/common/fullscreen.h"
#include "ui/common/keypadgrid.h"

#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace zelu::ui
{

namespace
{

// Buttons a finger can hit: the standard dialog buttons are sized for a mouse.
void fingerSized(QDialogButtonBox *buttons)
{
    for (QAbstractButton *b : buttons->buttons())
        b->setMinimumSize(120, 48);
}

// The dialog draws its own white inside and blue edge, so that it reads as a window above the
// page it was opened over: a till running full screen, often without a window manager, puts no
// frame around it, and the page's colour and headline would run on into it.
void drawnAsWindow(QDialog *dialog)
{
    dialog->setAttribute(Qt::WA_StyledBackground);
    dialog->setStyleSheet(QStringLiteral("QDialog#%1 { background: white; border: 2px solid #1565c0; }")
                              .arg(dialog->objectName()));
}

} // namespace

CardEntryDialog::CardEntryDialog(const QString &title, Kind kind, const QString &startText, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_field(new QLineEdit(startText, this)), m_notice(new QLabel(this))
{
    setWindowTitle(title);
    setModal(true);
    QFont big = m_field->font();
    big.setPointSize(24);
    big.setBold(true);
    m_field->setFont(big);
    if (kind == Kind::amount) {
        m_field->setAlignment(Qt::AlignRight);
        m_field->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("\\d{0,9}(\\.\\d{0,2})?")), m_field));
    } else {
        m_field->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]{0,32}")), m_field));
    }
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(language(QStringLiteral("cancel")), QDialogButtonBox::RejectRole);
    buttons->addButton(language(QStringLiteral("confirm")), QDialogButtonBox::AcceptRole);
    fingerSized(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!refuseEntry())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_field->installEventFilter(this);
    m_notice->setObjectName(QStringLiteral("entryNotice"));
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(QStringLiteral("color:#c62828;font-weight:bold"));
    m_notice->hide();
    connect(m_field, &QLineEdit::textEdited, m_notice, [this] { showNotice(QString()); });
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(title, this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    layout->addWidget(m_field);
    layout->addWidget(m_notice);
    layout->addWidget(buttons);
    resize(320, 200);
}

QString CardEntryDialog::text() const
{
    return m_field->text().trimmed();
}

QString CardEntryDialog::notice() const
{
    return m_notice->isHidden() ? QString() : m_notice->text();
}

void CardEntryDialog::showNotice(const QString &text)
{
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
}

bool CardEntryDialog::refuseEntry()
{
    if (m_kind != Kind::amount)
        return false;
    const Result<double> amount = amountFromText(text());
    if (amount)
        return false;
    showNotice(amount.error().message);
    return true;
}

bool CardEntryDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field || event->type() != QEvent::KeyPress || m_kind != Kind::amount)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // A code scanned into the amount is no amount: the field gets back what it held before,
    // and the rest of the scan, its Enter included, goes nowhere.
    switch (m_burst.key(key, m_field->text())) {
    case ScanBurst::Key::scanFound:
        m_field->setText(m_burst.before());
        showNotice(language(QStringLiteral("scan_not_a_value")));
        return true;
    case ScanBurst::Key::inScan:
        return true;
    case ScanBurst::Key::typed:
        break;
    }
    // A decimal comma is a point, and a digit of Thai or full-width input is that digit, as on
    // every keypad: the field's own rule would drop them, and "1,5" would be taken as fifteen.
    const QString typed = key->text();
    const QString meant = padKeyOf(key);
    if (typed.size() == 1 && (meant == QLatin1String(".") || (meant.size() == 1 && meant.at(0).isDigit())) &&
        meant != typed) {
        m_field->insert(meant);
        showNotice(QString());
        return true;
    }
    return false;
}

void fitScreenWidth(QDialog *dialog)
{
    constexpr int margin = 24;
    dialog->setMaximumWidth(
        freeAreaOf(dialog->parentWidget() ? dialog->parentWidget()->window() : dialog).width() - 2 * margin);
}

QDialog *askToConfirm(QWidget *parent, const QString &text, std::function<void()> confirmed)
{
    auto *dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("confirmDialog"));
    drawnAsWindow(dialog);
    fitScreenWidth(dialog);
    auto *layout = new QVBoxLayout(dialog);
    auto *label = new QLabel(text, dialog);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(language(QStringLiteral("cancel")), QDialogButtonBox::RejectRole);
    buttons->addButton(language(QStringLiteral("confirm")), QDialogButtonBox::AcceptRole);
    fingerSized(buttons);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(dialog, &QDialog::accepted, dialog, [confirmed = std::move(confirmed)] { confirmed(); });
    dialog->open();
    return dialog;
}

QDialog *showMessage(QWidget *parent, const QString &text)
{
    auto *dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("messageDialog"));
    drawnAsWindow(dialog);
    fitScreenWidth(dialog);
    auto *layout = new QVBoxLayout(dialog);
    auto *label = new QLabel(text, dialog);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto *close = new QPushButton(language(QStringLiteral("close")), dialog);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setMinimumHeight(48);
    layout->addWidget(close);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->open();
    return dialog;
}

} // namespace zelu::ui
