#include "cardentrydialog.h"

#include "common/translation.h"

#include <QDialogButtonBox>
#include <QDoubleValidator>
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

} // namespace

CardEntryDialog::CardEntryDialog(const QString &title, Kind kind, const QString &startText, QWidget *parent)
    : QDialog(parent), m_field(new QLineEdit(startText, this))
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
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(title, this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    layout->addWidget(m_field);
    layout->addWidget(buttons);
    resize(320, 200);
}

QString CardEntryDialog::text() const
{
    return m_field->text().trimmed();
}

void askToConfirm(QWidget *parent, const QString &text, std::function<void()> confirmed)
{
    auto *dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("confirmDialog"));
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(text, dialog));
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(language(QStringLiteral("cancel")), QDialogButtonBox::RejectRole);
    buttons->addButton(language(QStringLiteral("confirm")), QDialogButtonBox::AcceptRole);
    fingerSized(buttons);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(dialog, &QDialog::accepted, dialog, [confirmed = std::move(confirmed)] { confirmed(); });
    dialog->open();
}

void showMessage(QWidget *parent, const QString &text)
{
    auto *dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("messageDialog"));
    auto *layout = new QVBoxLayout(dialog);
    auto *label = new QLabel(text, dialog);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto *close = new QPushButton(language(QStringLiteral("close")), dialog);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setMinimumHeight(48);
    layout->addWidget(close);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->open();
}

} // namespace zelu::ui
