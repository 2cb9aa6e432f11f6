/*
 * Keeps one process-wide printer list built from records in the settings store, in a fixed order:
 * cashier, ticket, then each kitchen. The list is swapped whole on each reload. Saving a record
 * writes it and then rebuilds the list, so lookups by index or code see the new record once the
 * save succeeds.
 */
#include "printerlist.h"

#include "common/appstate.h"
#include "common/translation.h"
#include "store/helpers/cataloguehelpers.h"

namespace zelu::printing
{

namespace
{
PrinterList &currentList()
{
    // A function-local static, so the list exists and is empty until the first reload; until then
    // printerAt returns nothing for every index.
    static PrinterList list;
    return list;
}

PrinterLocalStrongDataModel readRecord(const KeyValueStore *settings, const QString &key, const QString &displayName)
{
    if (settings) {
        if (const auto text = settings->text(key)) {
            if (auto doc = json::parse(*text); doc && doc->is_object()) {
                if (auto record = PrinterLocalStrongDataModel::fromJson(*doc))
                    return *record;
            }
        }
    }
    // Reached when there is no store, the key has no text, the text is not a JSON object, or
    // fromJson fails; each case falls back to the role's default record.
    return defaultPrinterRecord(key, displayName);
}
} // namespace

PrinterList buildPrinterList(const KeyValueStore *settings, const std::vector<KitchenObjectBoxStruct> &kitchens,
                             const QString &language)
{
    PrinterList list;
    // Two fixed roles plus one per kitchen; the appends below fix cashier at index 0 and ticket at
    // index 1.
    list.reserve(int(kitchens.size()) + 2);
    list.append(readRecord(settings, cashierPrinterKey, QStringLiteral("Cashier")));
    list.append(readRecord(settings, ticketPrinterKey, QStringLiteral("Ticket")));
    for (const KitchenObjectBoxStruct &kitchen : kitchens)
        list.append(readRecord(settings, kitchen.code, getNameFromJsonLanguage(kitchen.names, language)));
    return list;
}

const PrinterList &printerList() { return currentList(); }

void setPrinterList(PrinterList list) { currentList() = std::move(list); }

void reloadPrinters()
{
    std::vector<KitchenObjectBoxStruct> kitchens;
    // A failed kitchen lookup leaves the vector empty, so only the two fixed roles are listed.
    if (auto all = KitchenHelper().getAll())
        kitchens = std::move(all).value();
    setPrinterList(buildPrinterList(appState().appStorage.get(), kitchens, appState().userLanguage));
}

std::optional<PrinterLocalStrongDataModel> printerAt(int index)
{
    const PrinterList &list = printerList();
    if (index < 0 || index >= list.size())
        return std::nullopt;
    return list.at(index);
}

int printerIndexByCode(const QString &code)
{
    const PrinterList &list = printerList();
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).code == code)
            return i;
    return -1;
}

VoidResult savePrinterRecord(const PrinterLocalStrongDataModel &record)
{
    KeyValueStore *settings = appState().appStorage.get();
    if (!settings)
        return makeError(QStringLiteral("printing.settings"), QStringLiteral("the settings store is not open"));
    // The record is kept as the JSON text of one object, as the reader expects.
    if (auto r = settings->setText(record.code, json::dumpText(record.toJson())); !r)
        return r;
    reloadPrinters();
    return {};
}

} // namespace zelu::printing
