/*
 * Base for tabs that collect several payment lines. Its scroll area holds the subclass's form, a
 * refusal message and one card per saved line. Subclasses supply the form, counting, adding,
 * removing and card building. saveData, the keypad and bank helpers and the card delete buttons
 * all end in refreshAfterChange. That recalculates the session first, then redraws the form and
 * rebuilds every card.
 */
#include "paylinetab.h"

#include "paywidgets.h"

#include "common/translation.h"
#include "payment/screen/paymentsession.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zelu::ui
{

PayLineTab::PayLineTab(PaymentSession &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_form(new QVBoxLayout), m_message(new QLabel),
      m_cards(new QVBoxLayout)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(area);
    auto *layout = new QVBoxLayout(content);
    layout->addLayout(m_form);
    m_message->setParent(content);
    m_message->setObjectName(QStringLiteral("refusalMessage"));
    m_message->setStyleSheet(QStringLiteral("color:#c62828;font-weight:bold"));
    m_message->setWordWrap(true);
    m_message->hide();
    layout->addWidget(m_message);
    layout->addLayout(m_cards);
    layout->addStretch(1);
    area->setWidget(content);
    outer->addWidget(area);
}

QString PayLineTab::message() const
{
    return m_message->isHidden() ? QString() : m_message->text();
}

bool PayLineTab::saveData()
{
    // On a refusal the form keeps what was typed, so the user can correct it.
    const VoidResult added = addLine();
    if (!added) {
        showRefusal(added.error());
        return false;
    }
    clearMessage();
    clearForm();
    refreshAfterChange();
    return true;
}

void PayLineTab::rebuildCards()
{
    // The old cards are hidden at once but deleted later. A rebuild can start from a card's own
    // delete button, and that button must outlive its click handler.
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Cards are numbered from 0 in the order of the record's lines, and that index is what each
    // delete button removes.
    for (int i = 0; i < lineCount(); ++i) {
        QWidget *card = buildCard(i, this);
        card->setObjectName(QStringLiteral("lineCard_%1").arg(i));
        m_cards->addWidget(card);
    }
}

void PayLineTab::refreshAfterChange()
{
    // The session is recalculated first, so showForm's remaining amount and the cards read the
    // updated record.
    m_session.refresh();
    showForm();
    rebuildCards();
}

QPushButton *PayLineTab::makeSaveButton(const QString &text)
{
    auto *save = new QPushButton(QStringLiteral("✔ ") + text, this);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setMinimumHeight(50);
    save->setStyleSheet(
        QStringLiteral("QPushButton{background:#2e7d32;color:white;font-weight:bold;font-size:16pt}"));
    connect(save, &QPushButton::clicked, this, [this] { saveData(); });
    return save;
}

void PayLineTab::askAmount(double *amount)
{
    PayNumberPad::ask(
        this, language(QStringLiteral("amount")), PayNumberPad::Mode::Amount,
        [amount](const QString &text) { *amount = typedAmount(text); }, [this] { refreshAfterChange(); });
}

void PayLineTab::askDigits(const QString &title, QString *text)
{
    PayNumberPad::ask(
        this, title, PayNumberPad::Mode::DigitText, [text](const QString &typed) { *text = typed; },
        [this] { refreshAfterChange(); });
}

void PayLineTab::askBank(QString *code, QString *name)
{
    // The bank's first name is used as the bank name.
    pickBank(this, [this, code, name](const BankObjectBoxStruct &bank) {
        *code = bank.code;
        *name = bank.names.front();
        refreshAfterChange();
    });
    m_session.refresh();
}

void PayLineTab::showRefusal(const Error &error)
{
    // Only an over-due refusal has a message. Any other refusal clears the message.
    if (error.code == PaymentSession::kOverDue) {
        m_message->setText(language(QStringLiteral("pay_amount_over_due")));
        m_message->show();
    } else {
        clearMessage();
    }
}

void PayLineTab::clearMessage()
{
    m_message->clear();
    m_message->hide();
}

QWidget *PayLineTab::cardFrame(QWidget *details, const QString &question, int index, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(card);
    details->setParent(card);
    row->addWidget(details, 1);
    auto *remove = new QPushButton(QStringLiteral("✕"), card);
    remove->setObjectName(QStringLiteral("deleteButton"));
    remove->setFixedSize(44, 44);
    remove->setStyleSheet(
        QStringLiteral("QPushButton{color:white;background:#c62828;font-size:18pt;border-radius:4px}"));
    // The index is fixed when the card is built. Every removal rebuilds all cards, so later cards
    // get their new indexes.
    connect(remove, &QPushButton::clicked, card, [this, question, index] {
        confirmDelete(this, question, [this, index] {
            removeLine(index);
            refreshAfterChange();
        });
    });
    row->addWidget(remove);
    return card;
}

} // namespace zelu::ui
