// Every entity's stored record and JSON text, compared against files written by an earlier
// build. A sample object is made from the store model alone: each property gets a value of its
// type that no other property shares, the record is read through the entity's binding, then
// written again and turned into JSON. Any change in slots, key names, key order or encoding of
// any entity shows up as a difference from its file.
//
// ZELU_WRITE_GOLDEN=1 rewrites the files in the source tree (only for a deliberate format change).

#include "common/json.h"
#include "store/binding.h"
#include "store/entities/bankobjectboxstruct.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/buffetmodeobjectboxstruct.h"
#include "store/entities/employeeobjectboxstruct.h"
#include "store/entities/formdesignobjectboxstruct.h"
#include "store/entities/kitchenobjectboxstruct.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/entities/posticketobjectboxstruct.h"
#include "store/entities/printerobjectboxstruct.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/entities/productbarcodestatusobjectboxstruct.h"
#include "store/entities/productcategoryobjectboxstruct.h"
#include "store/entities/shiftobjectboxstruct.h"
#include "store/entities/staffclientobjectboxstruct.h"
#include "store/entities/tableobjectboxstruct.h"
#include "store/entities/tableprocessobjectboxstruct.h"
#include "store/entities/tenderobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
#include "store/entities/walletobjectboxstruct.h"
#include "store/model.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <ctime>
#include <functional>
#include <map>

using namespace zelu;

