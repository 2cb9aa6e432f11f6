#include "employeemodel.h"

namespace zelu::cloud
{

Json EmployeeModel::toJson() const
{
    Json j = Json::object();
    j["guidfixed"] = json::str(guidfixed);
    j["code"] = json::str(code);
    j["email"] = json::str(email);
    j["isenabled"] = isenabled;
    j["isusepos"] = isusepos;
    j["name"] = json::str(name);
    j["profilepicture"] = json::str(profilepicture);
    j["pincode"] = json::str(pincode);
    return j;
}

Result<EmployeeModel> EmployeeModel::fromJson(const Json &j)
{
    return json::guard("EmployeeModel", [&] {
        json::requireObject(j, "EmployeeModel");
        EmployeeModel e;
        e.guidfixed = json::requireText(j, "guidfixed");
        e.code = json::requireText(j, "code");
        e.email = json::requireText(j, "email");
        e.isenabled = json::requireFlag(j, "isenabled");
        e.isusepos = json::requireFlag(j, "isusepos");
        e.name = json::requireText(j, "name");
        e.profilepicture = json::requireText(j, "profilepicture");
        e.pincode = json::requireText(j, "pincode");
        return e;
    });
}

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
