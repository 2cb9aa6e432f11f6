#pragma once

#include "common/json.h"
#include "common/result.h"

#include <QString>

namespace zelu
{

// A name in one language as the cloud synchronisation carries it: the names of the POS
// setting's location and warehouse and of uploaded bills. Every key is optional: an absent or
// null text is "", an absent or null flag false.
struct TransNameInfoModel {
    QString code; // language code
    bool isauto = false;
    bool isdelete = false;
    QString name;

    Json toJson() const;
    static Result<TransNameInfoModel> fromJson(const Json &j);
    bool operator==(const TransNameInfoModel &) const = default;
};

} // namespace zelu
