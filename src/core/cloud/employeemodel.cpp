#include "employeemodel.h"

#include "common/jsonrecord.h"

namespace zelu::cloud
{

namespace
{

using json::Rule;

// The fields of EmployeeModel, in JSON key order.
constexpr auto employeeModelFields = std::tuple{
    json::field("guidfixed", &EmployeeModel::guidfixed),
    json::field("code", &EmployeeModel::code),
    json::field("email", &EmployeeModel::email),
    json::field("isenabled", &EmployeeModel::isenabled),
    json::field("isusepos", &EmployeeModel::isusepos),
    json::field("name", &EmployeeModel::name),
    json::field("profilepicture", &EmployeeModel::profilepicture),
    json::field("pincode", &EmployeeModel::pincode),
};

} // namespace

ZELU_JSON_FROM_FIELDS(EmployeeModel, employeeModelFields)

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
