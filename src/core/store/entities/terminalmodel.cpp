/*
 * Assembles the terminal's store schema from every entity's binding and installs the bill and
 * shift hooks that the generic store calls while scanning and recovering. terminalModel builds the
 * entity list once, and terminalEntity indexes it by id. openTerminalStore opens a store with that
 * model, after the hooks are installed.
 */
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
#include "queryproperties.h"
#include "shiftobjectboxstruct.h"
#include "staffclientobjectboxstruct.h"
#include "tableobjectboxstruct.h"
#include "tableprocessobjectboxstruct.h"
#include "tenderobjectboxstruct.h"
#include "walletobjectboxstruct.h"

#include "store/boxcore.h"
#include "store/query.h"
#include "store/record.h"
#include "store/storeopen.h"

#include <QtGlobal>

#include <exception>

namespace zelu
{

namespace
{

// Builds one EntityDef per type in template argument order. In debug builds it asserts that each
// one's id equals its position plus one, so the list can be indexed by id minus 1.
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
    // The type list must follow the binding ids, not the alphabet: WalletObjectBoxStruct is bound
    // as 19 and TenderObjectBoxStruct as 20, so Wallet comes before Tender.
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
    // Id 18 reads model[17], which is TableProcessObjectBoxStruct.
    return model[std::size_t(entityId - 1)];
}

void installTerminalStoreHooks()
{
    const int billEntityId = store::Binding<BillObjectBoxStruct>::entity().id;
    // Sent again, the back office has a bill twice under one key; taken as sent, it never goes.
    scanPreferenceHook() = [billEntityId](int entityId, QByteArrayView candidate, QByteArrayView chosen) {
        // Only bills have a preference; for every other entity the chosen version is kept.
        if (entityId != billEntityId)
            return false;
        const int isSync = BillObjectBoxStruct_::is_sync.propertyId();
        try {
            const store::RecordView a(candidate.data(), std::size_t(candidate.size()));
            const store::RecordView b(chosen.data(), std::size_t(chosen.size()));
            // The candidate wins only when it is unsent and the chosen one is sent; if both are
            // sent or both are unsent, the chosen version stays.
            return !a.getBool(isSync) && b.getBool(isSync);
        } catch (const std::exception &) {
            return false; // a version that does not read is never preferred
        }
    };
    // A store kept aside after a recovery that stopped short gives up its bills, their lines and
    // the shift records, each known by what names it to the back office.
    const int lineEntityId = store::Binding<BillDetailObjectBoxStruct>::entity().id;
    const int shiftEntityId = store::Binding<ShiftObjectBoxStruct>::entity().id;
    takeoverBoxes() = {
        {billEntityId,
         [](const store::RecordView &r) {
             return r.getString(BillObjectBoxStruct_::doc_number.propertyId());
         }},
        {lineEntityId,
         [](const store::RecordView &r) {
             QString key = r.getString(BillDetailObjectBoxStruct_::doc_number.propertyId());
             key += QLatin1Char('#');
             key += QString::number(r.getLong(BillDetailObjectBoxStruct_::line_number.propertyId()));
             return key;
         }},
        {shiftEntityId,
         [](const store::RecordView &r) {
             return r.getString(ShiftObjectBoxStruct_::guidfixed.propertyId());
         }},
    };
    // Counts bills with is_sync false in the given store; a failed count yields nullopt, so
    // callers learn the number is unknown rather than zero.
    unsentBillCounter() = [billEntityId](store::Store &s) -> std::optional<qint64> {
        store::QuerySpec unsent;
        unsent.condition = BillObjectBoxStruct_::is_sync.equals(false);
        const Result<std::int64_t> counted = store::BoxCore(&s, billEntityId).count(unsent);
        if (!counted)
            return std::nullopt;
        return qint64(*counted);
    };
}

Result<std::unique_ptr<store::Store>> openTerminalStore(const QString &directory,
                                                        const store::StoreOptions &options)
{
    return store::Store::open(directory, terminalModel(), options);
}

} // namespace zelu
