#pragma once

#include <QString>

namespace zelu
{

// One line of the employee search, filled from a stored employee. Choosing it gives the code
// and the name; the picture shows only when its address is not blank.
struct FindEmployeeModel {
    QString code;
    QString name;
    QString profile_picture;

    bool operator==(const FindEmployeeModel &) const = default;
};

} // namespace zelu
