/*
 * Pins the terminal's store model in tests: each entity's place, name, last property id and
 * property list, which property owns each index id, the ids left out of the lists, the typed query
 * handles and the rules for registering extra entities. The layout-deciding values are dumped by
 * modelAsJson and compared entity by entity with a golden JSON file in the source tree, and the
 * model fingerprint with a fixed number, so any change to them fails. QtTest runs each slot after
 * its _data twin has filled the rows that QFETCH reads. The helpers propertyOf and positionOf find
 * a property by id and by list position, which part ways as soon as an id in the middle of an
 * entity has no property.
 */
#include "common/json.h"
#include "store/entities/bankobjectboxstruct.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/buffetmodeobjectboxstruct.h"
#include "store/entities/employeeobjectboxstruct.h"
#include "store/entities/kitchenobjectboxstruct.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/entities/productbarcodestatusobjectboxstruct.h"
#include "store/entities/productcategoryobjectboxstruct.h"
#include "store/entities/queryproperties.h"
#include "store/entities/shiftobjectboxstruct.h"
#include "store/entities/tableobjectboxstruct.h"
#include "store/entities/tableprocessobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
#include "store/model.h"

#include <QFile>
#include <QTest>

#include <set>

using namespace zelu;
using namespace zelu::store;

namespace
{

// The store type a query handle class carries; it travels through the data table as an int, so
// queryHandles can check it against the property's PropertyType.
enum class Kind { Text, Integer, Date, Flag };

// Overload resolution on the handle's static type picks the kind, so each HANDLE row records the
// class of its handle with no run-time check.
template <class T> Kind kindOf(const StringProperty<T> &)
{
    return Kind::Text;
}
template <class T> Kind kindOf(const DateProperty<T> &)
{
    return Kind::Date;
}
template <class T> Kind kindOf(const IntegerProperty<T> &)
{
    return Kind::Integer;
}
template <class T> Kind kindOf(const BoolProperty<T> &)
{
    return Kind::Flag;
}

// Adds one row named from the model's entity name, e.g. "BankObjectBoxStruct_.guidfixed", holding
// the handle's own entity and property ids, its kind, the entity id Binding<T> claims, and the
// member name as text for the look-up by name.
template <class T, class H> void handleRow(const char *member, const H &handle)
{
    QTest::addRow("%s_.%s", terminalEntity(Binding<T>::entityId).name, member)
        << handle.entityId() << handle.propertyId() << int(kindOf(handle)) << Binding<T>::entityId
        << QByteArray(member);
}

// The model as a JSON text: every value that decides how records and indexes are laid out.
Json modelAsJson(const std::vector<EntityDef> &model)
{
    Json entities = Json::array();
    for (const EntityDef &e : model) {
        Json properties = Json::array();
        // Each property becomes a positional array [id, name, type as int, flags, indexId] in the
        // model's own list order, so reordering properties or changing any of these fields changes
        // the dump.
        for (const PropertyDef &p : e.properties)
            properties.push_back(Json::array({p.id, p.name, int(p.type), p.flags, p.indexId}));
        Json entity = Json::object();
        entity["id"] = e.id;
        entity["name"] = e.name;
        entity["lastPropertyId"] = e.lastPropertyId;
        entity["properties"] = std::move(properties);
        entities.push_back(std::move(entity));
    }
    return entities;
}

// A property of the terminal's model; null for an entity or property it does not have.
const PropertyDef *propertyOf(int entityId, int propertyId)
{
    const std::vector<EntityDef> &model = terminalModel();
    // Entities sit at index entityId - 1, so id 1 is model[0]; an id outside 1..size returns null
    // instead of reading past the vector, e.g. 21 with 20 entities.
    if (entityId < 1 || entityId > int(model.size()))
        return nullptr;
    return findProperty(model[std::size_t(entityId - 1)], propertyId);
}

// Linear scan for the list index of the property with this id, -1 if none. It equals id - 1 only
// while no lower id is left out: in entity 16, id 6 sits at position 1.
int positionOf(const EntityDef &e, int propertyId)
{
    for (std::size_t i = 0; i < e.properties.size(); ++i)
        if (e.properties[i].id == propertyId)
            return int(i);
    return -1;
}

} // namespace

class TestModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameModelAsBefore();
    void entities_data();
    void entities();
    void totals();
    void indexes_data();
    void indexes();
    void retiredIds();
    void queryHandles_data();
    void queryHandles();
    void extraEntities();
};

// The model is pinned: its fingerprint (what a store written earlier recorded) and every entity,
// property, type, flag and index id as a file written by an earlier build. A store written
// before opens only while both hold. ZELU_WRITE_GOLDEN=1 rewrites the file (only for a
// deliberate change of the model).
void TestModel::sameModelAsBefore()
{
    // Built before the branch, so writing and comparing work from the same JSON.
    const Json now = modelAsJson(terminalModel());
    QFile file(QStringLiteral(ZELU_SOURCE_DIR "/tests/core/store/golden/model.json"));
    // In writing mode the test returns right after writing, without comparing, so it passes
    // however the model changed.
    if (qEnvironmentVariableIsSet("ZELU_WRITE_GOLDEN")) {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // One line per property, so that a change shows as the lines it touched.
        QByteArray text = "[\n";
        for (std::size_t i = 0; i < now.size(); ++i) {
            Json head = now[i];
            // The file nests each entity as {"entity": head, "properties": [...]}, a different
            // shape from modelAsJson; the comparison below rebuilds the original shape.
            head.erase("properties");
            text += " {\"entity\": " + QByteArray::fromStdString(head.dump()) + ", \"properties\": [\n";
            const Json &properties = now[i]["properties"];
            for (std::size_t k = 0; k < properties.size(); ++k)
                text += "  " + QByteArray::fromStdString(properties[k].dump()) +
                        (k + 1 < properties.size() ? ",\n" : "\n");
            // No comma after the last entity or property, so the written text still parses as
            // JSON.
            text += i + 1 < now.size() ? " ]},\n" : " ]}\n";
        }
        file.write(text + "]\n");
        return;
    }
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const Result<Json> before = json::parse(file.readAll());
    QVERIFY(before.ok());
    // Counts first, so indexing before by i below stays in range.
    QCOMPARE(now.size(), before->size());
    for (std::size_t i = 0; i < now.size(); ++i) {
        // Puts the properties back under the entity object to match modelAsJson's shape; comparing
        // per entity makes the failure name the first entity that differs.
        Json was = (*before)[i]["entity"];
        was["properties"] = (*before)[i]["properties"];
        QCOMPARE(QByteArray::fromStdString(now[i].dump()), QByteArray::fromStdString(was.dump()));
    }
    // Checked apart from the golden file: rewriting the file cannot move this number; only editing
    // the test can.
    QCOMPARE(modelFingerprint(terminalModel()), 1614255012906300276ull);
}

