/*
 * Shows the employee sign-in page and routes each sign-in outcome. The constructor tells the
 * session layer the page opened, puts card-terminal, settings and language buttons in the title
 * bar above the code and password form, connects Enter and the buttons, and starts an endless
 * animation whose colour paintEvent uses for one corner of the background gradient. signIn asks
 * the employee sign-in service for an outcome: signed in replaces the stack with the loading
 * screen, a default password leads through a message box to the password-change page, and a
 * refusal or a wait shows in the error label. The terminal picker and retranslate read the
 * connected terminal through optional session hooks.
 */
#include "loginbyemployeepage.h"

#include "employeechangepasswordpage.h"
#include "loadingscreen.h"
#include "navigator.h"
#include "pagebits.h"
#include "selectlanguagescreen.h"
#include "shopname.h"
#include "ui/common/cashiertext.h"

#include "common/appstate.h"
#include "common/translation.h"
#include "session/employeesignin.h"
#include "session/sessionhooks.h"
#include "session/sessionstate.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace zelu::ui
{

namespace
{
// Name of the connected card terminal from the session hook, or an empty string when no hook is
// set; callers treat empty as no terminal connected.
QString connectedTerminal()
{
    const auto &hook = session::sessionHooks().connectedCardTerminal;
    return hook ? hook() : QString();
}
} // namespace

LoginByEmployeePage::LoginByEmployeePage(QWidget *parent)
    : QWidget(parent), m_title(new TitleBar(this)), m_codeLabel(new QLabel(this)), m_passwordLabel(new QLabel(this)),
      m_code(new QLineEdit(this)), m_password(new QLineEdit(this)), m_close(new QPushButton(this)),
      m_signIn(new QPushButton(this)), m_error(new QLabel(this)), m_notice(new QLabel(this)), m_background(new QVariantAnimation(this)),
      m_corner(QColor(QLatin1String(kPrimaryBlue)))
{
    setObjectName(QStringLiteral("LoginByEmployeePage"));
    // Runs on every construction of the page, before any widget is set up.
    session::signInPageOpened();

    m_card = iconButton(lineIcon(LineIcon::CardTerminal), QStringLiteral("cardTerminal"), this);
    auto *gear = iconButton(lineIcon(LineIcon::Gear), QStringLiteral("settings"), this);
    m_flag = pictureButton(flagPicture(appState().userLanguage, QSize(40, 28)), QStringLiteral("language"), this);
    m_title->addButton(m_card);
    m_title->addButton(gear);
    m_title->addButton(m_flag);
    connect(m_card, &QToolButton::clicked, this, [this] { showCardTerminals(); });
    connect(gear, &QToolButton::clicked, this, [this] { askRegisterNewMachine(); });
    connect(m_flag, &QToolButton::clicked, this, [this] {
        auto *screen = new SelectLanguageScreen;
        connect(screen, &SelectLanguageScreen::languageChosen, this, [this] { retranslate(); });
        if (Navigator *n = navigator())
            n->push(screen);
    });

    m_code->setObjectName(QStringLiteral("code"));
    m_code->addAction(lineIcon(LineIcon::Person, QColor(QLatin1String(kPrimaryBlue))), QLineEdit::LeadingPosition);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->addAction(lineIcon(LineIcon::Lock, QColor(QLatin1String(kPrimaryBlue))), QLineEdit::LeadingPosition);
    // The trailing eye action flips the echo mode between hidden and plain on each trigger; the
    // leading icons above only decorate the fields.
    QAction *eye = m_password->addAction(lineIcon(LineIcon::Eye, QColor(QStringLiteral("#607d8b"))), QLineEdit::TrailingPosition);
    eye->setObjectName(QStringLiteral("togglePassword"));
    connect(eye, &QAction::triggered, this, [this] {
        m_password->setEchoMode(m_password->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
    });
    for (QLineEdit *e : {m_code, m_password}) {
        e->setMinimumHeight(44);
        QFont f = e->font();
        f.setPointSize(14);
        e->setFont(f);
    }
    m_close->setObjectName(QStringLiteral("close"));
    m_close->setStyleSheet(QStringLiteral("background: #c62828; color: white; padding: 10px;"));
    m_signIn->setObjectName(QStringLiteral("signIn"));
    m_signIn->setStyleSheet(QStringLiteral("background: %1; color: white; padding: 10px;").arg(QLatin1String(kPrimaryBlue)));
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setStyleSheet(QStringLiteral("color: #c62828;"));
    m_error->setWordWrap(true);
    m_error->hide();
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(QStringLiteral("color: #e65100;"));
    // The notice is read once, when the page is built, and stays hidden when the session has none.
    m_notice->setText(session::sessionState().startNotice);
    m_notice->setVisible(!m_notice->text().isEmpty());

    auto *form = new QWidget(this);
    auto *column = new QVBoxLayout(form);
    column->addWidget(m_codeLabel);
    column->addWidget(m_code);
    column->addWidget(m_passwordLabel);
    column->addWidget(m_password);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_close);
    buttons->addWidget(m_signIn);
    column->addLayout(buttons);
    column->addWidget(m_error);
    column->addWidget(m_notice);

    layOutTitledCard(this, m_title, form, 500);

    connect(m_signIn, &QPushButton::clicked, this, [this] { signIn(); });
    // Enter in the code goes on to the password; Enter in the password signs in.
    connect(m_code, &QLineEdit::returnPressed, this, [this] { m_password->setFocus(); });
    connect(m_password, &QLineEdit::returnPressed, this, [this] { signIn(); });
    // Close ends the whole process with exit code 0 through the processExit function rather than
    // closing a window.
    connect(m_close, &QPushButton::clicked, this, [] { processExit()(0); });

    // Loops without end (loop count -1) over 3 s with a cosine easing between blue and white; each
    // step stores the colour in m_corner and calls update, which repaints through paintEvent.
    m_background->setStartValue(QColor(QLatin1String(kPrimaryBlue)));
    m_background->setEndValue(QColor(Qt::white));
    m_background->setDuration(3000);
    m_background->setLoopCount(-1);
    m_background->setEasingCurve(QEasingCurve::CosineCurve);
    connect(m_background, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_corner = v.value<QColor>();
        update();
    });
    m_background->start();

    retranslate();
    m_code->setFocus();
}

