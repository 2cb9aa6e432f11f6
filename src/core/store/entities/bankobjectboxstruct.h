#pragma once

#include "common/json.h"
#include "common/result.h"
#include "store/binding.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace zelu
{

// A bank of card, transfer and cheque payments, from the back office's master data. The
// payment tabs find a bank by `code` and show its `logo` and the first of its `names`.
struct BankObjectBoxStruct {
    std::int64_t id = 0;
    QString guidfixed{};
    QString code{};
    QString logo{};
    QStringList names{};

    // Every property under its own name, in property-id order; the reader requires every key.
    Json toJson() const;
    static Result<BankObjectBoxStruct> fromJson(const Json &value);

    bool operator==(const BankObjectBoxStruct &) const = default;
};

std::int64_t writeBankRecord(const BankObjectBoxStruct &object, store::RecordBuilder &builder);
BankObjectBoxStruct readBankRecord(const store::RecordView &view);

} // namespace zelu

ZELU_STORE_BINDING(zelu::BankObjectBoxStruct, 1, zelu::writeBankRecord, zelu::readBankRecord)
