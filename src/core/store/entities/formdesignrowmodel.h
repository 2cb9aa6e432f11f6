#pragma once

#include "formdesigncolumnmodel.h"

#include "common/json.h"
#include "common/result.h"

#include <QList>

#include <cstdint>

namespace zelu
{

// One row of a printed form: its columns left to right, printed only when every condition
// code in `condition` holds for the bill (printing owns the codes); no condition prints always.
struct FormDesignRowModel {
    QList<std::int64_t> condition{};
    QList<FormDesignColumnModel> columns{};

    // Both keys may be missing or null (empty lists); a condition that is not an integer or a
    // column that is not an object fails the read.
    Json toJson() const;
    static Result<FormDesignRowModel> fromJson(const Json &value);

    bool operator==(const FormDesignRowModel &) const = default;
};

} // namespace zelu
