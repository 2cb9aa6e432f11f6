/*
 * Checks employee sign-ins against the local employee table, with a failure count that lengthens a
 * wait, and drives the password change through the back office. Each attempt first checks the
 * wait, then the code, the password and the POS permission. Any failure goes through refuse(); a
 * success clears the count, stores the employee in userLogin() and separates out the
 * default-password case. A single process-wide EmployeeSignIn keeps the count between openings of
 * the page.
 */
#include "employeesignin.h"

#include "sessionstate.h"

#include "cloud/apirepository.h"
#include "cloud/shopconfig.h"
#include "common/appstate.h"
#include "common/log.h"
#include "store/entities/userlogin.h"
#include "store/helpers/cataloguehelpers.h"

#include <QElapsedTimer>

#include <algorithm>

namespace zelu::session
{

QString defaultEmployeePassword()
{
    const auto &settings = appState().appStorage;
    // Missing storage and a missing stored text both fall back to kDefaultPassword. An empty
    // stored text counts as none.
    const QString stored = settings ? settings->text(kDefaultPasswordKey).value_or(QString()) : QString();
    return stored.isEmpty() ? kDefaultPassword : stored;
}

EmployeeSignIn::EmployeeSignIn(std::function<qint64()> clockMs) : m_clockMs(std::move(clockMs))
{
    if (!m_clockMs) {
        // The timer is shared into the lambda so it lives as long as the clock function; only
        // differences between its readings are used.
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        m_clockMs = [timer] { return timer->elapsed(); };
    }
}

SignInOutcome EmployeeSignIn::refuse()
{
    ++m_failures;
    // Nothing waits before the third failure in a row. The third waits 2000 ms, then 4000, 8000,
    // 16000 and 32000. From the eighth on, the wait is 60000, because doublings stop at 5 and 2000
    // shifted by 5 is 64000, which is capped.
    if (m_failures >= kFreeAttempts) {
        const int doublings = std::min(m_failures - kFreeAttempts, 5);
        const int wait = std::min(kFirstWaitMs << doublings, kLongestWaitMs);
        m_nextAttemptAt = m_clockMs() + wait;
    }
    return SignInOutcome{SignInOutcome::Kind::Refused, 0};
}

SignInOutcome EmployeeSignIn::signIn(const QString &code, const QString &password)
{
    const qint64 now = m_clockMs();
    if (now < m_nextAttemptAt)
        return SignInOutcome{SignInOutcome::Kind::Waiting, int(m_nextAttemptAt - now)};

    auto found = employeeHelper().selectByCode(code);
    // A store error and an unknown code are refused alike.
    if (!found.ok() || !found->has_value())
        return refuse();
    const EmployeeObjectBoxStruct &employee = **found;
    if (!employee.checkPassword(password) || !employee.is_use_pos)
        return refuse();

    m_failures = 0;
    m_nextAttemptAt = 0;
    userLogin() = employee;
    // userLogin is set before this check so the password change can find the employee, while
    // loginSuccess stays false.
    if (password == defaultEmployeePassword())
        return SignInOutcome{SignInOutcome::Kind::MustChangePassword, 0};
    appState().loginSuccess = true;
    return SignInOutcome{SignInOutcome::Kind::SignedIn, 0};
}

EmployeeSignIn &employeeSignIn()
{
    static EmployeeSignIn check;
    return check;
}

void signInPageOpened()
{
    appState().loginSuccess = false;
    sessionState().syncMasterSuccess = false;
}

void changeEmployeePassword(const QString &oldPassword, const QString &newPassword, const QString &confirmation,
                            QObject *context, std::function<void(VoidResult)> done)
{
    const auto &employee = userLogin();
    // The old password is trimmed before the check, and the new one is trimmed before both the
    // comparison and the request.
    if (!employee || !employee->checkPassword(oldPassword.trimmed()))
        return done(makeError(QStringLiteral("old_password_not_match"), QStringLiteral("the old password does not match")));
    if (newPassword.trimmed() != confirmation.trimmed())
        return done(makeError(QStringLiteral("new_password_not_match"), QStringLiteral("the new passwords differ")));
    // A temporary ApiRepository sends the change; context is handed to it for the reply.
    cloud::ApiRepository().userChangePassword(
        employee->code, newPassword.trimmed(), context, [done](Result<bool> changed) {
            if (!changed.ok()) {
                qCWarning(lcCloud).noquote() << "password change refused:" << changed.error().code;
                return done(makeError(QStringLiteral("change_password_fail"), QStringLiteral("the back office did not take the change")));
            }
            // The employee table learns the new password from the back office.
            cloud::loadConfig(sessionContext(), [] {});
            // Success is reported without waiting for the configuration reload.
            done({});
        });
}

} // namespace zelu::session