void TestModel::entities_data()
{
    QTest::addColumn<int>("entityId");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("lastPropertyId");
    QTest::addColumn<int>("propertyCount");

    // The entity id equals the row's place, 1 to 20 in order, and the name is repeated as the
    // expected text.
    QTest::newRow("BankObjectBoxStruct") << 1 << QByteArray("BankObjectBoxStruct") << 5 << 5;
    QTest::newRow("BillDetailObjectBoxStruct") << 2 << QByteArray("BillDetailObjectBoxStruct") << 20 << 20;
    QTest::newRow("BillObjectBoxStruct") << 3 << QByteArray("BillObjectBoxStruct") << 70 << 70;
    QTest::newRow("BuffetModeObjectBoxStruct") << 4 << QByteArray("BuffetModeObjectBoxStruct") << 7 << 7;
    QTest::newRow("EmployeeObjectBoxStruct") << 5 << QByteArray("EmployeeObjectBoxStruct") << 9 << 9;
    QTest::newRow("FormDesignObjectBoxStruct") << 6 << QByteArray("FormDesignObjectBoxStruct") << 13 << 13;
    QTest::newRow("KitchenObjectBoxStruct") << 7 << QByteArray("KitchenObjectBoxStruct") << 6 << 6;
    QTest::newRow("OrderTempObjectBoxStruct") << 8 << QByteArray("OrderTempObjectBoxStruct") << 33 << 33;
    QTest::newRow("PosLogObjectBoxStruct") << 9 << QByteArray("PosLogObjectBoxStruct") << 26 << 26;
    QTest::newRow("PosTicketObjectBoxStruct") << 10 << QByteArray("PosTicketObjectBoxStruct") << 16 << 16;
    QTest::newRow("PrinterObjectBoxStruct") << 11 << QByteArray("PrinterObjectBoxStruct") << 7 << 7;
    // Last id 28 but 26 properties: ids 26 and 27 have no property (see retiredIds).
    QTest::newRow("ProductBarcodeObjectBoxStruct")
        << 12 << QByteArray("ProductBarcodeObjectBoxStruct") << 28 << 26;
    QTest::newRow("ProductBarcodeStatusObjectBoxStruct")
        << 13 << QByteArray("ProductBarcodeStatusObjectBoxStruct") << 8 << 8;
    QTest::newRow("ProductCategoryObjectBoxStruct")
        << 14 << QByteArray("ProductCategoryObjectBoxStruct") << 11 << 11;
    QTest::newRow("ShiftObjectBoxStruct") << 15 << QByteArray("ShiftObjectBoxStruct") << 14 << 14;
    // Last id 8 but 4 properties: ids 2 to 5 have no property.
    QTest::newRow("StaffClientObjectBoxStruct") << 16 << QByteArray("StaffClientObjectBoxStruct") << 8 << 4;
    QTest::newRow("TableObjectBoxStruct") << 17 << QByteArray("TableObjectBoxStruct") << 6 << 6;
    QTest::newRow("TableProcessObjectBoxStruct")
        << 18 << QByteArray("TableProcessObjectBoxStruct") << 34 << 34;
    QTest::newRow("WalletObjectBoxStruct") << 19 << QByteArray("WalletObjectBoxStruct") << 12 << 12;
    QTest::newRow("TenderObjectBoxStruct") << 20 << QByteArray("TenderObjectBoxStruct") << 6 << 6;
}

// Each entity: its place in the list, name, last id, slot count and properties; property 1 is
// the id, ids ascend, and only the flags of the model occur.
void TestModel::entities()
{
    QFETCH(int, entityId);
    QFETCH(QByteArray, name);
    QFETCH(int, lastPropertyId);
    QFETCH(int, propertyCount);

    // at() throws on an id past the model, where operator[] would read out of range.
    const EntityDef &e = terminalModel().at(std::size_t(entityId - 1));
    // Compared by address: terminalEntity must hand back the very element of the model, not a
    // copy.
    QCOMPARE(&terminalEntity(entityId), &e);
    QCOMPARE(e.id, entityId);
    QCOMPARE(QByteArray(e.name), name);
    QCOMPARE(e.lastPropertyId, lastPropertyId);
    // Slots follow the last id, not the property count: entity 12 gets 29 slots for 26 properties,
    // so ids without a property still keep their slot.
    QCOMPARE(RecordBuilder(e.lastPropertyId).slotCount(), lastPropertyId + 1);
    QCOMPARE(int(e.properties.size()), propertyCount);

    QCOMPARE(e.properties.front().id, 1);
    QCOMPARE(QByteArray(e.properties.front().name), QByteArray("id"));
    QCOMPARE(e.properties.front().type, PropertyType::Long);
    QCOMPARE(e.properties.front().flags, kFlagId);
    // The last property carries the last id, so no entity's list ends in ids with no property.
    QCOMPARE(e.properties.back().id, lastPropertyId);
    int previous = 0;
    for (const PropertyDef &p : e.properties) {
        // Strictly ascending ids also rule out two properties with one id.
        QVERIFY(p.id > previous);
        previous = p.id;
        // propertyOf must reach this exact element, which ties its id look-up to the stored list.
        QCOMPARE(propertyOf(entityId, p.id), &p);
        const bool idFlag = p.id == 1;
        QCOMPARE((p.flags & kFlagId) != 0, idFlag);
        // Only these four flag combinations pass; a unique flag without the hash index flag fails
        // here.
        QVERIFY(p.flags == 0 || p.flags == kFlagId || p.flags == kFlagIndexHash ||
                p.flags == (kFlagUnique | kFlagIndexHash));
        // An index id is present exactly when the property is hash-indexed, so flags and index id
        // cannot disagree.
        QCOMPARE(p.indexId != 0, (p.flags & kFlagIndexHash) != 0);
        // Indexed properties are strings, or bools that are not unique.
        if (p.indexId != 0)
            QVERIFY(p.type == PropertyType::String || (p.type == PropertyType::Bool && !p.unique()));
    }
}

