#pragma once

// Entities of the store's own tests: shaped like the terminal's records (a unique text, a hash
// index, texts with Thai, numbers, a flag, a date, a text list, a retired id) but registered at
// run time, so the store is tested without the real entity classes.

#include "store/binding.h"
#include "store/model.h"
#include "store/record.h"

#include <QString>
#include <QStringList>

#include <cstdint>

struct TestProduct {
    std::int64_t id = 0;
    QString barcode; // unique index
    QString name;
    QString nameAll;
    double price = 0;
    std::int64_t qty = 0;
    bool active = false;
    zelu::Timestamp updated;
    QStringList tags;
    QString group; // hash index, not unique
    // property id 11 is retired; 12 is the last property id
    QString note;
};

inline constexpr int kTestProductEntity = 101;

// A record whose text is written as raw bytes, to store what a broken writer or a damaged file
// would hold.
struct RawText {
    std::int64_t id = 0;
    std::string bytes;
};

inline constexpr int kRawTextEntity = 102;

namespace testentities
{

enum TestProductProperty {
    kId = 1,
    kBarcode = 2,
    kName = 3,
    kNameAll = 4,
    kPrice = 5,
    kQty = 6,
    kActive = 7,
    kUpdated = 8,
    kTags = 9,
    kGroup = 10,
    kNote = 12,
};

inline const zelu::store::EntityDef &testProductDef()
{
    using zelu::store::PropertyType;
    static const zelu::store::EntityDef def{
        kTestProductEntity,
        "TestProduct",
        12,
        {
            {kId, "id", PropertyType::Long, zelu::store::kFlagId, 0},
            {kBarcode, "barcode", PropertyType::String,
             zelu::store::kFlagUnique | zelu::store::kFlagIndexHash, 101},
            {kName, "name", PropertyType::String, 0, 0},
            {kNameAll, "name_all", PropertyType::String, 0, 0},
            {kPrice, "price", PropertyType::Double, 0, 0},
            {kQty, "qty", PropertyType::Long, 0, 0},
            {kActive, "active", PropertyType::Bool, 0, 0},
            {kUpdated, "updated", PropertyType::Date, 0, 0},
            {kTags, "tags", PropertyType::StringVector, 0, 0},
            {kGroup, "group", PropertyType::String, zelu::store::kFlagIndexHash, 102},
            {kNote, "note", PropertyType::String, 0, 0},
        }};
    return def;
}

inline std::int64_t writeTestProduct(const TestProduct &p, zelu::store::RecordBuilder &b)
{
    b.addLong(kId, p.id);
    b.addString(kBarcode, p.barcode);
    b.addString(kName, p.name);
    b.addString(kNameAll, p.nameAll);
    b.addDouble(kPrice, p.price);
    b.addLong(kQty, p.qty);
    b.addBool(kActive, p.active);
    b.addDate(kUpdated, p.updated);
    b.addStringList(kTags, p.tags);
    b.addString(kGroup, p.group);
    b.addString(kNote, p.note);
    return p.id;
}

inline TestProduct readTestProduct(const zelu::store::RecordView &v)
{
    TestProduct p;
    p.barcode = v.getString(kBarcode);
    p.name = v.getString(kName);
    p.nameAll = v.getString(kNameAll);
    p.price = v.getDouble(kPrice);
    p.qty = v.getLong(kQty);
    p.active = v.getBool(kActive);
    p.updated = v.getDate(kUpdated);
    p.tags = v.getStringList(kTags);
    p.group = v.getString(kGroup);
    p.note = v.getString(kNote);
    p.id = v.getLong(kId);
    return p;
}

inline const zelu::store::EntityDef &rawTextDef()
{
    using zelu::store::PropertyType;
    static const zelu::store::EntityDef def{kRawTextEntity,
                                            "RawText",
                                            2,
                                            {
                                                {1, "id", PropertyType::Long, zelu::store::kFlagId, 0},
                                                {2, "text", PropertyType::String, 0, 0},
                                            }};
    return def;
}

inline std::int64_t writeRawText(const RawText &r, zelu::store::RecordBuilder &b)
{
    b.addLong(1, r.id);
    b.addStringUtf8(2, r.bytes);
    return r.id;
}

inline RawText readRawText(const zelu::store::RecordView &v)
{
    RawText r;
    r.bytes = QString(v.getString(2)).toStdString();
    r.id = v.getLong(1);
    return r;
}

// Registers both entities; call before opening a store.
inline bool registerTestEntities()
{
    return zelu::store::registerExtraEntity(testProductDef()).ok() &&
           zelu::store::registerExtraEntity(rawTextDef()).ok();
}

} // namespace testentities

ZELU_STORE_BINDING(TestProduct, kTestProductEntity, testentities::writeTestProduct,
                   testentities::readTestProduct)
ZELU_STORE_BINDING(RawText, kRawTextEntity, testentities::writeRawText, testentities::readRawText)
