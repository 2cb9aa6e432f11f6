/*
 * Terminal enrolment page: a card with instructions, a row of PIN digit boxes, a re-register
 * button carrying a countdown, and a busy bar shown once the countdown ends. All state lives in
 * session::Enrolment; its changed signal redraws, snack shows a red message for four seconds, and
 * completed replaces every page with the server address page. Re-registering runs
 * beginReRegistration, then a confirmation dialog, then either cancelReRegistration or
 * confirmReRegistration.
 */
#include "registerposterminalpage.h"

#include "navigator.h"
#include "pagebits.h"
#include "ui/common/cashiertext.h"

#include "common/translation.h"
#include "session/enrolment.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zelu::ui
{

// One value shared by all pages and read in the constructor, so a change applies only to pages
// built afterwards.
int &RegisterPosTerminalPage::tickMs()
{
    static int ms = 1000;
    return ms;
}

namespace
{
// A centred, word-wrapped label with the given point size and weight.
QLabel *line(const QString &text, QWidget *parent, int pointSize = 12, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSize(pointSize);
    f.setBold(bold);
    l->setFont(f);
    return l;
}
} // namespace

RegisterPosTerminalPage::RegisterPosTerminalPage(QWidget *parent)
    : QWidget(parent), m_pinRow(new QHBoxLayout), m_reRegister(new QPushButton(this)), m_waiting(new QProgressBar(this)),
      m_waitingText(new QLabel(this)), m_snack(new QLabel(this))
{
    setObjectName(QStringLiteral("RegisterPosTerminalPage"));
    Navigator *nav = navigator();
    // Without a navigator the enrolment gets a null authentication holder; the page only borrows
    // the raw pointer, the holder stays owned by the state holders.
    auto *auth = nav ? nav->stateHolders().get<session::AuthenticationBloc>().get() : nullptr;
    // Parented to the page, so it is deleted with it.
    m_enrolment = new session::Enrolment(auth, session::Enrolment::Timing{tickMs(), 15}, this);

    auto *column = new QVBoxLayout;
    column->setSpacing(14);
    column->addWidget(line(language(QStringLiteral("ลงทะเบียนเครื่อง POS Terminal")), this, 22, true));
    column->addWidget(line(language(QStringLiteral("กรุณาแจ้ง รหัสด้านล่างไปยัง Admin แล้วรอการตอบกลับ")), this));
    column->addWidget(line(language(QStringLiteral("เมื่อได้รับอนุมติ โปรแกรมจะเข้าสู่ระบบ Login อัตโนมัติ")), this));
    // The row has no parent yet; addLayout adopts it into the column.
    m_pinRow->setSpacing(8);
    column->addLayout(m_pinRow);
    column->addWidget(line(language(QStringLiteral("กรณีต้องการเปลี่ยนเครื่องไปใช้ข้อมูลอื่น")), this));
    column->addWidget(line(language(QStringLiteral("ให้กดปุ่ม ลงทะเบียนใหม่ แล้วแจ้ง Admin")), this));
    column->addWidget(line(language(QStringLiteral("เพื่ออนุมัติการลงทะเบียนใหม่")), this));
    m_reRegister->setObjectName(QStringLiteral("reRegister"));
    m_reRegister->setMinimumHeight(44);
    column->addWidget(m_reRegister);
    m_waiting->setObjectName(QStringLiteral("waiting"));
    // A range of 0 to 0 turns the bar into a busy indicator with no value.
    m_waiting->setRange(0, 0);
    m_waiting->setTextVisible(false);
    m_waiting->setMaximumHeight(10);
    column->addWidget(m_waiting);
    m_waitingText->setObjectName(QStringLiteral("waitingText"));
    m_waitingText->setText(language(QStringLiteral("รอการอนุมัติด้วยระบบ Merchant")));
    m_waitingText->setAlignment(Qt::AlignCenter);
    column->addWidget(m_waitingText);

    auto *content = new QWidget(this);
    content->setLayout(column);
    auto *page = new QVBoxLayout(this);
    page->addStretch();
    page->addWidget(centredCard(content, 640, this));
    page->addStretch();
    m_snack->setObjectName(QStringLiteral("snack"));
    m_snack->setStyleSheet(QStringLiteral("background: #c62828; color: white; padding: 12px;"));
    m_snack->hide();
    // The snack sits below the lower stretch, at the page's bottom edge, hidden until showSnack.
    page->addWidget(m_snack);

    connect(m_reRegister, &QPushButton::clicked, this, [this] { askReRegistration(); });
    connect(m_enrolment, &session::Enrolment::changed, this, [this] { redraw(); });
    connect(m_enrolment, &session::Enrolment::snack, this, [this](const QString &t) { showSnack(t); });
    // The address page follows, so the local server runs from the first enrolment on.
    connect(m_enrolment, &session::Enrolment::completed, this, [] {
        if (Navigator *n = navigator())
            n->replaceAllWithRoute(QStringLiteral("select_ip_server_page"));
    });
    // Opened before the first redraw, so the first frame already shows whatever PIN and countdown
    // opening produced.
    m_enrolment->open();
    redraw();
}

// This is the PIN last drawn, which lags the enrolment's PIN until the next redraw.
QString RegisterPosTerminalPage::shownPin() const { return m_drawnPin; }

void RegisterPosTerminalPage::redraw()
{
    const QString pin = m_enrolment->pin();
    // Boxes are rebuilt only when the PIN changes, so countdown ticks do not recreate widgets.
    if (pin != m_drawnPin) {
        // Taking index 0 until the layout is empty removes every box; both the widget and its
        // layout item are deleted.
        while (QLayoutItem *item = m_pinRow->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // One box per character, all with stretch 1: a four-character PIN gives four equal boxes.
        for (const QChar c : pin) {
            auto *box = new QLabel(QString(c), this);
            box->setObjectName(QStringLiteral("pinDigit"));
            box->setAlignment(Qt::AlignCenter);
            box->setMinimumSize(52, 68);
            box->setStyleSheet(QStringLiteral("border: 2px solid %1; border-radius: 6px; background: white;")
                                   .arg(QLatin1String(kPrimaryBlue)));
            QFont f = box->font();
            f.setPointSize(30);
            f.setBold(true);
            box->setFont(f);
            m_pinRow->addWidget(box, 1);
        }
        m_drawnPin = pin;
    }
    // While the countdown runs only the button shows; afterwards only the busy bar and its text.
    // The button text is refreshed even when hidden.
    const bool counting = m_enrolment->countdownRunning();
    m_reRegister->setVisible(counting);
    m_reRegister->setText(language(QStringLiteral("ลงทะเบียนใหม่ภายใน")) + QStringLiteral(" : ") +
                          QString::number(m_enrolment->countdown()) + QLatin1Char(' ') +
                          language(QStringLiteral("วินาที")));
    m_waiting->setVisible(!counting);
    m_waitingText->setVisible(!counting);
}

void RegisterPosTerminalPage::askReRegistration()
{
    // Re-registration begins before the dialog opens; every way the dialog closes ends in either
    // cancel or confirm below.
    m_enrolment->beginReRegistration();
    auto *box =
        new QMessageBox(QMessageBox::Question, language(QStringLiteral("ยืนยันการลงทะเบียนใหม่")),
                        language(QStringLiteral("ข้อมูลในเครื่องจะถูกลบทิ้งทั้งหมด")), QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("reRegisterDialog"));
    // open() does not block, so the answer is handled in the finished handler, and the box deletes
    // itself once closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    auto *cancel = box->addButton(QStringLiteral("ยกเลิก"), QMessageBox::RejectRole);
    auto *confirm = box->addButton(language(QStringLiteral("ยืนยัน")), QMessageBox::AcceptRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    confirm->setObjectName(QStringLiteral("confirm"));
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::finished, this, [this, box, confirm] {
        // Escape, the cancel button and closing the window all leave clickedButton different from
        // confirm, so each cancels.
        if (box->clickedButton() != confirm) {
            m_enrolment->cancelReRegistration();
            return;
        }
        // A refusal is shown with the error's message; the page redraws whether or not confirming
        // succeeded.
        if (auto done = m_enrolment->confirmReRegistration(); !done.ok()) {
            auto *refused = new QMessageBox(
                QMessageBox::Warning, language(QStringLiteral("reregister_refused")),
                done.error().message, QMessageBox::Ok, this);
            translateButtons(refused);
            refused->setObjectName(QStringLiteral("reRegisterRefused"));
            refused->setAttribute(Qt::WA_DeleteOnClose);
            refused->open();
        }
        redraw();
    });
    box->open();
}

void RegisterPosTerminalPage::showSnack(const QString &text)
{
    m_snack->setText(text);
    m_snack->show();
    // The timer uses the snack label as its context, so it is dropped if the label is destroyed
    // first.
    QTimer::singleShot(4000, m_snack, [s = m_snack] { s->hide(); });
}

} // namespace zelu::ui