void TestModel::totals()
{
    // The model holds 20 entities, matching the rows of entities_data.
    QCOMPARE(int(terminalModel().size()), 20);
    int properties = 0;
    std::set<int> indexIds;
    int uniques = 0;
    for (const EntityDef &e : terminalModel()) {
        properties += int(e.properties.size());
        for (const PropertyDef &p : e.properties) {
            if (p.indexId) {
                // insert reports false for an index id already seen, so each index id belongs to
                // one property only.
                QVERIFY(indexIds.insert(p.indexId).second);
                // Counted only over indexed properties.
                uniques += p.unique() ? 1 : 0;
            }
        }
    }
    // 333 is the sum of entities_data's propertyCount column, e.g. 5 + 20 + 70 + ... + 6.
    QCOMPARE(properties, 333);
    // 25 ids: indexes_data's rows 1 to 16 and 18 to 26.
    QCOMPARE(int(indexIds.size()), 25);
    QCOMPARE(uniques, 19);
    // With the rows of indexes_data this fixes kLastIndexId at 26, the highest index id in use.
    QCOMPARE(*indexIds.rbegin(), kLastIndexId);
    QVERIFY(!indexIds.count(17)); // retired
}

void TestModel::indexes_data()
{
    QTest::addColumn<int>("indexId");
    QTest::addColumn<QByteArray>("entity");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<uint>("flags");

    // Rows follow the index id, not the entity: index 21 belongs to entity 16 and index 22 to
    // entity 3. The flags column is compared exactly with the property's flags.
    QTest::newRow("index 1") << 1 << QByteArray("BankObjectBoxStruct") << QByteArray("guidfixed") << 2080u;
    QTest::newRow("index 2") << 2 << QByteArray("BillObjectBoxStruct") << QByteArray("doc_number") << 2048u;
    QTest::newRow("index 3") << 3 << QByteArray("BuffetModeObjectBoxStruct") << QByteArray("guid_fixed")
                             << 2080u;
    QTest::newRow("index 4") << 4 << QByteArray("BuffetModeObjectBoxStruct") << QByteArray("code") << 2080u;
    QTest::newRow("index 5") << 5 << QByteArray("EmployeeObjectBoxStruct") << QByteArray("guidfixed")
                             << 2080u;
    QTest::newRow("index 6") << 6 << QByteArray("FormDesignObjectBoxStruct") << QByteArray("guid_fixed")
                             << 2080u;
    QTest::newRow("index 7") << 7 << QByteArray("FormDesignObjectBoxStruct") << QByteArray("code") << 2080u;
    QTest::newRow("index 8") << 8 << QByteArray("KitchenObjectBoxStruct") << QByteArray("guidfixed") << 2080u;
    QTest::newRow("index 9") << 9 << QByteArray("PosLogObjectBoxStruct") << QByteArray("guid_auto_fixed")
                             << 2080u;
    QTest::newRow("index 10") << 10 << QByteArray("PosLogObjectBoxStruct") << QByteArray("hold_code")
                              << 2048u;
    QTest::newRow("index 11") << 11 << QByteArray("PosTicketObjectBoxStruct") << QByteArray("guidfixed")
                              << 2080u;
    QTest::newRow("index 12") << 12 << QByteArray("PrinterObjectBoxStruct") << QByteArray("code") << 2080u;
    QTest::newRow("index 13") << 13 << QByteArray("ProductBarcodeObjectBoxStruct") << QByteArray("barcode")
                              << 2080u;
    QTest::newRow("index 14") << 14 << QByteArray("ProductBarcodeStatusObjectBoxStruct")
                              << QByteArray("barcode") << 2080u;
    QTest::newRow("index 15") << 15 << QByteArray("ProductCategoryObjectBoxStruct")
                              << QByteArray("guid_fixed") << 2080u;
    QTest::newRow("index 16") << 16 << QByteArray("ShiftObjectBoxStruct") << QByteArray("guidfixed") << 2080u;
    // No row for 17; totals checks that no property carries it.
    QTest::newRow("index 18") << 18 << QByteArray("TableObjectBoxStruct") << QByteArray("guidfixed") << 2080u;
    QTest::newRow("index 19") << 19 << QByteArray("TableProcessObjectBoxStruct") << QByteArray("guidfixed")
                              << 2080u;
    QTest::newRow("index 20") << 20 << QByteArray("WalletObjectBoxStruct") << QByteArray("code") << 2080u;
    QTest::newRow("index 21") << 21 << QByteArray("StaffClientObjectBoxStruct") << QByteArray("client_guid")
                              << 2080u;
    QTest::newRow("index 22") << 22 << QByteArray("BillObjectBoxStruct") << QByteArray("doc_guid") << 2080u;
    QTest::newRow("index 23") << 23 << QByteArray("ProductBarcodeObjectBoxStruct") << QByteArray("guid_fixed")
                              << 2048u;
    QTest::newRow("index 24") << 24 << QByteArray("BillObjectBoxStruct") << QByteArray("is_sync") << 2048u;
    QTest::newRow("index 25") << 25 << QByteArray("BillDetailObjectBoxStruct") << QByteArray("doc_number")
                              << 2048u;
    QTest::newRow("index 26") << 26 << QByteArray("TenderObjectBoxStruct") << QByteArray("hold_code")
                              << 2048u;
}

