#pragma once

#include "common/result.h"
#include "model/findemployeemodel.h"
#include "model/finditemmodel.h"
#include "model/membermodel.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/entities/productcategoryobjectboxstruct.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace zelu
{

namespace cloud
{
class ApiRepository;
}

// The handshake every list load of the sale screen follows: start moves the holder to loading,
// the source's answer to success (with the result), and the view's finish to stop, so a result
// is taken once. A source that fails leaves the holder loading; the view keeps what it shows.
enum class LoadState { initial, loading, success, stop };

class LoadHolder : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    LoadState state() const { return m_state; }
    // The view has taken the result.
    void finish() { setState(LoadState::stop); }

Q_SIGNALS:
    void stateChanged(zelu::LoadState state);

protected:
    void setState(LoadState state);

private:
    LoadState m_state = LoadState::initial;
};

// The top level of the category tree, into productCategoryList().
class ProductCategoryBloc : public LoadHolder
{
    Q_OBJECT
public:
    using LoadHolder::LoadHolder;
    void start();
};

std::vector<ProductCategoryObjectBoxStruct> &productCategoryList();

// Employees offered as salesperson: those of the local table that are enabled and whose code or
// name holds the text (all of them for a text of blanks).
class FindEmployeeByNameBloc : public LoadHolder
{
    Q_OBJECT
public:
    using LoadHolder::LoadHolder;
    void start(const QString &text);
    const QList<FindEmployeeModel> &results() const { return m_results; }

private:
    QList<FindEmployeeModel> m_results;
};

// The product text search as the screen runs it: every word in the code, barcode or names, at
// most `limit` products. The in-memory search index plugs in here; the default asks the store.
using ProductTextSearch =
    std::function<Result<std::vector<ProductBarcodeObjectBoxStruct>>(const QString &text, int limit)>;
ProductTextSearch &productTextSearch();
// The store's own text search, what productTextSearch() answers when nothing plugs in.
Result<std::vector<ProductBarcodeObjectBoxStruct>> storeProductTextSearch(const QString &text, int limit);

FindItemModel findItemFromProduct(const ProductBarcodeObjectBoxStruct &product);

class FindItemByCodeNameBarcodeBloc : public LoadHolder
{
    Q_OBJECT
public:
    using LoadHolder::LoadHolder;
    static constexpr int searchLimit = 50;
    // A text of blanks gives an empty list without a search.
    void start(const QString &text);
    const QList<FindItemModel> &results() const { return m_results; }

private:
    QList<FindItemModel> m_results;
};

// Members of the shop from the back office; an answer that comes after a later start is still
// announced, and the view shows the last list it got.
class FindMemberByTelNameBloc : public LoadHolder
{
    Q_OBJECT
public:
    explicit FindMemberByTelNameBloc(const cloud::ApiRepository *api, QObject *parent = nullptr)
        : LoadHolder(parent), m_api(api)
    {
    }
    void start(const QString &text);
    const QList<MemberModel> &results() const { return m_results; }

private:
    const cloud::ApiRepository *m_api;
    QList<MemberModel> m_results;
};

// A member search holder over a back-office connection of its own, which lives as long as it.
std::shared_ptr<FindMemberByTelNameBloc> makeFindMemberByTelNameBloc();

} // namespace zelu
