/*
 * Reads the back office's employee list into EmployeeModel records, one element at a time, and
 * stops at the first element that fails.
 */
#include "employeemodel.h"

#include "common/jsonrecord.h"

namespace zelu::cloud
{

ZELU_JSON_RECORD(EmployeeModel, (guidfixed), (code), (email), (isenabled), (isusepos), (name),
                 (profilepicture), (pincode))

Result<QList<EmployeeModel>> readEmployeeList(const Json &data)
{
    if (!data.is_array())
        return makeError(QStringLiteral("json"), QStringLiteral("the employee list is not a list"));
    QList<EmployeeModel> out;
    out.reserve(qsizetype(data.size()));
    for (std::size_t i = 0; i < data.size(); ++i) {
        auto employee = EmployeeModel::fromJson(data[i]);
        if (!employee.ok())
            return makeError(employee.error().code, QStringLiteral("employee %1 of the list: ").arg(i + 1) +
                                                        employee.error().message);
        out.append(std::move(employee).value());
    }
    return out;
}

} // namespace zelu::cloud
