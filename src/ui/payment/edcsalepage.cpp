#include "edcsalepage.h"

#include "cardentrydialog.h"
#include "common/numberformat.h"
#include "common/translation.h"
#include "ui/common/cashiertext.h"
#include "ui/common/fullscreen.h"

#include <QApplication>
#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace zelu::ui
{

namespace
{

QLabel *title(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPointSize(22);
    f.setBold(true);
    label->setFont(f);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel *body(QWidget *parent)
{
    auto *label = new QLabel(parent);
    QFont f = label->font();
    f.setPointSize(14);
    label->setFont(f);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString money(qint64 satang)
{
    return moneyFormatAndDot().format(double(satang) / 100.0);
}

QString maskedCard(const edc::Reply &reply)
{
    return reply.cardLastFour.isEmpty() ? QString() : QStringLiteral("XXXXXXXX") + reply.cardLastFour;
}

// Where a notice about the terminal goes: the window in front, but never a terminal page, which
// closes by itself and would take the notice with it, nor a window on its way out.
QWidget *noticeParent()
{
    QWidget *front = QApplication::activeWindow();
    while (front && (qobject_cast<EdcSalePage *>(front) || !front->isVisible()))
        front = front->parentWidget() ? front->parentWidget()->window() : nullptr;
    return front;
}

// The card terminal's notices come unasked, at any moment. Each shows at once over the window in
// front, unless a window that shows figures the cashier reads is up (keepTerminalNoticesOff):
// then it waits until the last such window has hidden, and one already showing is taken off and
// shown again then, so that no notice lies over a sale's approval or a bill's change.
class NoticeGate : public QObject
{
public:
    static NoticeGate &instance()
    {
        static QPointer<NoticeGate> gate;
        if (!gate)
            gate = new NoticeGate(QCoreApplication::instance());
        return *gate;
    }

    void tell(const QString &text)
    {
        if (m_keepers.isEmpty())
            show(text);
        else
            m_waiting.append(text);
    }

    void keepOff(QWidget *window)
    {
        if (!window || m_keepers.contains(window))
            return;
        m_keepers.append(window);
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, [this, window] { letGo(window); });
        for (QWidget *w : QApplication::topLevelWidgets()) {
            const QVariant text = w->property(kNoticeText);
            if (auto *notice = qobject_cast<QDialog *>(w); notice && notice->isVisible() && text.isValid()) {
                notice->setProperty(kNoticeText, QVariant());
                m_waiting.append(text.toString());
                notice->done(QDialog::Rejected);
            }
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            letGo(watched);
        return false;
    }

private:
    using QObject::QObject;

    static constexpr const char *kNoticeText = "terminalNotice";

    void show(const QString &text)
    {
        QDialog *notice = showMessage(noticeParent(), text);
        notice->setProperty(kNoticeText, text);
    }

    void letGo(QObject *window)
    {
        m_keepers.removeIf([window](const QPointer<QWidget> &w) { return !w || w == window; });
        if (!m_keepers.isEmpty() || m_waiting.isEmpty())
            return;
        // Once the window's way out has run (a closing page takes its owner along).
        QTimer::singleShot(0, this, [this] {
            if (!m_keepers.isEmpty())
                return;
            const QStringList waiting = std::exchange(m_waiting, {});
            for (const QString &text : waiting)
                show(text);
        });
    }

    QList<QPointer<QWidget>> m_keepers;
    QStringList m_waiting;
};

// The terminal approved a request whose page is no longer open (left, or an earlier sale's): the
// cashier is told on whatever window is in front, and the log has it (the sale logs it too).
void showLateApproval(qint64 satang, const QString &ref1, const edc::Reply &reply)
{
    const QString text = language(QStringLiteral("edc_late_approval"))
                             .arg(money(satang), reply.approvalCode, maskedCard(reply), ref1);
    qWarning().noquote() << "Card terminal: late approval shown to the cashier:" << text;
    NoticeGate::instance().tell(text);
}

// An approval that may answer any of several requests, with nobody at a page to say which.
void showUnknownApproval(const edc::Reply &reply, const QList<edc::LeftRequest> &candidates)
{
    QStringList sales;
    for (const edc::LeftRequest &r : candidates)
        sales.append(language(QStringLiteral("edc_sale_amount_ref")).arg(money(r.satang), r.ref1));
    const QString text = language(QStringLiteral("edc_unknown_approval"))
                             .arg(reply.approvalCode, maskedCard(reply), sales.join(QStringLiteral(", ")));
    qWarning().noquote() << "Card terminal: approval of an unknown sale shown to the cashier:" << text;
    NoticeGate::instance().tell(text);
}

// Asks the cashier whose an approval is that fits this sale and an earlier one: one button for
// this sale, one for each earlier sale. It cannot be dismissed; the sale settles it on its own
// when the terminal's next answer tells.
class WhichSaleDialog : public QDialog
{
public:
    WhichSaleDialog(edc::Sale *sale, QWidget *parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("edcWhichSaleDialog"));
        setAttribute(Qt::WA_DeleteOnClose);
        setModal(true);
        fitScreenWidth(this);
        const edc::Reply &reply = sale->unclaimedApproval();
        auto *layout = new QVBoxLayout(this);
        auto *text = new QLabel(
            language(QStringLiteral("edc_which_sale")).arg(reply.approvalCode, maskedCard(reply)), this);
        text->setWordWrap(true);
        text->setTextFormat(Qt::PlainText);
        layout->addWidget(text);
        auto *mine =
            new QPushButton(language(QStringLiteral("edc_this_sale")).arg(money(sale->satang())), this);
        mine->setObjectName(QStringLiteral("thisSaleButton"));
        mine->setMinimumHeight(56);
        layout->addWidget(mine);
        QPointer<edc::Sale> guarded(sale);
        // The sale settles the question and the page then closes this dialog.
        connect(mine, &QPushButton::clicked, this, [this, guarded] {
            if (guarded)
                guarded->claimUnclaimed();
            else
                QDialog::done(QDialog::Rejected);
        });
        const QList<edc::LeftRequest> &earlier = sale->unclaimedEarlier();
        for (int i = 0; i < earlier.size(); ++i) {
            auto *button = new QPushButton(language(QStringLiteral("edc_earlier_sale"))
                                               .arg(money(earlier.at(i).satang), earlier.at(i).ref1),
                                           this);
            button->setObjectName(QStringLiteral("earlierSaleButton"));
            button->setMinimumHeight(56);
            layout->addWidget(button);
            connect(button, &QPushButton::clicked, this, [this, guarded, i] {
                if (guarded)
                    guarded->assignUnclaimed(i);
                else
                    QDialog::done(QDialog::Rejected);
            });
        }
    }

    void reject() override {} // the approval must be given to a sale
};

} // namespace

void keepTerminalNoticesOff(QWidget *window)
{
    NoticeGate::instance().keepOff(window);
}

edc::Sale::Timing &EdcSalePage::defaultTiming()
{
    static edc::Sale::Timing timing;
    return timing;
}

EdcSalePage::EdcSalePage(edc::SaleKind kind, qint64 satang, QWidget *parent)
    : EdcSalePage(kind, satang, defaultTiming(), parent)
{
}

EdcSalePage::EdcSalePage(edc::SaleKind kind, qint64 satang, const edc::Sale::Timing &timing, QWidget *parent)
    : QDialog(parent), m_sale(new edc::Sale(kind, satang, timing, this)), m_screens(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("edcSalePage"));
    setModal(true);
    setWindowFlag(Qt::FramelessWindowHint);

    auto *empty = new QWidget(m_screens);

    auto *waiting = new QWidget(m_screens);
    auto *wl = new QVBoxLayout(waiting);
    wl->addStretch();
    auto *terminal = title(QStringLiteral("▭ EDC"), waiting);
    terminal->setMinimumSize(350, 120);
    terminal->setStyleSheet(
        QStringLiteral("border: 3px solid #1565c0; border-radius: 16px; color: #1565c0;"));
    wl->addWidget(terminal, 0, Qt::AlignCenter);
    auto *waitingTitle = title(language(QStringLiteral("กรุณาทำรายที่เครื่องรูดบัตร")), waiting);
    waitingTitle->setWordWrap(true);
    wl->addWidget(waitingTitle);
    // Said from the request on, also while the terminal has sent nothing at all.
    auto *waitingFor = body(waiting);
    waitingFor->setWordWrap(true);
    waitingFor->setText(language(QStringLiteral("edc_waiting_for_answer")));
    wl->addWidget(waitingFor);
    m_waitingText = body(waiting);
    wl->addWidget(m_waitingText);
    wl->addStretch();

    auto *success = new QWidget(m_screens);
    auto *sl = new QVBoxLayout(success);
    sl->addStretch();
    sl->addWidget(title(language(QStringLiteral("ชำระเงินสำเร็จ")), success));
    m_successText = body(success);
    sl->addWidget(m_successText);
    // The page closes by itself a moment after the approval; the cashier may close it at once.
    m_ok = new QPushButton(language(QStringLiteral("ok")), success);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setMinimumSize(240, 56);
    m_ok->setStyleSheet(QStringLiteral(
        "QPushButton{background:#2e7d32;color:white;font-size:18pt;font-weight:bold;border-radius:6px}"));
    sl->addWidget(m_ok, 0, Qt::AlignCenter);
    sl->addStretch();

    auto *error = new QWidget(m_screens);
    auto *el = new QVBoxLayout(error);
    el->addStretch();
    el->addWidget(title(language(QStringLiteral("edc_error_title")), error));
    m_errorText = body(error);
    m_errorText->setWordWrap(true);
    el->addWidget(m_errorText);
    m_cancel = new QPushButton(language(QStringLiteral("ยกเลิก")), error);
    m_cancel->setMinimumHeight(48);
    el->addWidget(m_cancel, 0, Qt::AlignCenter);
    el->addStretch();

    m_screens->addWidget(empty);
    m_screens->addWidget(waiting);
    m_screens->addWidget(success);
    m_screens->addWidget(error);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_screens, 1);
    // Under every screen: what the terminal sent that changed nothing, or why the page stays.
    m_hint = body(this);
    m_hint->setObjectName(QStringLiteral("edcHint"));
    m_hint->setWordWrap(true);
    m_hint->setStyleSheet(QStringLiteral("color: #c62828;"));
    m_hint->hide();
    layout->addWidget(m_hint);
    m_leave = new QPushButton(language(QStringLiteral("edc_leave_without_answer")), this);
    m_leave->setObjectName(QStringLiteral("leaveButton"));
    m_leave->setMinimumHeight(48);
    m_leave->hide();
    layout->addWidget(m_leave, 0, Qt::AlignCenter);
    // Over the whole payment screen, inside its screen, whether or not a window manager acts on
    // a full-screen request.
    coverOwnerWindow(this, parent);

    connect(m_sale, &edc::Sale::statusChanged, this, &EdcSalePage::showStatus);
    connect(m_sale, &edc::Sale::approved, this, [this](const edc::Reply &reply) {
        if (m_onApproved)
            m_onApproved(reply);
    });
    connect(m_sale, &edc::Sale::finished, this, [this](edc::SaleStatus) { done(QDialog::Accepted); });
    connect(m_sale, &edc::Sale::noticeChanged, this, &EdcSalePage::showHint);
    connect(m_sale, &edc::Sale::silenceElapsed, this, &EdcSalePage::updateLeave);
    connect(m_sale, &edc::Sale::approvalUnclaimed, this, &EdcSalePage::askWhichSale);
    connect(m_sale, &edc::Sale::unclaimedSettled, this, &EdcSalePage::closeQuestion);
    connect(m_sale, &edc::Sale::earlierApproved, this,
            [](const edc::LeftRequest &request, const edc::Reply &reply) {
                showLateApproval(request.satang, request.ref1, reply);
            });
    connect(m_sale, &edc::Sale::approvalOfUnknownSale, this, &showUnknownApproval);
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(m_ok, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(m_leave, &QPushButton::clicked, this, &EdcSalePage::reject);
}

EdcSalePage::~EdcSalePage() = default;

void EdcSalePage::start()
{
    const QString amount = moneyFormatAndDot().format(double(m_sale->satang()) / 100.0);
    m_sale->start();
    // The references exist once the sale has started.
    m_waitingText->setText(QStringLiteral("Ref 1 : ") + m_sale->ref1() + QStringLiteral("\nRef 2 : ") +
                           m_sale->ref2() + QStringLiteral("\n") + language(QStringLiteral("จำนวนเงิน")) +
                           QStringLiteral(" : ") + amount);
    showStatus(m_sale->status());
    // The terminal may still answer a sale left earlier: the cashier knows before it does.
    QStringList earlier;
    for (const edc::LeftRequest &r : m_sale->earlierRequests())
        earlier.append(language(QStringLiteral("edc_sale_amount_ref")).arg(money(r.satang), r.ref1));
    if (!earlier.isEmpty())
        showHint(language(QStringLiteral("edc_earlier_sale_open")).arg(earlier.join(QStringLiteral(", "))));
}

void EdcSalePage::askWhichSale()
{
    if (!m_sale || !m_sale->hasUnclaimedApproval())
        return;
    closeQuestion();
    m_question = new WhichSaleDialog(m_sale, this);
    m_question->open();
}

void EdcSalePage::closeQuestion()
{
    if (QDialog *question = m_question) {
        m_question = nullptr;
        question->done(QDialog::Accepted);
    }
}

QString EdcSalePage::screenName() const
{
    switch (m_screens->currentIndex()) {
    case 1:
        return QStringLiteral("waiting");
    case 2:
        return QStringLiteral("success");
    case 3:
        return QStringLiteral("error");
    default:
        return QStringLiteral("empty");
    }
}

QString EdcSalePage::hint() const
{
    return m_hint->isHidden() ? QString() : m_hint->text();
}

QString EdcSalePage::shownText() const
{
    QStringList lines;
    for (const QLabel *label : m_screens->currentWidget()->findChildren<QLabel *>())
        if (label->isVisibleTo(m_screens) && !label->text().isEmpty())
            lines.append(label->text());
    return lines.join(QLatin1Char('\n'));
}

QString EdcSalePage::errorText() const
{
    return screenName() == QLatin1String("error") ? m_errorText->text() : QString();
}

void EdcSalePage::showHint(const QString &text)
{
    m_hint->setText(text);
    m_hint->setVisible(!text.isEmpty());
}

void EdcSalePage::updateLeave()
{
    const bool silent = m_sale && m_sale->silent();
    m_leave->setVisible(silent);
    if (silent) // and what the terminal did send, if anything
        showHint(language(QStringLiteral("edc_terminal_silent")) +
                 (m_sale->notice().isEmpty() ? QString() : QLatin1Char('\n') + m_sale->notice()));
}

void EdcSalePage::reject()
{
    // After an error (the link broke) the cashier may leave at once: the sale listens on.
    if (!m_sale || !m_sale->terminalHoldsRequest() || m_sale->status() == edc::SaleStatus::Error) {
        QDialog::reject();
        return;
    }
    if (!m_sale->silent()) {
        // The terminal may approve at any moment: the page waits for its answer.
        showHint(language(QStringLiteral("edc_terminal_holds_sale")));
        return;
    }
    closeLeaveQuestion();
    m_leaveQuestion = askToConfirm(this, language(QStringLiteral("edc_leave_confirm")), [this] {
        m_leaveQuestion = nullptr; // it is closing now
        // The terminal may have answered while the cashier read the question.
        if (m_sale && m_sale->terminalHoldsRequest())
            done(QDialog::Rejected);
    });
}

void EdcSalePage::closeLeaveQuestion()
{
    if (QDialog *question = m_leaveQuestion) {
        m_leaveQuestion = nullptr;
        question->done(QDialog::Rejected);
    }
}

void EdcSalePage::showStatus(edc::SaleStatus status)
{
    updateLeave();
    if (m_sale && !m_sale->terminalHoldsRequest())
        closeLeaveQuestion(); // the terminal has answered: nothing left to leave without
    if (status == edc::SaleStatus::Success || status == edc::SaleStatus::Error)
        showHint(QString());
    switch (status) {
    case edc::SaleStatus::Noting: // the request is on its way, or the terminal has said nothing yet
    case edc::SaleStatus::Waiting:
        m_screens->setCurrentIndex(1);
        break;
    case edc::SaleStatus::Success: {
        const edc::Reply &r = m_sale->reply();
        m_successText->setText(
            QStringLiteral("Ref 1 : ") + m_sale->ref1() + QStringLiteral("\nRef 2 : ") + m_sale->ref2() +
            QStringLiteral("\n") + language(QStringLiteral("edc_card_number")) + QStringLiteral(" : ") +
            (r.cardLastFour.isEmpty() ? QString() : QStringLiteral("XXXXXXXX") + r.cardLastFour) +
            QStringLiteral("\n") + language(QStringLiteral("edc_card_type")) + QStringLiteral(" : ") +
            r.cardType + QStringLiteral("\n") + language(QStringLiteral("edc_card_holder_name")) +
            QStringLiteral(" : ") + r.cardHolderName + QStringLiteral("\n") +
            language(QStringLiteral("edc_invoice_number")) + QStringLiteral(" : ") + r.invoiceNumber +
            QStringLiteral("\n") + language(QStringLiteral("จำนวนเงิน")) + QStringLiteral(" : ") +
            moneyFormatAndDot().format(double(m_sale->satang()) / 100.0));
        m_screens->setCurrentIndex(2);
        keepTerminalNoticesOff(this);
        break;
    }
    case edc::SaleStatus::Error:
        m_errorText->setText(language(QStringLiteral("สถานะเครื่องEDC")) + QStringLiteral(" : ") +
                             cashierMessage(makeError(QStringLiteral("edc"), m_sale->message()),
                                            QStringLiteral("edc_sale_failed")));
        m_screens->setCurrentIndex(3);
        break;
    case edc::SaleStatus::Cancel:
    case edc::SaleStatus::DuplicateSend:
        m_screens->setCurrentIndex(0);
        break;
    }
}

void EdcSalePage::done(int result)
{
    if (!m_sale) {
        QDialog::done(result);
        return;
    }
    edc::Sale *sale = m_sale;
    sale->disconnect(this);
    closeQuestion();
    closeLeaveQuestion();
    const edc::SaleStatus status = sale->status();
    if (sale->terminalHoldsRequest()) {
        // The terminal may still approve: the sale listens on without the page, and an approval
        // is put before the cashier rather than lost.
        sale->setParent(nullptr);
        m_sale = nullptr;
        m_leftWithoutAnswer = true;
        connect(sale, &edc::Sale::approved, sale,
                [sale](const edc::Reply &reply) { showLateApproval(sale->satang(), sale->ref1(), reply); });
        connect(sale, &edc::Sale::earlierApproved, sale,
                [](const edc::LeftRequest &request, const edc::Reply &reply) {
                    showLateApproval(request.satang, request.ref1, reply);
                });
        connect(sale, &edc::Sale::approvalOfUnknownSale, sale, &showUnknownApproval);
        sale->abandon();
        edc::keepLateListener(std::unique_ptr<QObject>(sale));
    } else {
        // The sale is over or never reached the terminal: the port is freed.
        sale->abandon();
    }
    if (!m_reported) {
        m_reported = true;
        Q_EMIT saleFinished(m_sale ? m_sale->status() : status);
    }
    QDialog::done(result);
}

} // namespace zelu::ui
