#pragma once

#include "common/json.h"
#include "common/result.h"
#include "store/binding.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace zelu
{

// A kitchen station: an order line goes to every kitchen whose `products` hold its barcode, and
// the kitchen's printer is the one whose code equals the kitchen's `code`. `names` is the JSON
// text of a name list; `zones` are carried to staff devices and not read here.
struct KitchenObjectBoxStruct {
    std::int64_t id = 0;
    QString guidfixed{};
    QString code{};
    QString names{};
    QStringList products{};
    QStringList zones{};

    // Every property under its own name, in property-id order; the reader requires every key.
    Json toJson() const;
    static Result<KitchenObjectBoxStruct> fromJson(const Json &value);

    bool operator==(const KitchenObjectBoxStruct &) const = default;
};

std::int64_t writeKitchenRecord(const KitchenObjectBoxStruct &object, store::RecordBuilder &builder);
KitchenObjectBoxStruct readKitchenRecord(const store::RecordView &view);

} // namespace zelu

ZELU_STORE_BINDING(zelu::KitchenObjectBoxStruct, 7, zelu::writeKitchenRecord, zelu::readKitchenRecord)