void TestModel::indexes()
{
    QFETCH(int, indexId);
    QFETCH(QByteArray, entity);
    QFETCH(QByteArray, property);
    QFETCH(uint, flags);

    const PropertyDef *found = nullptr;
    const EntityDef *owner = nullptr;
    // Keeps the last match; totals already proves at most one property per index id.
    for (const EntityDef &e : terminalModel())
        for (const PropertyDef &p : e.properties)
            if (p.indexId == indexId) {
                found = &p;
                owner = &e;
            }
    // A row whose index id no property carries fails here, before owner is dereferenced.
    QVERIFY(found);
    QCOMPARE(QByteArray(owner->name), entity);
    QCOMPARE(QByteArray(found->name), property);
    QCOMPARE(found->flags, flags);
}

// Retired ids have no property, and the positions in the list skip them.
void TestModel::retiredIds()
{
    // Ids 26 and 27 lie inside entity 12's range (last id 28) yet have no property.
    for (int id : {26, 27})
        QVERIFY(!propertyOf(12, id));
    for (int id : {2, 3, 4, 5})
        QVERIFY(!propertyOf(16, id));
    // Ids 1 to 25 fill positions 0 to 24 and 26, 27 are skipped, so id 28 lands at 25 rather than
    // id - 1 = 27.
    QCOMPARE(positionOf(terminalEntity(12), 28), 25);
    QCOMPARE(QByteArray(propertyOf(12, 28)->name), QByteArray("is_resterant_use_stock"));
    QCOMPARE(positionOf(terminalEntity(16), 1), 0);
    // Entity 16 keeps ids 1, 6, 7, 8 at positions 0 to 3.
    QCOMPARE(positionOf(terminalEntity(16), 6), 1);
    QCOMPARE(positionOf(terminalEntity(16), 7), 2);
    QCOMPARE(positionOf(terminalEntity(16), 8), 3);
    // Matches indexes_data's row for index 21 on client_guid.
    QCOMPARE(propertyOf(16, 6)->indexId, 21);
    // Entity 1's last id is 5.
    QVERIFY(!propertyOf(1, 6));  // past the last id
    QVERIFY(!propertyOf(21, 1)); // no such entity
}

