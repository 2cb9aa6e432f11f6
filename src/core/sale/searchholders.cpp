/*
 * Runs the sale screen's list loads. Each holder moves itself to loading, asks the local store or
 * the back office, keeps the answer and moves to success; a failed source only logs a warning and
 * leaves the holder loading. Categories and product searches share process-wide state through
 * function-local statics: productCategoryList() receives the top categories, and
 * productTextSearch() holds a plugged-in search that product lookups prefer over the store. The
 * member search answers asynchronously through a back-office connection that
 * makeFindMemberByTelNameBloc ties to the holder.
 */
#include "searchholders.h"

#include "cloud/apirepository.h"
#include "common/log.h"
#include "store/helpers/cataloguehelpers.h"

namespace zelu
{

void LoadHolder::setState(LoadState state)
{
    // The state is stored before the signal goes out, so a slot that reads state() sees the new
    // value. The signal fires even when the state is unchanged, so two starts in a row each
    // announce loading.
    m_state = state;
    Q_EMIT stateChanged(state);
}

std::vector<ProductCategoryObjectBoxStruct> &productCategoryList()
{
    static std::vector<ProductCategoryObjectBoxStruct> list;
    return list;
}

void ProductCategoryBloc::start()
{
    setState(LoadState::loading);
    auto top = ProductCategoryHelper().selectByCategoryParentGuid();
    if (!top) {
        qCWarning(lcOrder) << "categories not loaded:" << top.error().toString();
        return;
    }
    // The whole list is replaced, not merged; a failed load above keeps what an earlier start
    // left.
    productCategoryList() = std::move(top).value();
    setState(LoadState::success);
}

void FindEmployeeByNameBloc::start(const QString &text)
{
    setState(LoadState::loading);
    auto employees = employeeHelper().select(text);
    if (!employees) {
        qCWarning(lcOrder) << "employee search failed:" << employees.error().toString();
        return;
    }
    // Results are cleared only after the query succeeds, so a failed search keeps the previous
    // list.
    m_results.clear();
    for (const EmployeeObjectBoxStruct &e : *employees) {
        if (!e.is_enabled)
            continue; // a disabled employee cannot be the salesperson of a bill
        m_results.append(FindEmployeeModel{e.code, e.name, e.profile_picture});
    }
    setState(LoadState::success);
}

ProductTextSearch &productTextSearch()
{
    static ProductTextSearch search;
    return search;
}

Result<std::vector<ProductBarcodeObjectBoxStruct>> storeProductTextSearch(const QString &text, int limit)
{
    auto found = productBarcodeHelper().selectByCodeNameBarCode(text);
    // Truncation keeps the store's first rows in its own order: 73 matches with limit 50 leave
    // rows 0 to 49. An error result passes through untouched.
    if (found && int(found->size()) > limit)
        found->resize(std::size_t(limit));
    return found;
}

FindItemModel findItemFromProduct(const ProductBarcodeObjectBoxStruct &product)
{
    // Every row starts with a quantity of 1.0.
    return FindItemModel{product.barcode, product.item_code, product.names, product.unit_code,
                         product.unit_names, product.prices, 1.0};
}

void FindItemByCodeNameBarcodeBloc::start(const QString &text)
{
    setState(LoadState::loading);
    QList<FindItemModel> rows;
    // A text of blanks skips the search but still reaches success with an empty list, which clears
    // earlier results.
    if (!text.trimmed().isEmpty()) {
        const ProductTextSearch &search = productTextSearch();
        // Any non-empty function counts as plugged in, and it gets the same limit as the store
        // fallback.
        auto found = search ? search(text, searchLimit) : storeProductTextSearch(text, searchLimit);
        if (!found) {
            qCWarning(lcOrder) << "product search failed:" << found.error().toString();
            return;
        }
        rows.reserve(qsizetype(found->size()));
        for (const ProductBarcodeObjectBoxStruct &p : *found)
            rows.append(findItemFromProduct(p));
    }
    m_results = std::move(rows);
    setState(LoadState::success);
}

std::shared_ptr<FindMemberByTelNameBloc> makeFindMemberByTelNameBloc()
{
    auto api = std::make_shared<const cloud::ApiRepository>();
    // The deleter captures api, so the connection stays alive as long as the holder that keeps
    // only its raw pointer.
    return std::shared_ptr<FindMemberByTelNameBloc>(new FindMemberByTelNameBloc(api.get()),
                                                    [api](FindMemberByTelNameBloc *bloc) { delete bloc; });
}

void FindMemberByTelNameBloc::start(const QString &text)
{
    setState(LoadState::loading);
    if (!m_api) {
        qCWarning(lcCloud) << "member search has no back-office connection";
        return;
    }
    // The holder is passed as the context of the reply, and each successful answer replaces the
    // whole result list.
    m_api->findMemberByTelName(text, this, [this](Result<QList<MemberModel>> members) {
        if (!members) {
            qCWarning(lcCloud) << "member search failed:" << members.error().toString();
            return;
        }
        m_results = std::move(members).value();
        setState(LoadState::success);
    });
}

} // namespace zelu
