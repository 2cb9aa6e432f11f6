#include "common/json.h"
#include "store/model.h"
#include "store/entities/terminalmodel.h"
#include "store/entities/queryproperties.h"

#include <QFile>
#include <QTest>

#include <set>

using namespace zelu;
using namespace zelu::store;

namespace
{

enum class Kind { Text, Integer, Date, Flag };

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

template <class H> void handleRow(const char *label, const H &handle, int entityId, int propertyId, Kind kind)
{
    const QByteArray name = QByteArray(label).mid(QByteArray(label).indexOf('.') + 1);
    QTest::newRow(label) << handle.entityId() << handle.propertyId() << int(kindOf(handle)) << entityId
                         << propertyId << int(kind) << name;
}

// The model as a JSON text: every value that decides how records and indexes are laid out.
Json modelAsJson(const std::vector<EntityDef> &model)
{
    Json entities = Json::array();
    for (const EntityDef &e : model) {
        Json properties = Json::array();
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
    if (entityId < 1 || entityId > int(model.size()))
        return nullptr;
    return findProperty(model[std::size_t(entityId - 1)], propertyId);
}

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
    const Json now = modelAsJson(terminalModel());
    QFile file(QStringLiteral(ZELU_SOURCE_DIR "/tests/core/store/golden/model.json"));
    if (qEnvironmentVariableIsSet("ZELU_WRITE_GOLDEN")) {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // One line per property, so that a change shows as the lines it touched.
        QByteArray text = "[\n";
        for (std::size_t i = 0; i < now.size(); ++i) {
            Json head = now[i];
            head.erase("properties");
            text += " {\"entity\": " + QByteArray::fromStdString(head.dump()) + ", \"properties\": [\n";
            const Json &properties = now[i]["properties"];
            for (std::size_t k = 0; k < properties.size(); ++k)
                text += "  " + QByteArray::fromStdString(properties[k].dump()) +
                        (k + 1 < properties.size() ? ",\n" : "\n");
            text += i + 1 < now.size() ? " ]},\n" : " ]}\n";
        }
        file.write(text + "]\n");
        return;
    }
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const Result<Json> before = json::parse(file.readAll());
    QVERIFY(before.ok());
    QCOMPARE(now.size(), before->size());
    for (std::size_t i = 0; i < now.size(); ++i) {
        Json was = (*before)[i]["entity"];
        was["properties"] = (*before)[i]["properties"];
        QCOMPARE(QByteArray::fromStdString(now[i].dump()), QByteArray::fromStdString(was.dump()));
    }
    QCOMPARE(modelFingerprint(terminalModel()), 273085806948851710ull);
}

void TestModel::entities_data()
{
    QTest::addColumn<int>("entityId");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("lastPropertyId");
    QTest::addColumn<int>("propertyCount");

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
    QTest::newRow("ProductBarcodeObjectBoxStruct")
        << 12 << QByteArray("ProductBarcodeObjectBoxStruct") << 28 << 26;
    QTest::newRow("ProductBarcodeStatusObjectBoxStruct")
        << 13 << QByteArray("ProductBarcodeStatusObjectBoxStruct") << 8 << 8;
    QTest::newRow("ProductCategoryObjectBoxStruct")
        << 14 << QByteArray("ProductCategoryObjectBoxStruct") << 11 << 11;
    QTest::newRow("ShiftObjectBoxStruct") << 15 << QByteArray("ShiftObjectBoxStruct") << 14 << 14;
    QTest::newRow("StaffClientObjectBoxStruct") << 16 << QByteArray("StaffClientObjectBoxStruct") << 8 << 4;
    QTest::newRow("TableObjectBoxStruct") << 17 << QByteArray("TableObjectBoxStruct") << 6 << 6;
    QTest::newRow("TableProcessObjectBoxStruct")
        << 18 << QByteArray("TableProcessObjectBoxStruct") << 34 << 34;
    QTest::newRow("WalletObjectBoxStruct") << 19 << QByteArray("WalletObjectBoxStruct") << 12 << 12;
}

// Each entity: its place in the list, name, last id, slot count and properties; property 1 is
// the id, ids ascend, and only the flags of the model occur.
void TestModel::entities()
{
    QFETCH(int, entityId);
    QFETCH(QByteArray, name);
    QFETCH(int, lastPropertyId);
    QFETCH(int, propertyCount);

    const EntityDef &e = terminalModel().at(std::size_t(entityId - 1));
    QCOMPARE(&terminalEntity(entityId), &e);
    QCOMPARE(e.id, entityId);
    QCOMPARE(QByteArray(e.name), name);
    QCOMPARE(e.lastPropertyId, lastPropertyId);
    QCOMPARE(RecordBuilder(e.lastPropertyId).slotCount(), lastPropertyId + 1);
    QCOMPARE(int(e.properties.size()), propertyCount);

    QCOMPARE(e.properties.front().id, 1);
    QCOMPARE(QByteArray(e.properties.front().name), QByteArray("id"));
    QCOMPARE(e.properties.front().type, PropertyType::Long);
    QCOMPARE(e.properties.front().flags, kFlagId);
    QCOMPARE(e.properties.back().id, lastPropertyId);
    int previous = 0;
    for (const PropertyDef &p : e.properties) {
        QVERIFY(p.id > previous);
        previous = p.id;
        QCOMPARE(propertyOf(entityId, p.id), &p);
        const bool idFlag = p.id == 1;
        QCOMPARE((p.flags & kFlagId) != 0, idFlag);
        QVERIFY(p.flags == 0 || p.flags == kFlagId || p.flags == kFlagIndexHash ||
                p.flags == (kFlagUnique | kFlagIndexHash));
        QCOMPARE(p.indexId != 0, (p.flags & kFlagIndexHash) != 0);
        if (p.indexId != 0)
            QCOMPARE(p.type, PropertyType::String);
    }
}

void TestModel::totals()
{
    QCOMPARE(int(terminalModel().size()), 19);
    int properties = 0;
    std::set<int> indexIds;
    int uniques = 0;
    for (const EntityDef &e : terminalModel()) {
        properties += int(e.properties.size());
        for (const PropertyDef &p : e.properties) {
            if (p.indexId) {
                QVERIFY(indexIds.insert(p.indexId).second);
                uniques += p.unique() ? 1 : 0;
            }
        }
    }
    QCOMPARE(properties, 327);
    QCOMPARE(int(indexIds.size()), 22);
    QCOMPARE(uniques, 19);
    QCOMPARE(*indexIds.rbegin(), kLastIndexId);
    QVERIFY(!indexIds.count(17)); // retired
}

void TestModel::indexes_data()
{
    QTest::addColumn<int>("indexId");
    QTest::addColumn<QByteArray>("entity");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<uint>("flags");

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
    QTest::newRow("index 18") << 18 << QByteArray("TableObjectBoxStruct") << QByteArray("guidfixed") << 2080u;
    QTest::newRow("index 19") << 19 << QByteArray("TableProcessObjectBoxStruct") << QByteArray("guidfixed")
                              << 2080u;
    QTest::newRow("index 20") << 20 << QByteArray("WalletObjectBoxStruct") << QByteArray("code") << 2080u;
    QTest::newRow("index 21") << 21 << QByteArray("StaffClientObjectBoxStruct") << QByteArray("client_guid")
                              << 2080u;
    QTest::newRow("index 22") << 22 << QByteArray("BillObjectBoxStruct") << QByteArray("doc_guid") << 2080u;
    QTest::newRow("index 23") << 23 << QByteArray("ProductBarcodeObjectBoxStruct") << QByteArray("guid_fixed")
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
    for (const EntityDef &e : terminalModel())
        for (const PropertyDef &p : e.properties)
            if (p.indexId == indexId) {
                found = &p;
                owner = &e;
            }
    QVERIFY(found);
    QCOMPARE(QByteArray(owner->name), entity);
    QCOMPARE(QByteArray(found->name), property);
    QCOMPARE(found->flags, flags);
}

// Retired ids have no property, and the positions in the list skip them.
void TestModel::retiredIds()
{
    for (int id : {26, 27})
        QVERIFY(!propertyOf(12, id));
    for (int id : {2, 3, 4, 5})
        QVERIFY(!propertyOf(16, id));
    QCOMPARE(positionOf(terminalEntity(12), 28), 25);
    QCOMPARE(QByteArray(propertyOf(12, 28)->name), QByteArray("is_resterant_use_stock"));
    QCOMPARE(positionOf(terminalEntity(16), 1), 0);
    QCOMPARE(positionOf(terminalEntity(16), 6), 1);
    QCOMPARE(positionOf(terminalEntity(16), 7), 2);
    QCOMPARE(positionOf(terminalEntity(16), 8), 3);
    QCOMPARE(propertyOf(16, 6)->indexId, 21);
    QVERIFY(!propertyOf(1, 6));  // past the last id
    QVERIFY(!propertyOf(20, 1)); // no such entity
}

void TestModel::queryHandles_data()
{
    QTest::addColumn<int>("entityId");
    QTest::addColumn<int>("propertyId");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("expectedEntityId");
    QTest::addColumn<int>("expectedPropertyId");
    QTest::addColumn<int>("expectedKind");
    QTest::addColumn<QByteArray>("name");

    handleRow("BankObjectBoxStruct_.guidfixed", BankObjectBoxStruct_::guidfixed, 1, 2, Kind::Text);
    handleRow("BankObjectBoxStruct_.code", BankObjectBoxStruct_::code, 1, 3, Kind::Text);
    handleRow("BillDetailObjectBoxStruct_.doc_number", BillDetailObjectBoxStruct_::doc_number, 2, 3,
              Kind::Text);
    handleRow("BillDetailObjectBoxStruct_.line_number", BillDetailObjectBoxStruct_::line_number, 2, 4,
              Kind::Integer);
    handleRow("BillObjectBoxStruct_.doc_number", BillObjectBoxStruct_::doc_number, 3, 2, Kind::Text);
    handleRow("BillObjectBoxStruct_.date_time", BillObjectBoxStruct_::date_time, 3, 3, Kind::Date);
    handleRow("BillObjectBoxStruct_.doc_mode", BillObjectBoxStruct_::doc_mode, 3, 5, Kind::Integer);
    handleRow("BillObjectBoxStruct_.is_sync", BillObjectBoxStruct_::is_sync, 3, 24, Kind::Flag);
    handleRow("BuffetModeObjectBoxStruct_.guid_fixed", BuffetModeObjectBoxStruct_::guid_fixed, 4, 2,
              Kind::Text);
    handleRow("EmployeeObjectBoxStruct_.code", EmployeeObjectBoxStruct_::code, 5, 3, Kind::Text);
    handleRow("KitchenObjectBoxStruct_.guidfixed", KitchenObjectBoxStruct_::guidfixed, 7, 2, Kind::Text);
    handleRow("OrderTempObjectBoxStruct_.orderId", OrderTempObjectBoxStruct_::orderId, 8, 2, Kind::Text);
    handleRow("OrderTempObjectBoxStruct_.orderGuid", OrderTempObjectBoxStruct_::orderGuid, 8, 3, Kind::Text);
    handleRow("OrderTempObjectBoxStruct_.orderIdMain", OrderTempObjectBoxStruct_::orderIdMain, 8, 4,
              Kind::Text);
    handleRow("OrderTempObjectBoxStruct_.orderDateTime", OrderTempObjectBoxStruct_::orderDateTime, 8, 6,
              Kind::Date);
    handleRow("OrderTempObjectBoxStruct_.barcode", OrderTempObjectBoxStruct_::barcode, 8, 7, Kind::Text);
    handleRow("OrderTempObjectBoxStruct_.isOrder", OrderTempObjectBoxStruct_::isOrder, 8, 13, Kind::Flag);
    handleRow("OrderTempObjectBoxStruct_.isOrderSuccess", OrderTempObjectBoxStruct_::isOrderSuccess, 8, 14,
              Kind::Flag);
    handleRow("OrderTempObjectBoxStruct_.isOrderSendKdsSuccess",
              OrderTempObjectBoxStruct_::isOrderSendKdsSuccess, 8, 15, Kind::Flag);
    handleRow("OrderTempObjectBoxStruct_.isOrderReadySendKds", OrderTempObjectBoxStruct_::isOrderReadySendKds,
              8, 16, Kind::Flag);
    handleRow("OrderTempObjectBoxStruct_.isPaySuccess", OrderTempObjectBoxStruct_::isPaySuccess, 8, 17,
              Kind::Flag);
    handleRow("OrderTempObjectBoxStruct_.optionSelected", OrderTempObjectBoxStruct_::optionSelected, 8, 18,
              Kind::Text);
    handleRow("OrderTempObjectBoxStruct_.remark", OrderTempObjectBoxStruct_::remark, 8, 19, Kind::Text);
    handleRow("OrderTempObjectBoxStruct_.takeAway", OrderTempObjectBoxStruct_::takeAway, 8, 24, Kind::Flag);
    handleRow("OrderTempObjectBoxStruct_.kdsSuccessTime", OrderTempObjectBoxStruct_::kdsSuccessTime, 8, 25,
              Kind::Date);
    handleRow("OrderTempObjectBoxStruct_.kdsSuccess", OrderTempObjectBoxStruct_::kdsSuccess, 8, 26,
              Kind::Flag);
    handleRow("OrderTempObjectBoxStruct_.kdsId", OrderTempObjectBoxStruct_::kdsId, 8, 27, Kind::Text);
    handleRow("PosLogObjectBoxStruct_.guid_auto_fixed", PosLogObjectBoxStruct_::guid_auto_fixed, 9, 2,
              Kind::Text);
    handleRow("PosLogObjectBoxStruct_.doc_mode", PosLogObjectBoxStruct_::doc_mode, 9, 3, Kind::Integer);
    handleRow("PosLogObjectBoxStruct_.guid_code_ref", PosLogObjectBoxStruct_::guid_code_ref, 9, 5,
              Kind::Text);
    handleRow("PosLogObjectBoxStruct_.log_date_time", PosLogObjectBoxStruct_::log_date_time, 9, 6,
              Kind::Date);
    handleRow("PosLogObjectBoxStruct_.hold_code", PosLogObjectBoxStruct_::hold_code, 9, 7, Kind::Text);
    handleRow("PosLogObjectBoxStruct_.command_code", PosLogObjectBoxStruct_::command_code, 9, 8,
              Kind::Integer);
    handleRow("PosLogObjectBoxStruct_.is_void", PosLogObjectBoxStruct_::is_void, 9, 9, Kind::Integer);
    handleRow("PosLogObjectBoxStruct_.success", PosLogObjectBoxStruct_::success, 9, 10, Kind::Integer);
    handleRow("ProductBarcodeObjectBoxStruct_.barcode", ProductBarcodeObjectBoxStruct_::barcode, 12, 2,
              Kind::Text);
    handleRow("ProductBarcodeObjectBoxStruct_.name_all", ProductBarcodeObjectBoxStruct_::name_all, 12, 4,
              Kind::Text);
    handleRow("ProductBarcodeObjectBoxStruct_.guid_fixed", ProductBarcodeObjectBoxStruct_::guid_fixed, 12, 5,
              Kind::Text);
    handleRow("ProductBarcodeObjectBoxStruct_.item_code", ProductBarcodeObjectBoxStruct_::item_code, 12, 8,
              Kind::Text);
    handleRow("ProductBarcodeObjectBoxStruct_.isalacarte", ProductBarcodeObjectBoxStruct_::isalacarte, 12, 21,
              Kind::Flag);
    handleRow("ProductBarcodeStatusObjectBoxStruct_.barcode", ProductBarcodeStatusObjectBoxStruct_::barcode,
              13, 2, Kind::Text);
    handleRow("ProductCategoryObjectBoxStruct_.guid_fixed", ProductCategoryObjectBoxStruct_::guid_fixed, 14,
              2, Kind::Text);
    handleRow("ProductCategoryObjectBoxStruct_.parent_guid_fixed",
              ProductCategoryObjectBoxStruct_::parent_guid_fixed, 14, 3, Kind::Text);
    handleRow("ProductCategoryObjectBoxStruct_.xorder", ProductCategoryObjectBoxStruct_::xorder, 14, 10,
              Kind::Integer);
    handleRow("ShiftObjectBoxStruct_.guidfixed", ShiftObjectBoxStruct_::guidfixed, 15, 2, Kind::Text);
    handleRow("ShiftObjectBoxStruct_.isSync", ShiftObjectBoxStruct_::isSync, 15, 14, Kind::Flag);
    handleRow("TableObjectBoxStruct_.guidfixed", TableObjectBoxStruct_::guidfixed, 17, 2, Kind::Text);
    handleRow("TableProcessObjectBoxStruct_.number", TableProcessObjectBoxStruct_::number, 18, 3, Kind::Text);
    handleRow("TableProcessObjectBoxStruct_.number_main", TableProcessObjectBoxStruct_::number_main, 18, 4,
              Kind::Text);
    handleRow("TableProcessObjectBoxStruct_.table_open_datetime",
              TableProcessObjectBoxStruct_::table_open_datetime, 18, 11, Kind::Date);
    handleRow("TableProcessObjectBoxStruct_.delivery_number", TableProcessObjectBoxStruct_::delivery_number,
              18, 23, Kind::Text);
    handleRow("TableProcessObjectBoxStruct_.is_delivery", TableProcessObjectBoxStruct_::is_delivery, 18, 27,
              Kind::Flag);
    handleRow("TableProcessObjectBoxStruct_.delivery_send_success",
              TableProcessObjectBoxStruct_::delivery_send_success, 18, 30, Kind::Flag);
}

// Every handle names the property of its own name, of the kind its store type gives, at list
// position id - 1.
void TestModel::queryHandles()
{
    QFETCH(int, entityId);
    QFETCH(int, propertyId);
    QFETCH(int, kind);
    QFETCH(int, expectedEntityId);
    QFETCH(int, expectedPropertyId);
    QFETCH(int, expectedKind);
    QFETCH(QByteArray, name);

    QCOMPARE(entityId, expectedEntityId);
    QCOMPARE(propertyId, expectedPropertyId);
    QCOMPARE(kind, expectedKind);
    const PropertyDef *p = propertyOf(entityId, propertyId);
    QVERIFY(p);
    QCOMPARE(QByteArray(p->name), name);
    QCOMPARE(positionOf(terminalEntity(entityId), propertyId), propertyId - 1);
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
    const EntityDef extra{40,
                          "Extra",
                          3,
                          {{1, "id", PropertyType::Long, kFlagId, 0},
                           {2, "key", PropertyType::String, kFlagUnique | kFlagIndexHash, 140},
                           {3, "n", PropertyType::Long, 0, 0}}};
    QVERIFY(registerExtraEntity(extra).ok());
    QVERIFY(registerExtraEntity(extra).ok()); // the same again
    QCOMPARE(QByteArray(findExtraEntity(40)->name), QByteArray("Extra"));
    QVERIFY(findProperty(*findExtraEntity(40), 2)->unique());

    EntityDef clash = extra;
    clash.id = 41;
    QCOMPARE(registerExtraEntity(clash).error().code, QStringLiteral("store.model")); // index 140 taken
    EntityDef inModel = extra;
    inModel.id = 5;
    QVERIFY(!registerExtraEntity(inModel).ok());
    EntityDef oldIndex = extra;
    oldIndex.id = 42;
    oldIndex.properties[1].indexId = 13;
    QVERIFY(!registerExtraEntity(oldIndex).ok());
    EntityDef changed = extra;
    changed.lastPropertyId = 4;
    QVERIFY(!registerExtraEntity(changed).ok());
    QCOMPARE(int(terminalModel().size()), 19); // the model itself never grows
}

QTEST_GUILESS_MAIN(TestModel)
#include "tst_model.moc"
