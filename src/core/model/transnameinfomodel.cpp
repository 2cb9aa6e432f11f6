/*
 * Gives TransNameInfoModel its JSON form through the record macro, every key optional.
 */
#include "transnameinfomodel.h"

#include "common/jsonrecord.h"

namespace zelu
{

ZELU_JSON_RECORD(TransNameInfoModel, (code, Optional), (isauto, Optional), (isdelete, Optional),
                 (name, Optional))

} // namespace zelu
