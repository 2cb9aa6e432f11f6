#pragma once

#include "common/json.h"
#include "common/result.h"

#include <QList>
#include <QString>

namespace zelu::cloud
{

// One employee of the shop as the back office's employee list gives it. Every member is required
// with its kind; one bad element fails the whole list. `pincode` is the employee's password in
// the clear, so this record is never logged and is turned into a salted hash before it is stored.
struct EmployeeModel {
    QString guidfixed;
    QString code;
    QString email;
    bool isenabled = false;
    bool isusepos = false;
    QString name;
    QString profilepicture;
    QString pincode;

    Json toJson() const;
    static Result<EmployeeModel> fromJson(const Json &j);
    bool operator==(const EmployeeModel &) const = default;
};

// The "data" of the employee list: a list whose every element reads as an EmployeeModel.
Result<QList<EmployeeModel>> readEmployeeList(const Json &data);

} // namespace zelu::cloud