QString LoginByEmployeePage::notice() const { return m_notice->isHidden() ? QString() : m_notice->text(); }

QString LoginByEmployeePage::errorMessage() const { return m_error->isHidden() ? QString() : m_error->text(); }

void LoginByEmployeePage::retranslate()
{
    const AppState &s = appState();
    // A part that is not known (no server address yet) is left out with its separator.
    QString title = language(QStringLiteral("sign_in")) + QLatin1Char(' ') + s.appName;
    for (const QString &part : {companyName(), session::sessionState().serverIp})
        if (!part.isEmpty())
            title += QStringLiteral(" : ") + part;
    m_title->setTitle(title);
    m_flag->setIcon(QIcon(flagPicture(s.userLanguage, QSize(40, 28))));
    m_codeLabel->setText(language(QStringLiteral("user_code")));
    m_passwordLabel->setText(language(QStringLiteral("user_password")));
    m_close->setText(language(QStringLiteral("close")));
    m_signIn->setText(language(QStringLiteral("sign_in")));
    // The card button is tinted only while a terminal is connected; retranslate runs again after
    // each choice in the picker, so the tint follows the connection.
    m_card->setStyleSheet(connectedTerminal().isEmpty() ? QString() : QStringLiteral("background: #a5d6a7;"));
}

