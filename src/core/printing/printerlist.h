#pragma once

#include "printerrecord.h"

#include "common/keyvaluestore.h"
#include "store/entities/kitchenobjectboxstruct.h"

#include <QList>

#include <vector>

namespace zelu::printing
{

using PrinterList = QList<PrinterLocalStrongDataModel>;

// Index of the cashier printer (bills, held-order summaries) and of the ticket printer (order
// summaries, shift and table slips); kitchen printers follow, found by their code.
inline constexpr int cashierPrinterIndex = 0;
inline constexpr int ticketPrinterIndex = 1;

// The printer list from the settings store: the cashier record, the ticket record, then one per
// kitchen station in the given order. A missing or unreadable record becomes the default record
// of its role (not configured), so a damaged setting never stops the terminal.
PrinterList buildPrinterList(const KeyValueStore *settings, const std::vector<KitchenObjectBoxStruct> &kitchens,
                             const QString &language);

// The list every print reads. Replaced as a whole by reloadPrinters(), never edited in place.
const PrinterList &printerList();
void setPrinterList(PrinterList list);

// Rebuilds printerList() from appState().appStorage and the kitchen stations of the open store
// (none when the store is closed).
void reloadPrinters();

// The record at an index of printerList(), or nothing when the index is outside it.
std::optional<PrinterLocalStrongDataModel> printerAt(int index);
// Index of the printer whose code is `code`, -1 when none.
int printerIndexByCode(const QString &code);

// Writes a record whole under its code and reloads the list.
VoidResult savePrinterRecord(const PrinterLocalStrongDataModel &record);

} // namespace zelu::printing
