#pragma once

#include "employeeobjectboxstruct.h"

#include <optional>

namespace zelu {

// The signed-in employee, or none. Set by the sign-in page, cleared by sign-out; its code and
// name are the cashier of every bill saved and the user of every shift row.
std::optional<EmployeeObjectBoxStruct> &userLogin();

} // namespace zelu
