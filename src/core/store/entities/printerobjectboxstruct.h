#pragma once

#include "store/binding.h"

#include <QString>

#include <cstdint>

namespace zelu
{

// A printer with its code and network address. The printers the terminal prints to are the
// configured printer records of the settings; this entity only has its store box.
struct PrinterObjectBoxStruct {
    std::int64_t id = 0;
    QString code{}; // unique in the store
    QString guid_fixed{};
    QString name1{};
    std::int64_t type = 0;
    QString print_ip_address{};
    std::int64_t printer_port = 0;

    bool operator==(const PrinterObjectBoxStruct &) const = default;
};

std::int64_t writePrinterRecord(const PrinterObjectBoxStruct &printer, store::RecordBuilder &builder);
PrinterObjectBoxStruct readPrinterRecord(const store::RecordView &view);

} // namespace zelu

ZELU_STORE_BINDING(zelu::PrinterObjectBoxStruct, 11, zelu::writePrinterRecord, zelu::readPrinterRecord)
