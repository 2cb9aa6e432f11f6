/*
 * Holds one process-wide list, created on first call and shared by reference.
 */
#include "informationlist.h"

namespace zelu
{

std::vector<InformationModel> &informationList()
{
    static std::vector<InformationModel> list;
    return list;
}

} // namespace zelu
