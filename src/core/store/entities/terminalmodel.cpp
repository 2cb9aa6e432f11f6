#include "terminalmodel.h"

#include "bankobjectboxstruct.h"
#include "billdetailobjectboxstruct.h"
#include "billobjectboxstruct.h"
#include "buffetmodeobjectboxstruct.h"
#include "employeeobjectboxstruct.h"
#include "formdesignobjectboxstruct.h"
#include "kitchenobjectboxstruct.h"
#include "ordertempobjectboxstruct.h"
#include "poslogobjectboxstruct.h"
#include "posticketobjectboxstruct.h"
#include "printerobjectboxstruct.h"
#include "productbarcodeobjectboxstruct.h"
#include "productbarcodestatusobjectboxstruct.h"
#include "productcategoryobjectboxstruct.h"
#include "shiftobjectboxstruct.h"
#include "staffclientobjectboxstruct.h"
#include "tableobjectboxstruct.h"
#include "tableprocessobjectboxstruct.h"
#include "tenderobjectboxstruct.h"
#include "walletobjectboxstruct.h"

#include <QtGlobal>

namespace zelu
{

namespace
{

template <typename... T> std::vector<store::EntityDef> entitiesOf()
{
    std::vector<store::EntityDef> model{store::Binding<T>::entity()...};
    for (std::size_t i = 0; i < model.size(); ++i)
        Q_ASSERT_X(model[i].id == int(i + 1), "terminalModel", "entity ids must run 1, 2, 3, ...");
    return model;
}

} // namespace

const std::vector<store::EntityDef> &terminalModel()
{
    static const std::vector<store::EntityDef> model =
        entitiesOf<BankObjectBoxStruct, BillDetailObjectBoxStruct, BillObjectBoxStruct,
                   BuffetModeObjectBoxStruct, EmployeeObjectBoxStruct, FormDesignObjectBoxStruct,
                   KitchenObjectBoxStruct, OrderTempObjectBoxStruct, PosLogObjectBoxStruct,
                   PosTicketObjectBoxStruct, PrinterObjectBoxStruct, ProductBarcodeObjectBoxStruct,
                   ProductBarcodeStatusObjectBoxStruct, ProductCategoryObjectBoxStruct, ShiftObjectBoxStruct,
                   StaffClientObjectBoxStruct, TableObjectBoxStruct, TableProcessObjectBoxStruct,
                   WalletObjectBoxStruct, TenderObjectBoxStruct>();
    return model;
}

const store::EntityDef &terminalEntity(int entityId)
{
    const std::vector<store::EntityDef> &model = terminalModel();
    Q_ASSERT_X(entityId >= 1 && entityId <= int(model.size()), "terminalEntity", "unknown entity id");
    return model[std::size_t(entityId - 1)];
}

Result<std::unique_ptr<store::Store>> openTerminalStore(const QString &directory,
                                                        const store::StoreOptions &options)
{
    return store::Store::open(directory, terminalModel(), options);
}

} // namespace zelu
