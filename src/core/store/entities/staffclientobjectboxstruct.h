#pragma once

#include "store/binding.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace zelu
{

// A staff ordering device paired with this terminal. Paired devices live in staffClientList()
// for the life of the process; the store box stays empty.
struct StaffClientObjectBoxStruct {
    StaffClientObjectBoxStruct(const QString &clientGuid, const QString &clientName, const QString &clientIp)
        : client_guid(clientGuid), client_name(clientName), client_ip(clientIp)
    {
    }

    std::int64_t id = 0;
    QString client_guid; // the device's own identifier; unique in the store
    QString client_name; // shown in the pairing list
    QString client_ip;

    bool operator==(const StaffClientObjectBoxStruct &) const = default;
};

// The paired staff devices, empty at start, in memory only. The local server's pairing command
// adds to it and drops entries of a re-pairing address; the pairing screen lists it.
std::vector<StaffClientObjectBoxStruct> &staffClientList();

// Property ids 2 to 5 are retired: their slots stay empty and are never read.
std::int64_t writeStaffClientRecord(const StaffClientObjectBoxStruct &client, store::RecordBuilder &builder);
StaffClientObjectBoxStruct readStaffClientRecord(const store::RecordView &view);

} // namespace zelu

ZELU_STORE_BINDING(zelu::StaffClientObjectBoxStruct, 16, zelu::writeStaffClientRecord,
                   zelu::readStaffClientRecord)