void LoginByEmployeePage::signIn()
{
    // The outcome comes back at once; only the four kinds below are handled, and the two that
    // leave the page return before the error label is shown.
    const auto outcome = session::employeeSignIn().signIn(m_code->text(), m_password->text());
    switch (outcome.kind) {
    case session::SignInOutcome::Kind::SignedIn:
        if (Navigator *n = navigator())
            n->replaceAll(new LoadingScreen);
        return;
    case session::SignInOutcome::Kind::MustChangePassword: {
        // The box opens without blocking and deletes itself; only accepting it leads to the
        // password-change page, while closing it any other way leaves the sign-in page.
        auto *box = new QMessageBox(QMessageBox::Information, language(QStringLiteral("ต้องเปลี่ยนรหัสผ่าน")),
                                    language(QStringLiteral("เนื่องจากรหัสผ่านเป็นรหัสเริ่มต้น กรุณาเปลี่ยนรหัสผ่านใหม่")),
                                    QMessageBox::Ok, this);
        translateButtons(box);
        box->setObjectName(QStringLiteral("mustChangePassword"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        connect(box, &QMessageBox::accepted, this, [] {
            if (Navigator *n = navigator())
                n->replaceAll(new EmployeeChangePasswordPage);
        });
        box->open();
        return;
    }
    case session::SignInOutcome::Kind::Refused:
        m_error->setText(language(QStringLiteral("user_name_or_password_incorrect")));
        break;
    case session::SignInOutcome::Kind::Waiting:
        // The wait is rounded up to whole seconds: 1 ms and 1000 ms both give 1, 1001 ms gives 2;
        // the number replaces every "%1" in the text.
        m_error->setText(language(QStringLiteral("sign_in_wait")).replace(QStringLiteral("%1"),
                                                                         QString::number((outcome.waitMs + 999) / 1000)));
        break;
    }
    // Refusal and waiting both end here; the label keeps the last message until another attempt
    // overwrites it or the page is replaced.
    m_error->show();
}

void LoginByEmployeePage::askRegisterNewMachine()
{
    // Only the yes button leads to the register route, which replaces the whole stack; no, Escape
    // or closing leaves the page. The box deletes itself on close.
    auto *box = new QMessageBox(QMessageBox::Question, language(QStringLiteral("ลงทะเบียนเครื่องใหม่")),
                                language(QStringLiteral("ต้องการลงทะเบียนเครื่องใหม่ เพื่อใช้กับฐานข้อมูลอื่นๆ")),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("registerNewMachine"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    auto *no = box->addButton(language(QStringLiteral("ไม่ต้องการ")), QMessageBox::RejectRole);
    auto *yes = box->addButton(language(QStringLiteral("ต้องการ")), QMessageBox::AcceptRole);
    no->setObjectName(QStringLiteral("no"));
    yes->setObjectName(QStringLiteral("yes"));
    connect(box, &QMessageBox::finished, this, [box, yes] {
        if (box->clickedButton() == yes)
            if (Navigator *n = navigator())
                n->replaceAllWithRoute(QStringLiteral("register_page"));
    });
    box->open();
}

void LoginByEmployeePage::showCardTerminals()
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("cardTerminals"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(language(QStringLiteral("edc_devices")));
    auto *layout = new QVBoxLayout(dialog);
    auto *title = new QLabel(language(QStringLiteral("edc_devices")), dialog);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);
    auto *list = new QListWidget(dialog);
    list->setObjectName(QStringLiteral("drivers"));
    // The list is read afresh each time the picker opens and after each choice.
    auto fill = [list] {
        list->clear();
        const auto &listing = session::sessionHooks().listCardTerminals;
        const QStringList drivers = listing ? listing() : appState().driversAvailableList;
        const QString connected = connectedTerminal();
        for (const QString &name : drivers) {
            const bool on = !connected.isEmpty() && name == connected;
            auto *item = new QListWidgetItem(
                on ? name + QStringLiteral("    ") + language(QStringLiteral("connected")) : name, list);
            item->setData(Qt::UserRole, name);
            item->setBackground(on ? QColor(QLatin1String(kPrimaryBlue)) : QColor(QStringLiteral("#eeeeee")));
            item->setForeground(on ? QColor(Qt::white) : QColor(Qt::black));
        }
    };
    fill();
    layout->addWidget(list);
    connect(list, &QListWidget::itemClicked, this, [this, fill](QListWidgetItem *item) {
        const QString name = item->data(Qt::UserRole).toString();
        // Without a connect hook a click only refreshes the button tint and the list.
        if (const auto &connect = session::sessionHooks().connectCardTerminal)
            connect(name);
        retranslate();
        fill();
    });
    auto *buttons = new QDialogButtonBox(dialog);
    auto *close = buttons->addButton(language(QStringLiteral("close")), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("close"));
    // The close button is the only way out besides the window frame; the dialog deletes itself
    // once closed.
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->resize(420, 320);
    dialog->open();
}

void LoginByEmployeePage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The gradient runs diagonally from a fixed light top-left to the animated colour at the
    // bottom-right, so each animation step repaints the whole page.
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, QColor(QStringLiteral("#e3f2fd")));
    g.setColorAt(1, m_corner);
    p.fillRect(rect(), g);
}

} // namespace zelu::ui
