/*
 * Sets up the store every sale test runs against. open gives the run a temporary data folder, a
 * shop id, the order engine and a store built from terminalModel. reset empties every box, loads a
 * catalogue and clears the held-bill slots. close restores the hooks and closes the store. open
 * comes once before any reset, and close once after the last test.
 */
#pragma once

// A terminal with an open store, the 50 held-bill slots and a small catalogue, for tests of the
// sale screen's state. Each test starts from an empty log.

#include "common/appstate.h"
#include "order/holdresults.h"
#include "order/poscompileprocess.h"
#include "store/entities/employeeobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
#include "store/storeopen.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace zelu::testsupport
{

// The barcode doubles as guid_fixed and gives item_code "I" + barcode. For example, barcode "885"
// at price 50 yields prices [{"keynumber":1,"price":50}] and the English name "Item 885".
inline ProductBarcodeObjectBoxStruct product(const QString &barcode, const QString &thaiName, double price,
                                             const QString &options = QStringLiteral("[]"))
{
    ProductBarcodeObjectBoxStruct p;
    p.barcode = barcode;
    p.guid_fixed = barcode;
    p.item_code = QStringLiteral("I") + barcode;
    p.names = QStringLiteral(R"([{"code":"th","name":"%1"},{"code":"en","name":"Item %2"}])").arg(thaiName, barcode);
    p.name_all = thaiName + QStringLiteral(" Item ") + barcode;
    p.unit_code = QStringLiteral("U");
    p.unit_names = QStringLiteral(R"([{"code":"th","name":"จาน"},{"code":"en","name":"plate"}])");
    p.prices = QStringLiteral(R"([{"keynumber":1,"price":%1}])").arg(price);
    p.options_json = options;
    p.images_url = QStringLiteral("http://127.0.0.1/") + barcode + QStringLiteral(".png");
    return p;
}

class SaleStoreFixture
{
public:
    void open(const QString &shop)
    {
        // A new temporary folder for each open; the previous one, if any, is removed when the
        // unique_ptr releases it.
        m_docs = std::make_unique<QTemporaryDir>();
        QVERIFY(m_docs->isValid());
        qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(m_docs->path()));
        appState().shopId = shop;
        installOrderEngine();
        QVERIFY(objectBoxInit(terminalModel()).ok());
    }

    // An empty log and the sample catalogue; every slot empty, slot "0" on screen.
    void reset(std::vector<ProductBarcodeObjectBoxStruct> products = {})
    {
        QVERIFY(objectBoxStore()->removeAllObjects().ok());
        // The default catalogue is used only when no products are passed. "887" carries one option
        // group with a single choice priced 10, and "888" has prices that are not a list.
        if (products.empty()) {
            products.push_back(product(QStringLiteral("885"), QStringLiteral("ข้าวผัด"), 50));
            products.push_back(product(QStringLiteral("886"), QStringLiteral("ชาเย็น"), 25.5));
            products.push_back(product(
                QStringLiteral("887"), QStringLiteral("ต้มยำ"), 120,
                QStringLiteral(
                    R"([{"guid":"g1","choicetype":0,"maxselect":1,"names":[{"code":"th","name":"เผ็ด"}],"choices":[{"guid":"c1","names":[{"code":"th","name":"มาก"}],"price":"10","qty":1}]}])")));
            ProductBarcodeObjectBoxStruct broken =
                product(QStringLiteral("888"), QStringLiteral("ของเสีย"), 0);
            broken.prices = QStringLiteral("not a list");
            products.push_back(broken);
        }
        QVERIFY(objectBoxStore()->box<ProductBarcodeObjectBoxStruct>().putMany(products).ok());
        for (PosHoldProcessModel &h : posHoldProcessResult())
            h = PosHoldProcessModel(h.code, {.holdType = h.holdType, .tableNumber = h.tableNumber});
        appState().activeHoldCode = QStringLiteral("0");
    }

    void close()
    {
        // Restores default order hooks, closes the store and drops the after-open callback.
        orderHooks() = OrderHooks();
        objectBoxCloseForTests();
        afterStoreOpened() = nullptr;
    }

private:
    std::unique_ptr<QTemporaryDir> m_docs;
};

// Uses qFatal rather than QVERIFY because QVERIFY returns from a void function and cannot be used
// where a value is returned.
inline std::vector<PosLogObjectBoxStruct> storedRows()
{
    auto rows = objectBoxStore()->box<PosLogObjectBoxStruct>().getAll();
    if (!rows)
        qFatal("getAll failed");
    return *rows;
}

// Looks up a slot by its code; an unknown code aborts the run.
inline const PosHoldProcessModel &holdOf(const QString &code)
{
    const int index = findPosHoldProcessResultIndex(code);
    if (index < 0)
        qFatal("no hold %s", qPrintable(code));
    return posHoldProcessResult()[std::size_t(index)];
}

} // namespace zelu::testsupport