namespace {

// A record holding every property of the entity with a value distinct from all others.
QByteArray sampleRecord(const store::EntityDef &def)
{
    // The builder is sized to the last property id, so retired ids get slots that are left
    // unwritten.
    store::RecordBuilder b(def.lastPropertyId);
    for (const store::PropertyDef &p : def.properties) {
        const int n = p.id;
        switch (p.type) {
        // The id is fixed at 4242, and every other long is 1000 plus its id, so property 7 holds
        // 1007.
        case store::PropertyType::Long: b.addLong(n, n == 1 ? 4242 : 1000 + n); break;
        // A quarter added to the id is exact in binary, so it survives both the record and the
        // JSON text unchanged; for example, id 3 holds 3.25.
        case store::PropertyType::Double: b.addDouble(n, n + 0.25); break;
        // Odd ids are true and even ids are false; booleans cannot all differ, but they do
        // alternate.
        case store::PropertyType::Bool: b.addBool(n, n % 2 == 1); break;
        // Each date is the fixed base plus n days and n*123 ms, so neighbouring dates also differ
        // below the second; id 2 adds 172800246 ms.
        case store::PropertyType::Date: b.addDateMillis(n, 1709606467000LL + n * 86400123LL); break;
        case store::PropertyType::String:
            // A non-ASCII prefix, the property name and the id make each string unique and
            // exercise UTF-8 encoding.
            b.addString(n, QStringLiteral("ค่า-%1-%2").arg(QString::fromLatin1(p.name)).arg(n));
            break;
        case store::PropertyType::StringVector:
            // Each list has one ASCII entry and one non-ASCII entry.
            b.addStringList(n, {QStringLiteral("a%1").arg(n), QStringLiteral("ข%1").arg(n)});
            break;
        }
    }
    return b.finish();
}

// Holds the three forms of one entity that are compared with its golden file.
struct Sample {
    QByteArray record; // as written again after reading the sample record
    Json json;         // toJson of the object read
    // Stays empty when the entity has no fromJson or when fromJson fails on the JSON.
    QByteArray recordFromJson; // fromJson(json), written again
};

// Pairs an entity's sampler with the field list and entity id that its binding reports, for the
// model check.
struct Entity {
    std::function<Sample()> sample;
    std::function<std::vector<store::FieldInfo>()> fields;
    int entityId;
};

// These compile-time checks decide whether an entity gets JSON output, and whether that output is
// read back; when an entity has no JSON, Sample::json stays default-constructed.
template <typename T> constexpr bool hasJson = requires(const T &t) { t.toJson(); };
template <typename T> constexpr bool readsJson = requires(const Json &j) { T::fromJson(j); };

template <typename T> Sample sampleOf()
{
    // The model entry is found through the binding's own entity id, so a binding that points at
    // the wrong entity yields the wrong sample.
    const store::EntityDef &def = terminalEntity(store::Binding<T>::entityId);
    const QByteArray first = sampleRecord(def);
    const T object = store::Binding<T>::read(store::RecordView(first.constData(), std::size_t(first.size())));
    Sample s;
    // The golden record is the binding's rewrite rather than the hand-built one, so any value the
    // binding drops, moves or changes on the way through shows up in the file.
    store::RecordBuilder again(def.lastPropertyId);
    store::Binding<T>::write(object, again);
    s.record = again.finish();
    if constexpr (hasJson<T>) {
        s.json = object.toJson();
        if constexpr (readsJson<T>) {
            const Result<T> back = T::fromJson(s.json);
            // A failed JSON read leaves recordFromJson empty, which differs from the file whenever
            // the file holds a non-empty rewrite.
            if (back) {
                store::RecordBuilder fromJson(def.lastPropertyId);
                store::Binding<T>::write(*back, fromJson);
                s.recordFromJson = fromJson.finish();
            }
        }
    }
    return s;
}

template <typename T> Entity entityOf()
{
    // The templates and the binding's fields function are wrapped as plain callables.
    return Entity{sampleOf<T>, store::Binding<T>::fields, store::Binding<T>::entityId};
}

// Keyed by entity name, and the model check requires each key to equal the model's name. Rows come
// from samplers(), so a name that is missing here makes at() throw.
const std::map<QString, Entity> &entities()
{
    static const std::map<QString, Entity> all = {
        {QStringLiteral("BankObjectBoxStruct"), entityOf<BankObjectBoxStruct>()},
        {QStringLiteral("BillDetailObjectBoxStruct"), entityOf<BillDetailObjectBoxStruct>()},
        {QStringLiteral("BillObjectBoxStruct"), entityOf<BillObjectBoxStruct>()},
        {QStringLiteral("BuffetModeObjectBoxStruct"), entityOf<BuffetModeObjectBoxStruct>()},
        {QStringLiteral("EmployeeObjectBoxStruct"), entityOf<EmployeeObjectBoxStruct>()},
        {QStringLiteral("FormDesignObjectBoxStruct"), entityOf<FormDesignObjectBoxStruct>()},
        {QStringLiteral("KitchenObjectBoxStruct"), entityOf<KitchenObjectBoxStruct>()},
        {QStringLiteral("OrderTempObjectBoxStruct"), entityOf<OrderTempObjectBoxStruct>()},
        {QStringLiteral("PosLogObjectBoxStruct"), entityOf<PosLogObjectBoxStruct>()},
        {QStringLiteral("PosTicketObjectBoxStruct"), entityOf<PosTicketObjectBoxStruct>()},
        {QStringLiteral("PrinterObjectBoxStruct"), entityOf<PrinterObjectBoxStruct>()},
        {QStringLiteral("ProductBarcodeObjectBoxStruct"), entityOf<ProductBarcodeObjectBoxStruct>()},
        {QStringLiteral("ProductBarcodeStatusObjectBoxStruct"), entityOf<ProductBarcodeStatusObjectBoxStruct>()},
        {QStringLiteral("ProductCategoryObjectBoxStruct"), entityOf<ProductCategoryObjectBoxStruct>()},
        {QStringLiteral("ShiftObjectBoxStruct"), entityOf<ShiftObjectBoxStruct>()},
        {QStringLiteral("StaffClientObjectBoxStruct"), entityOf<StaffClientObjectBoxStruct>()},
        {QStringLiteral("TableObjectBoxStruct"), entityOf<TableObjectBoxStruct>()},
        {QStringLiteral("TableProcessObjectBoxStruct"), entityOf<TableProcessObjectBoxStruct>()},
        {QStringLiteral("WalletObjectBoxStruct"), entityOf<WalletObjectBoxStruct>()},
        {QStringLiteral("TenderObjectBoxStruct"), entityOf<TenderObjectBoxStruct>()},
    };
    return all;
}

const std::map<QString, std::function<Sample()>> &samplers()
{
    // Only this list is counted against kLastEntityId in initTestCase, and it supplies the test
    // rows for both checks.
    static const std::map<QString, std::function<Sample()>> all = {
        {QStringLiteral("BankObjectBoxStruct"), sampleOf<BankObjectBoxStruct>},
        {QStringLiteral("BillDetailObjectBoxStruct"), sampleOf<BillDetailObjectBoxStruct>},
        {QStringLiteral("BillObjectBoxStruct"), sampleOf<BillObjectBoxStruct>},
        {QStringLiteral("BuffetModeObjectBoxStruct"), sampleOf<BuffetModeObjectBoxStruct>},
        {QStringLiteral("EmployeeObjectBoxStruct"), sampleOf<EmployeeObjectBoxStruct>},
        {QStringLiteral("FormDesignObjectBoxStruct"), sampleOf<FormDesignObjectBoxStruct>},
        {QStringLiteral("KitchenObjectBoxStruct"), sampleOf<KitchenObjectBoxStruct>},
        {QStringLiteral("OrderTempObjectBoxStruct"), sampleOf<OrderTempObjectBoxStruct>},
        {QStringLiteral("PosLogObjectBoxStruct"), sampleOf<PosLogObjectBoxStruct>},
        {QStringLiteral("PosTicketObjectBoxStruct"), sampleOf<PosTicketObjectBoxStruct>},
        {QStringLiteral("PrinterObjectBoxStruct"), sampleOf<PrinterObjectBoxStruct>},
        {QStringLiteral("ProductBarcodeObjectBoxStruct"), sampleOf<ProductBarcodeObjectBoxStruct>},
        {QStringLiteral("ProductBarcodeStatusObjectBoxStruct"), sampleOf<ProductBarcodeStatusObjectBoxStruct>},
        {QStringLiteral("ProductCategoryObjectBoxStruct"), sampleOf<ProductCategoryObjectBoxStruct>},
        {QStringLiteral("ShiftObjectBoxStruct"), sampleOf<ShiftObjectBoxStruct>},
        {QStringLiteral("StaffClientObjectBoxStruct"), sampleOf<StaffClientObjectBoxStruct>},
        {QStringLiteral("TableObjectBoxStruct"), sampleOf<TableObjectBoxStruct>},
        {QStringLiteral("TableProcessObjectBoxStruct"), sampleOf<TableProcessObjectBoxStruct>},
        {QStringLiteral("WalletObjectBoxStruct"), sampleOf<WalletObjectBoxStruct>},
        {QStringLiteral("TenderObjectBoxStruct"), sampleOf<TenderObjectBoxStruct>},
    };
    return all;
}


QString goldenPath(const QString &entity)
{
    // The source directory comes from a build macro and is joined as a literal, so rewrites land
    // in the source tree; BankObjectBoxStruct maps to bankobjectboxstruct.json.
    return QStringLiteral(ZELU_SOURCE_DIR "/tests/core/store/entities/golden/") + entity.toLower() +
           QStringLiteral(".json");
}

} // namespace

