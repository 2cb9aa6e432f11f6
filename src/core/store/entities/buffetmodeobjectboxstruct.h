#pragma once

#include "common/json.h"
#include "common/result.h"
#include "store/binding.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace zelu
{

// A buffet package of a restaurant, from the back office's master data; tables and bills refer
// to it by `code`.
struct BuffetModeObjectBoxStruct {
    std::int64_t id = 0;
    QString guid_fixed{};
    QString code{};
    QStringList names{};
    double adult_price = 0.0;
    double child_price = 0.0;
    std::int64_t max_minute = 0;

    // Every property under its own name, in property-id order; the reader requires every key.
    Json toJson() const;
    static Result<BuffetModeObjectBoxStruct> fromJson(const Json &value);

    bool operator==(const BuffetModeObjectBoxStruct &) const = default;
};

std::int64_t writeBuffetModeRecord(const BuffetModeObjectBoxStruct &object, store::RecordBuilder &builder);
BuffetModeObjectBoxStruct readBuffetModeRecord(const store::RecordView &view);

} // namespace zelu

ZELU_STORE_BINDING(zelu::BuffetModeObjectBoxStruct, 4, zelu::writeBuffetModeRecord,
                   zelu::readBuffetModeRecord)
