#pragma once

#include "common/json.h"
#include "common/result.h"
#include "store/binding.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class QMessageAuthenticationCode;

namespace zelu
{

// An employee who may sign in on the terminal (when `is_use_pos` is true), from the back
// office's employee list. The sign-in password is never held in the clear: `pin_code` holds a
// salted PBKDF2-HMAC-SHA256 hash, "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>",
// made by setPassword() and tested by checkPassword(). A `pin_code` in any other form matches
// no password.
struct EmployeeObjectBoxStruct {
    std::int64_t id = 0;
    QString guidfixed{};
    QString code{};
    QString email{};
    bool is_enabled = false;
    bool is_use_pos = false;
    QString name{};
    QString profile_picture{};
    QString pin_code{};

    // Iterations of a newly made hash (about 35 ms of work at once; a staff list's load spreads
    // them over turns of the event loop); a stored hash keeps the count it was made with.
    static constexpr int kPasswordIterations = 20000;

    // Replaces `pin_code` with a hash of the clear text under a new random salt; an empty text
    // clears it, so that no password matches.
    void setPassword(const QString &clearText);
    // Whether the typed password (as typed: case and blanks count) is the employee's password.
    // An empty text never matches; the comparison takes the same time wherever bytes differ.
    bool checkPassword(const QString &typed) const;

    // Every property under its own name, in property-id order; the reader requires every key.
    Json toJson() const;
    static Result<EmployeeObjectBoxStruct> fromJson(const Json &value);

    bool operator==(const EmployeeObjectBoxStruct &) const = default;
};

// A sign-in hash made, or a typed password checked against one, a bounded number of rounds at a
// time, so that the work of a whole staff list can be spread over turns of the event loop. Run to
// its end it gives exactly what setPassword() and checkPassword() give: they run one at once.
class PasswordDerivation
{
public:
    // A new hash of `clearText` under a new random salt; an empty text makes no hash.
    static PasswordDerivation toMake(const QString &clearText);
    // A check of `typed` against the stored hash `storedHash`; one in no known form matches nothing.
    static PasswordDerivation toCheck(const QString &storedHash, const QString &typed);

    PasswordDerivation(PasswordDerivation &&) noexcept;
    PasswordDerivation &operator=(PasswordDerivation &&) noexcept;
    ~PasswordDerivation();

    // Runs at most `rounds` more rounds and takes those run from it; whether the work is done.
    bool advance(int &rounds);
    bool done() const { return m_left == 0; }
    // Once done: the hash made (empty for an empty text), or whether the typed password matched.
    QString hash() const;
    bool matches() const;

private:
    PasswordDerivation();
    void begin(const QString &password, const QByteArray &salt, int iterations);

    std::unique_ptr<QMessageAuthenticationCode> m_hmac;
    QByteArray m_salt;
    int m_iterations = 0;
    int m_left = 0;
    QByteArray m_u;       // the last round's output
    QByteArray m_key;     // every round's output XORed together so far
    QByteArray m_against; // the stored hash a check compares with
    bool m_check = false;
};

std::int64_t writeEmployeeRecord(const EmployeeObjectBoxStruct &object, store::RecordBuilder &builder);
EmployeeObjectBoxStruct readEmployeeRecord(const store::RecordView &view);

} // namespace zelu

ZELU_STORE_BINDING(zelu::EmployeeObjectBoxStruct, 5, zelu::writeEmployeeRecord, zelu::readEmployeeRecord)
