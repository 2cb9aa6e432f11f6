#pragma once

#include "common/result.h"
#include "store/entities/employeeobjectboxstruct.h"

#include <QString>

#include <functional>

namespace zelu::session
{

// Settings key of the password every new employee starts with; an employee who signs in with it
// must change it first.
inline const QString kDefaultPasswordKey = QStringLiteral("default_employee_password");
inline const QString kDefaultPassword = QStringLiteral("480917");
QString defaultEmployeePassword();

// What a sign-in attempt came to.
struct SignInOutcome {
    enum class Kind {
        SignedIn,           // userLogin set, loginSuccess true
        MustChangePassword, // userLogin set, loginSuccess still false
        Refused,            // one message for every failed check
        Waiting,            // too many failures: no check until waitMs has passed
    };
    Kind kind = Kind::Refused;
    int waitMs = 0;
};

// Checks an employee code and password against the local employee table. Every failed check
// (no such code, wrong password, not allowed on the terminal) looks the same to the caller.
// After a few failures in a row each further attempt must wait longer, up to a minute, so codes
// and passwords cannot be tried quickly; a success clears the count.
class EmployeeSignIn
{
public:
    static constexpr int kFreeAttempts = 3;
    static constexpr int kFirstWaitMs = 2000;
    static constexpr int kLongestWaitMs = 60000;

    explicit EmployeeSignIn(std::function<qint64()> clockMs = {});

    SignInOutcome signIn(const QString &code, const QString &password);
    int failures() const { return m_failures; }

private:
    SignInOutcome refuse();

    std::function<qint64()> m_clockMs;
    int m_failures = 0;
    qint64 m_nextAttemptAt = 0;
};

// The terminal's one sign-in check, so that leaving and reopening the page does not reset the
// count of failures.
EmployeeSignIn &employeeSignIn();

// What the sign-in page does when it opens: loginSuccess and syncMasterSuccess become false.
void signInPageOpened();

// The signed-in employee's password change. Texts are trimmed first. Errors carry the translation
// key of their message as code: "old_password_not_match", "new_password_not_match",
// "change_password_fail". On success the configuration is reloaded in the background.
void changeEmployeePassword(const QString &oldPassword, const QString &newPassword, const QString &confirmation,
                            QObject *context, std::function<void(VoidResult)> done);

} // namespace zelu::session
