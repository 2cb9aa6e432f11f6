/*
 * Holds the signed-in employee in one process-wide optional.
 */
#include "userlogin.h"

namespace zelu {

std::optional<EmployeeObjectBoxStruct> &userLogin()
{
    static std::optional<EmployeeObjectBoxStruct> current;
    return current;
}

} // namespace zelu
