/*
 * Defines the JSON reading and writing of the POS setting and its nested branch, location,
 * warehouse and slip records, and holds the one setting in force.
 */
#include "posconfigmodel.h"

#include "modeljson.h"

namespace zelu
{

ZELU_JSON_RECORD(PosConfigBranchModel, (code), (names))

ZELU_JSON_RECORD(LocationModel, (code), (names))

ZELU_JSON_RECORD(WarehouseModel, (code), (guidfixed), (names))

ZELU_JSON_RECORD(PosConfigSlipModel, (code), (name), (formcode), (formnames))

ZELU_JSON_RECORD(PosConfigModel, (code, Optional), (doccode, Optional), (vattype, Optional),
                 (vatrate, Optional), (docformatinv, Optional), (billheader, Optional),
                 (billfooter, Optional), (isejournal, Optional), (devicenumber, Optional),
                 (isvatregister, Optional), (slips, Optional), (logourl, Optional), (qrcodes, Optional),
                 (creditcards, Optional), (transfers, Optional), (location, Optional), (warehouse, Optional),
                 (branch, Optional), (businesstype, Optional))

PosConfigModel &posConfig()
{
    // A function-local static, built with all defaults on the first call and shared by every
    // caller; it is replaced by assigning through the returned reference.
    static PosConfigModel instance;
    return instance;
}

} // namespace zelu
