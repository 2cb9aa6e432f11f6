#pragma once

// Products as the back office sends them to a shop: every one of the 26 fields filled, names in
// Thai and English, a price list, order types and, for half of them, an option group; about 800
// bytes a stored record on average. The benchmarks that read or search products use these, so that what
// they measure is what a real catalogue costs.
//
// Kept in one header so that each benchmark program can take it without a library of its own.

#include "store/entities/productbarcodeobjectboxstruct.h"

#include <QLatin1Char>
#include <QString>
#include <QStringList>

namespace zelu::bench
{

inline QString productBarcode(int i)
{
    return QStringLiteral("885%1").arg(i, 10, 10, QLatin1Char('0'));
}

inline QString productGuid(int i)
{
    return QStringLiteral("0b7c%1-5d2e-4f6a-9c1b-%2").arg(i, 4, 16, QLatin1Char('0')).arg(i, 12, 10, QLatin1Char('0'));
}

// `generation` changes the names, as a later master-data page would.
inline ProductBarcodeObjectBoxStruct realisticProduct(int i, int generation = 0)
{
    static const QStringList thai = {QStringLiteral("ข้าวผัดกุ้ง"), QStringLiteral("ต้มยำน้ำข้น"),
                                     QStringLiteral("แกงเขียวหวานไก่"), QStringLiteral("ผัดไทยกุ้งสด"),
                                     QStringLiteral("ชาไทยเย็น")};
    static const QStringList latin = {QStringLiteral("Fried rice with shrimp"), QStringLiteral("Tom yum soup"),
                                      QStringLiteral("Green curry chicken"), QStringLiteral("Pad thai"),
                                      QStringLiteral("Iced Thai tea")};
    static const QString options = QStringLiteral(
        R"([{"guid":"9f1c2d3e-0a1b-4c5d-8e9f-001122334455","choicetype":1,"maxselect":1,"minselect":0,)"
        R"("names":[{"code":"th","name":"ระดับความเผ็ด"}],"choices":[{"guid":"c1","names":[{"code":"th","name":"เผ็ดน้อย"}],)"
        R"("price":"0","qty":1},{"guid":"c2","names":[{"code":"th","name":"ไข่ดาว"}],"price":"10","qty":1}]}])");
    const int kind = i % thai.size();
    const QString thaiName = QStringLiteral("%1 %2").arg(thai[kind]).arg(i);
    const QString latinName = QStringLiteral("%1 %2 g%3").arg(latin[kind]).arg(i).arg(generation);
    ProductBarcodeObjectBoxStruct p;
    p.barcode = productBarcode(i);
    p.names = QStringLiteral(R"([{"code":"th","name":"%1"},{"code":"en","name":"%2"}])").arg(thaiName, latinName);
    p.name_all = thaiName + QLatin1Char(' ') + latinName;
    p.guid_fixed = productGuid(i);
    p.item_guid = QStringLiteral("a1e5%1-7c3b-4d2a-8f6e-%2").arg(i, 4, 16, QLatin1Char('0')).arg(i, 12, 10, QLatin1Char('0'));
    p.descriptions = QStringLiteral("เมนูแนะนำ");
    p.item_code = QStringLiteral("IC-%1").arg(i, 6, 10, QLatin1Char('0'));
    p.item_unit_code = QStringLiteral("PLATE");
    p.unit_code = QStringLiteral("PLATE");
    p.unit_names = QStringLiteral(R"([{"code":"th","name":"จาน"},{"code":"en","name":"plate"}])");
    p.prices = QStringLiteral(R"([{"keynumber":1,"price":%1},{"keynumber":2,"price":%2}])")
                   .arg(40 + i % 60)
                   .arg(45 + i % 60);
    p.options_json = i % 2 ? options : QStringLiteral("null");
    p.images_url = QStringLiteral("https://cdn.example.com/p/%1.jpg").arg(p.guid_fixed);
    p.image_or_color = true;
    p.color_select = QStringLiteral("#FFB74D");
    p.color_select_hex = QStringLiteral("FFB74D");
    p.vat_type = 1;
    p.isalacarte = true;
    p.is_except_vat = i % 7 == 0;
    p.ordertypes = QStringLiteral(R"([{"code":"TAKEAWAY","price":%1}])").arg(45 + i % 60);
    p.issplitunitprint = false;
    p.food_type = i % 3;
    p.is_resterant_use_stock = false;
    return p;
}

} // namespace zelu::bench