class TestEntityGolden : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The JSON texts hold dates in local time: fix the zone so the files hold anywhere.
        qputenv("TZ", "Asia/Bangkok");
        tzset();
        // Fails when an entity exists in the model but has no sampler, assuming the ids run from 1
        // to kLastEntityId.
        QCOMPARE(int(samplers().size()), store::kLastEntityId);
    }

    // Each entity's field table covers its model entry: every live property once, of the
    // model's type, and no property the model does not have.
    void fieldTableMatchesTheModel_data() { sameAsBefore_data(); }
    // There are no duplicate ids, every id is found in the model, and the counts are equal, so the
    // table and the model hold exactly the same set of properties.
    void fieldTableMatchesTheModel()
    {
        QFETCH(QString, entity);
        const Entity &e = entities().at(entity);
        const store::EntityDef &def = terminalEntity(e.entityId);
        QCOMPARE(QString::fromLatin1(def.name), entity);
        std::map<int, store::PropertyType> table;
        for (const store::FieldInfo &f : e.fields()) {
            QVERIFY2(table.emplace(f.propertyId, f.type).second, qPrintable(QString::number(f.propertyId)));
            const store::PropertyDef *p = store::findProperty(def, f.propertyId);
            QVERIFY2(p, qPrintable(QStringLiteral("property %1 not in the model").arg(f.propertyId)));
            QCOMPARE(int(f.type), int(p->type));
        }
        QCOMPARE(table.size(), def.properties.size());
    }

    void sameAsBefore_data()
    {
        QTest::addColumn<QString>("entity");
        // One row per entity, in the map's sorted order.
        for (const auto &[name, sampler] : samplers())
            QTest::newRow(qPrintable(name)) << name;
    }

    void sameAsBefore()
    {
        QFETCH(QString, entity);
        const Sample s = samplers().at(entity)();
        Json now = Json::object();
        // Records are stored as hex text so that they fit in the JSON file.
        now["record"] = s.record.toHex().toStdString();
        now["json"] = s.json;
        now["record_from_json"] = s.recordFromJson.toHex().toStdString();

        QFile file(goldenPath(entity));
        // Write mode saves the current forms with a one-space indent and a trailing newline, and
        // returns without comparing anything.
        if (qEnvironmentVariableIsSet("ZELU_WRITE_GOLDEN")) {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray::fromStdString(now.dump(1)) + '\n');
            return;
        }
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const Result<Json> before = json::parse(file.readAll());
        QVERIFY(before.ok());
        QCOMPARE(QByteArray::fromStdString(now["record"].get<std::string>()),
                 QByteArray::fromStdString((*before)["record"].get<std::string>()));
        // The JSON is compared as dumped text rather than as a value, so any change in key order
        // or number formatting fails the test.
        QCOMPARE(QByteArray::fromStdString(now["json"].dump()), QByteArray::fromStdString((*before)["json"].dump()));
        QCOMPARE(QByteArray::fromStdString(now["record_from_json"].get<std::string>()),
                 QByteArray::fromStdString((*before)["record_from_json"].get<std::string>()));
    }
};

QTEST_GUILESS_MAIN(TestEntityGolden)
#include "tst_entitygolden.moc"