void TestModel::queryHandles_data()
{
    QTest::addColumn<int>("entityId");
    QTest::addColumn<int>("propertyId");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("expectedEntityId");
    QTest::addColumn<QByteArray>("name");

    // One line per handle; the ids come from the model.
#define HANDLE(T, member) handleRow<T>(#member, T##_::member)
    HANDLE(BankObjectBoxStruct, guidfixed);
    HANDLE(BankObjectBoxStruct, code);
    HANDLE(BillDetailObjectBoxStruct, doc_number);
    HANDLE(BillDetailObjectBoxStruct, line_number);
    HANDLE(BillObjectBoxStruct, doc_number);
    HANDLE(BillObjectBoxStruct, date_time);
    HANDLE(BillObjectBoxStruct, doc_mode);
    HANDLE(BillObjectBoxStruct, is_sync);
    HANDLE(BuffetModeObjectBoxStruct, guid_fixed);
    HANDLE(EmployeeObjectBoxStruct, code);
    HANDLE(KitchenObjectBoxStruct, guidfixed);
    HANDLE(OrderTempObjectBoxStruct, orderId);
    HANDLE(OrderTempObjectBoxStruct, orderGuid);
    HANDLE(OrderTempObjectBoxStruct, orderIdMain);
    HANDLE(OrderTempObjectBoxStruct, orderDateTime);
    HANDLE(OrderTempObjectBoxStruct, barcode);
    HANDLE(OrderTempObjectBoxStruct, isOrder);
    HANDLE(OrderTempObjectBoxStruct, isOrderSuccess);
    HANDLE(OrderTempObjectBoxStruct, isOrderSendKdsSuccess);
    HANDLE(OrderTempObjectBoxStruct, isOrderReadySendKds);
    HANDLE(OrderTempObjectBoxStruct, isPaySuccess);
    HANDLE(OrderTempObjectBoxStruct, optionSelected);
    HANDLE(OrderTempObjectBoxStruct, remark);
    HANDLE(OrderTempObjectBoxStruct, takeAway);
    HANDLE(OrderTempObjectBoxStruct, kdsSuccessTime);
    HANDLE(OrderTempObjectBoxStruct, kdsSuccess);
    HANDLE(OrderTempObjectBoxStruct, kdsId);
    HANDLE(PosLogObjectBoxStruct, guid_auto_fixed);
    HANDLE(PosLogObjectBoxStruct, doc_mode);
    HANDLE(PosLogObjectBoxStruct, guid_code_ref);
    HANDLE(PosLogObjectBoxStruct, log_date_time);
    HANDLE(PosLogObjectBoxStruct, hold_code);
    HANDLE(PosLogObjectBoxStruct, command_code);
    HANDLE(PosLogObjectBoxStruct, is_void);
    HANDLE(PosLogObjectBoxStruct, success);
    HANDLE(ProductBarcodeObjectBoxStruct, barcode);
    HANDLE(ProductBarcodeObjectBoxStruct, name_all);
    HANDLE(ProductBarcodeObjectBoxStruct, guid_fixed);
    HANDLE(ProductBarcodeObjectBoxStruct, item_code);
    HANDLE(ProductBarcodeObjectBoxStruct, isalacarte);
    HANDLE(ProductBarcodeStatusObjectBoxStruct, barcode);
    HANDLE(ProductCategoryObjectBoxStruct, guid_fixed);
    HANDLE(ProductCategoryObjectBoxStruct, parent_guid_fixed);
    HANDLE(ProductCategoryObjectBoxStruct, xorder);
    HANDLE(ShiftObjectBoxStruct, guidfixed);
    HANDLE(ShiftObjectBoxStruct, isSync);
    HANDLE(TableObjectBoxStruct, guidfixed);
    HANDLE(TableProcessObjectBoxStruct, number);
    HANDLE(TableProcessObjectBoxStruct, number_main);
    HANDLE(TableProcessObjectBoxStruct, table_open_datetime);
    HANDLE(TableProcessObjectBoxStruct, delivery_number);
    HANDLE(TableProcessObjectBoxStruct, is_delivery);
    HANDLE(TableProcessObjectBoxStruct, delivery_send_success);
#undef HANDLE
}

