#pragma once

#include "common/json.h"
#include "common/result.h"
#include "store/binding.h"

#include <QString>

#include <cstdint>

namespace zelu
{

// An e-wallet payment channel. The store model carries the entity; nothing fills it yet.
struct WalletObjectBoxStruct {
    std::int64_t id = 0;
    QString code{};
    QString guid_fixed{};
    QString bookbankcode{};
    QString bookbankname{};
    QString countrycode{};
    double feerate = 0.0;
    QString names{};
    QString paymentcode{};
    QString paymentlogo{};
    std::int64_t paymenttype = 0;
    std::int64_t wallettype = 0;

    // Every property under its own name, in property-id order; the reader requires every key.
    Json toJson() const;
    static Result<WalletObjectBoxStruct> fromJson(const Json &value);

    bool operator==(const WalletObjectBoxStruct &) const = default;
};

std::int64_t writeWalletRecord(const WalletObjectBoxStruct &object, store::RecordBuilder &builder);
WalletObjectBoxStruct readWalletRecord(const store::RecordView &view);

} // namespace zelu

ZELU_STORE_BINDING(zelu::WalletObjectBoxStruct, 19, zelu::writeWalletRecord, zelu::readWalletRecord)
