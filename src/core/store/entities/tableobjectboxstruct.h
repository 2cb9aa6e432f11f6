#pragma once

#include "common/json.h"
#include "store/binding.h"

#include <QString>

#include <cstdint>

namespace zelu
{

// A restaurant table as the back office defines it; the master-data pull fills these. The live
// state of a table is its TableProcessObjectBoxStruct.
struct TableObjectBoxStruct {
    std::int64_t id = 0;
    QString guidfixed{}; // the back office's key, unique in the store
    QString number{};
    QString numberMain{}; // the pull stores ""
    QString names{};      // JSON text of the names per language (code, name)
    QString zone{};

    // Sent to the back office with the terminal's system information; nothing reads it back.
    Json toJson() const;

    bool operator==(const TableObjectBoxStruct &) const = default;
};

std::int64_t writeTableRecord(const TableObjectBoxStruct &table, store::RecordBuilder &builder);
TableObjectBoxStruct readTableRecord(const store::RecordView &view);

} // namespace zelu

ZELU_STORE_BINDING(zelu::TableObjectBoxStruct, 17, zelu::writeTableRecord, zelu::readTableRecord)
