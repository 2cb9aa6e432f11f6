#pragma once

#include "posprocessmodel.h"
#include "processsummery.h"
#include "productfacts.h"
#include "replayrows.h"

#include "common/result.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/entities/productbarcodeobjectboxstruct.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zelu
{

// What a replay is asked for: the hold and document mode whose rows it replays, and what the
// totals pass does with the lines (cash rounding, the bill discount formula and whether that
// discount is taken from the food amount only).
struct ProcessArgs {
    bool cashRoundAmount = false;
    QString detailDiscountFormula{};
    bool discountFoodOnly = false;
    std::int64_t docMode = 1;
    QString holdCode{};
};

// Finds the product of an add-item row by barcode; none when the catalogue lacks it. A failure
// ends the replay.
using ProductLookup =
    std::function<Result<std::optional<ProductBarcodeObjectBoxStruct>>(const QString &barcode)>;

// One replay of an open order's command log into its computed order. An open order exists only
// as its log; every recompute builds a fresh PosProcess and a fresh computed order from the
// first row on, so nothing of an earlier computed order survives. The replay is linear in the
// rows: lines are found through a guid index and each distinct barcode is looked up once. From
// the store it reads only the fields each row's command uses, and the few facts it needs of a
// product come from the process-wide ProductFactsCache.
class PosProcess
{
public:
    PosProcess() = default;

    // Replays the open rows of args.holdCode (any letter case) and args.docMode from the store:
    // rows not void and not billed, in log time order, ties in the order they were stored.
    Result<PosProcessModel> process(const ProcessArgs &args);

    // Replays the given rows, already selected for one hold; they are put in log time order
    // (ties by store id, then as given). Products come from `products`, VAT from `vat`.
    Result<PosProcessModel> replay(const std::vector<PosLogObjectBoxStruct> &rows, const ProcessArgs &args,
                                   const ProductLookup &products, const VatSetting &vat);
    // The same on rows as the replay reads them, with the product facts from `facts`.
    Result<PosProcessModel> replayRows(std::vector<ReplayRow> rows, const ProcessArgs &args, const FactsLookup &facts,
                                       const VatSetting &vat);

    // Recomputes the line at `index`: its options follow its quantity, its amounts are formed
    // again. Does nothing for a position outside the lines.
    void processCalc(int index);
    // Position of the first line with that guid, or -1.
    int findByGuid(const QString &guid) const;
    // With lastLineOnly: the last line's position when it has that barcode, exactly that price
    // and is not void, else -1. Otherwise the first such line, or -1.
    int findByBarCodeAndPrice(const QString &barcode, double price, bool lastLineOnly = false) const;

    // The order while a replay builds it; a finished replay hands it over (the finders above
    // still answer for its lines).
    const PosProcessModel &order() const { return m_order; }
    const PosProcessResultModel &result() const { return m_result; }

    // Sets each product's product_count (the badge of its card) to the summed quantity of the
    // order's non-void lines with its barcode; options do not count. Memory only.
    static void sumCategoryCount(const PosProcessModel &order,
                                 std::vector<ProductBarcodeObjectBoxStruct> &products);

private:
    Result<ProductFacts> productFacts(const QString &barcode, const FactsLookup &facts);
    void addItem(const ReplayRow &row, const ProductFacts &product);
    void attachOption(const ReplayRow &row, int lineIndex);
    void applyLineDiscount(const ReplayRow &row);
    void dropEmptyLines();

    PosProcessModel m_order;
    PosProcessResultModel m_result;
    std::int64_t m_lineCounter = 0;
    QHash<QString, int> m_lineByGuid;
    // Per line of m_order.details: whether a staff device's add-item row started it.
    std::vector<bool> m_fromDevice;
    QHash<QString, ProductFacts> m_products;
    // What findByBarCodeAndPrice needs of the lines of the order a replay handed over.
    struct LineKey {
        QString barcode;
        double price = 0.0;
        bool is_void = false;
    };
    std::vector<LineKey> m_handedOver;
    bool m_finished = false;
};

// The rows a replay of the hold takes from the store: the hold code (any letter case), not void,
// the document mode, not billed; in replay order.
Result<std::vector<PosLogObjectBoxStruct>> selectOpenRows(const QString &holdCode, std::int64_t docMode);

// Puts command rows in replay order: log time (in the stored milliseconds), ties by store id,
// then in the order given.
void sortLogRows(std::vector<PosLogObjectBoxStruct> &rows);

// The sale price of a product: the price of the first entry with keynumber 1 of its price list
// (a JSON array of {"keynumber", "price"}), 0 when none has keynumber 1. A text that is not
// such a list is an error for the caller.
Result<double> getProductPrice(const QString &prices);

} // namespace zelu