// Every handle names the property of its own name in its entity's model entry, of the kind its
// store type gives, at list position id - 1.
void TestModel::queryHandles()
{
    QFETCH(int, entityId);
    QFETCH(int, propertyId);
    QFETCH(int, kind);
    QFETCH(int, expectedEntityId);
    QFETCH(QByteArray, name);

    // The ids carried by the handle must name the entity Binding<T> claims.
    QCOMPARE(entityId, expectedEntityId);
    const EntityDef &entity = terminalEntity(entityId);
    const PropertyDef *named = nullptr;
    // Found by name alone, independent of the handle's id, so a handle pointing at another id
    // fails at the comparison of ids.
    for (const PropertyDef &p : entity.properties)
        if (QByteArray(p.name) == name)
            named = &p;
    QVERIFY(named);
    QCOMPARE(propertyId, named->id);
    const PropertyDef *p = propertyOf(entityId, propertyId);
    QVERIFY(p);
    QCOMPARE(QByteArray(p->name), name);
    // Position id - 1 holds for every handle listed, so each of them lies below any id of its
    // entity that has no property, e.g. entity 12's ids 26 and 27.
    QCOMPARE(positionOf(entity, propertyId), propertyId - 1);
    switch (Kind(kind)) {
    case Kind::Text:
        QCOMPARE(p->type, PropertyType::String);
        break;
    case Kind::Integer:
        QCOMPARE(p->type, PropertyType::Long);
        break;
    case Kind::Date:
        QCOMPARE(p->type, PropertyType::Date);
        break;
    case Kind::Flag:
        QCOMPARE(p->type, PropertyType::Bool);
        break;
    }
}

void TestModel::extraEntities()
{
    // Entity 40 lies outside the terminal's ids 1 to 20, and index 140 above every index id of the
    // model.
    const EntityDef extra{40,
                          "Extra",
                          3,
                          {{1, "id", PropertyType::Long, kFlagId, 0},
                           {2, "key", PropertyType::String, kFlagUnique | kFlagIndexHash, 140},
                           {3, "n", PropertyType::Long, 0, 0}}};
    QVERIFY(registerExtraEntity(extra).ok());
    // Registering an identical definition again succeeds.
    QVERIFY(registerExtraEntity(extra).ok()); // the same again
    QCOMPARE(QByteArray(findExtraEntity(40)->name), QByteArray("Extra"));
    QVERIFY(findProperty(*findExtraEntity(40), 2)->unique());

    EntityDef clash = extra;
    clash.id = 41;
    // Same definition under id 41 reuses index 140, already held by entity 40, and is refused with
    // code "store.model".
    QCOMPARE(registerExtraEntity(clash).error().code, QStringLiteral("store.model")); // index 140 taken
    EntityDef inModel = extra;
    // Id 5 belongs to an entity of the terminal model.
    inModel.id = 5;
    QVERIFY(!registerExtraEntity(inModel).ok());
    EntityDef oldIndex = extra;
    oldIndex.id = 42;
    // Index 13 is already owned by the barcode property of entity 12.
    oldIndex.properties[1].indexId = 13;
    QVERIFY(!registerExtraEntity(oldIndex).ok());
    EntityDef changed = extra;
    // Same id 40 with a different definition is refused, unlike the identical one above.
    changed.lastPropertyId = 4;
    QVERIFY(!registerExtraEntity(changed).ok());
    // Extra entities are kept apart: the terminal model still holds 20 entities.
    QCOMPARE(int(terminalModel().size()), 20); // the model itself never grows
}

QTEST_GUILESS_MAIN(TestModel)
#include "tst_model.moc"
