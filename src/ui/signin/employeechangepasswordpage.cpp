/*
 * Shows the password-change page and sends the change through the session layer. The constructor
 * puts back, settings and language buttons in the title bar and a card below with the shop logo,
 * company name, three password fields, an error label and the change button; retranslate fills
 * every translated text and runs again after a language is chosen. change trims the fields,
 * disables the button while the request is out, and on success replaces the whole navigation stack
 * with the sign-in page, the same place back leads; on failure the error code is shown translated.
 */
#include "employeechangepasswordpage.h"

#include "loginbyemployeepage.h"
#include "navigator.h"
#include "pagebits.h"
#include "selectlanguagescreen.h"
#include "shopname.h"

#include "common/appstate.h"
#include "common/translation.h"
#include "session/employeesignin.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace zelu::ui
{

namespace
{
// Replaces every page on the navigator with a new sign-in page; when there is no navigator nothing
// happens.
void backToSignIn()
{
    if (Navigator *n = navigator())
        n->replaceAll(new LoginByEmployeePage);
}
} // namespace

EmployeeChangePasswordPage::EmployeeChangePasswordPage(QWidget *parent)
    : QWidget(parent), m_title(new TitleBar(this)), m_company(new QLabel(this)), m_oldLabel(new QLabel(this)),
      m_newLabel(new QLabel(this)), m_confirmLabel(new QLabel(this)), m_old(new QLineEdit(this)),
      m_new(new QLineEdit(this)), m_confirm(new QLineEdit(this)), m_error(new QLabel(this)), m_change(new QPushButton(this))
{
    setObjectName(QStringLiteral("EmployeeChangePasswordPage"));
    // A plain QWidget paints a style-sheet background only with this attribute, so without it the
    // page colour would not show.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#EmployeeChangePasswordPage { background: #ffebee; }"));

    auto *back = iconButton(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("back"), this);
    m_title->setLeading(back);
    auto *gear = iconButton(lineIcon(LineIcon::Gear), QStringLiteral("settings"), this);
    // The flag is kept as a member so retranslate can swap its picture when the language changes.
    m_flag = pictureButton(flagPicture(appState().userLanguage, QSize(40, 28)), QStringLiteral("language"), this);
    m_flag->setStyleSheet(QStringLiteral("border: 2px solid #2e7d32;"));
    m_title->addButton(gear);
    m_title->addButton(m_flag);
    // Leaving this page signs the employee out: the sign-in page opens in its place.
    connect(back, &QToolButton::clicked, this, [] { backToSignIn(); });
    // The question opens without blocking and deletes itself on close; only the required button
    // leads to the register route, which replaces the whole stack, and any other way of closing
    // leaves this page as it is.
    connect(gear, &QToolButton::clicked, this, [this] {
        auto *box = new QMessageBox(QMessageBox::Question, language(QStringLiteral("register_new_machine")),
                                    language(QStringLiteral("register_new_machine_for_other_databases")),
                                    QMessageBox::NoButton, this);
        box->setObjectName(QStringLiteral("registerNewMachine"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->addButton(language(QStringLiteral("not_required")), QMessageBox::RejectRole);
        auto *yes = box->addButton(language(QStringLiteral("required")), QMessageBox::AcceptRole);
        connect(box, &QMessageBox::finished, this, [box, yes] {
            if (box->clickedButton() == yes)
                if (Navigator *n = navigator())
                    n->replaceAllWithRoute(QStringLiteral("register_page"));
        });
        box->open();
    });
    connect(m_flag, &QToolButton::clicked, this, [this] {
        auto *screen = new SelectLanguageScreen;
        // After a choice retranslate reruns, so the title, flag, labels and button follow the new
        // language without rebuilding the page.
        connect(screen, &SelectLanguageScreen::languageChosen, this, [this] { retranslate(); });
        if (Navigator *n = navigator())
            n->push(screen);
    });

    auto *form = new QWidget(this);
    auto *column = new QVBoxLayout(form);
    auto *logo = new QLabel(form);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setAlignment(Qt::AlignCenter);
    QPixmap picture;
    // The logo shows only when the file exists and loads; otherwise the label stays empty but
    // keeps its place in the column.
    if (QFile::exists(getShopLogoPathName()) && picture.load(getShopLogoPathName()))
        logo->setPixmap(picture.scaled(100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    column->addWidget(logo);
    m_company->setAlignment(Qt::AlignCenter);
    QFont bold = m_company->font();
    bold.setBold(true);
    bold.setPointSize(14);
    m_company->setFont(bold);
    column->addWidget(m_company);
    int i = 0;
    // names is read with i in the same order as the pairs below, so reordering one list without
    // the other gives fields the wrong object names.
    const char *names[] = {"oldPassword", "newPassword", "confirmPassword"};
    for (auto [label, edit] : {std::pair{m_oldLabel, m_old}, std::pair{m_newLabel, m_new}, std::pair{m_confirmLabel, m_confirm}}) {
        edit->setObjectName(QString::fromLatin1(names[i++]));
        edit->setEchoMode(QLineEdit::Password);
        edit->setMinimumHeight(40);
        column->addWidget(label);
        column->addWidget(edit);
    }
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setStyleSheet(QStringLiteral("color: #c62828;"));
    column->addWidget(m_error);
    m_change->setObjectName(QStringLiteral("change"));
    m_change->setMinimumHeight(44);
    m_change->setStyleSheet(QStringLiteral("background: %1; color: white;").arg(QLatin1String(kPrimaryBlue)));
    column->addWidget(m_change);
    connect(m_change, &QPushButton::clicked, this, [this] { change(); });
    // Enter walks from old to new to confirm, and Enter in confirm submits just as the button
    // does.
    connect(m_old, &QLineEdit::returnPressed, this, [this] { m_new->setFocus(); });
    connect(m_new, &QLineEdit::returnPressed, this, [this] { m_confirm->setFocus(); });
    connect(m_confirm, &QLineEdit::returnPressed, this, [this] { change(); });

    layOutTitledCard(this, m_title, form, 500);
    // The constructor sets no translated text itself, so the page stays blank until this call.
    retranslate();
    m_old->setFocus();
}

// The label is never hidden on this page, so an empty string means no error has been shown yet.
QString EmployeeChangePasswordPage::errorMessage() const { return m_error->text(); }

void EmployeeChangePasswordPage::retranslate()
{
    m_title->setTitle(language(QStringLiteral("change_password")) + QLatin1Char(' ') + appState().appName);
    m_flag->setIcon(QIcon(flagPicture(appState().userLanguage, QSize(40, 28))));
    m_company->setText(companyName());
    m_oldLabel->setText(language(QStringLiteral("old_password")));
    m_newLabel->setText(language(QStringLiteral("new_password")));
    m_confirmLabel->setText(language(QStringLiteral("new_password_confirm")));
    m_change->setText(language(QStringLiteral("change_password")));
}

void EmployeeChangePasswordPage::change()
{
    // Trimmed text is written back to the fields, so what the user sees is what is sent; a
    // password with leading or trailing spaces is sent without them.
    for (QLineEdit *e : {m_old, m_new, m_confirm})
        e->setText(e->text().trimmed());
    // Disabled until the callback runs, so a second click or Enter cannot send another request;
    // both outcomes enable it again.
    m_change->setEnabled(false);
    session::changeEmployeePassword(m_old->text(), m_new->text(), m_confirm->text(), this, [this](VoidResult done) {
        m_change->setEnabled(true);
        if (!done.ok()) {
            // The error's code doubles as the translation key for the message.
            m_error->setText(language(done.error().code));
            return;
        }
        // After a successful change the employee signs in again with the new password.
        backToSignIn();
    });
}

} // namespace zelu::ui
