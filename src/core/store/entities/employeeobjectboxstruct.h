#pragma once

#include "common/json.h"
#include "common/result.h"
#include "store/binding.h"

#include <QString>

#include <cstdint>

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

    // Iterations of a newly made hash; a stored hash keeps the count it was made with.
    static constexpr int kPasswordIterations = 20000; // about 35 ms a hash: a list of staff loads in well under a second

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

std::int64_t writeEmployeeRecord(const EmployeeObjectBoxStruct &object, store::RecordBuilder &builder);
EmployeeObjectBoxStruct readEmployeeRecord(const store::RecordView &view);

} // namespace zelu

ZELU_STORE_BINDING(zelu::EmployeeObjectBoxStruct, 5, zelu::writeEmployeeRecord, zelu::readEmployeeRecord)
