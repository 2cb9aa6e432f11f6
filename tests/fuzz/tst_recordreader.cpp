// Damaged record bytes through the entity readers: a stored record that is cut short, has bits
// flipped or offsets pointing anywhere must read as a RecordError (which the store turns into
// an error of the call), never crash or allocate without bound. Seeded.

#include "mutator.h"

#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/employeeobjectboxstruct.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/entities/tableprocessobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
#include "store/model.h"
#include "store/record.h"

#include <QTest>

#include <functional>

using namespace zelu;

namespace
{

// Pairs one entity's sound sample record with a reader for it, so every entity goes through the
// same damage loop whatever its type.
struct Entity {
    const char *name;
    QByteArray record; // a sound record of a filled-in object
    // Calls the entity's binding to read the record and drops the object, so only whether the read
    // throws, or crashes, counts.
    std::function<void(const store::RecordView &)> read;
};

// Builds the record by writing the sample through its binding into a builder sized by the terminal
// model's last property id for that entity id; the lambda captures nothing and reaches the binding
// through the type alias.
template <class T> Entity entity(const char *name, const T &sample)
{
    using B = store::Binding<T>;
    store::RecordBuilder builder(terminalEntity(B::entityId).lastPropertyId);
    B::write(sample, builder);
    return {name, builder.finish(), [](const store::RecordView &view) { (void)B::read(view); }};
}

// Built once, on the first call, and kept; the data function and the test both index this list, so
// its order must stay the same between them.
const std::vector<Entity> &entities()
{
    static const std::vector<Entity> list = [] {
        // A fixed timestamp, so the sample records and the mutations drawn from them are the same
        // on every run.
        const Timestamp when = Timestamp::fromMillis(1710500000000);
        BillObjectBoxStruct bill;
        bill.doc_number = QStringLiteral("POS2403-0001");
        bill.date_time = when;
        bill.customer_name = QStringLiteral("คุณเอ");
        bill.total_amount = 150.25;
        bill.pay_json = QStringLiteral(R"([{"trans_flag":1}])");
        bill.print_copy_bill_date_time = {QStringLiteral("2024-03-15T18:45:10"), QStringLiteral("x")};
        BillDetailObjectBoxStruct line;
        line.doc_number = bill.doc_number;
        line.line_number = 1;
        EmployeeObjectBoxStruct employee;
        employee.code = QStringLiteral("E01");
        employee.name = QStringLiteral("นก");
        OrderTempObjectBoxStruct waiting;
        waiting.orderId = QStringLiteral("7");
        waiting.orderGuid = QStringLiteral("g-1");
        waiting.qty = 2;
        ProductBarcodeObjectBoxStruct product;
        product.barcode = QStringLiteral("8850001");
        // Left as constructed, so one record holds only default values.
        TableProcessObjectBoxStruct table;
        std::vector<Entity> r;
        r.push_back(entity("bill", bill));
        r.push_back(entity("bill line", line));
        r.push_back(entity("employee", employee));
        r.push_back(entity("waiting order line", waiting));
        r.push_back(entity("command row", PosLogObjectBoxStruct(1, 1, QStringLiteral("T-7"), when,
                                                                {.barcode = QStringLiteral("8850001")})));
        r.push_back(entity("product", product));
        r.push_back(entity("table", table));
        return r;
    }();
    return list;
}

// Mutated copies read per entity row.
constexpr int kRounds = 4000;

} // namespace

class TestRecordReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void damagedRecords_data();
    void damagedRecords();
};

void TestRecordReader::damagedRecords_data()
{
    QTest::addColumn<int>("entity");
    // One row per entity, named after it; the row carries only the index into the list.
    for (std::size_t i = 0; i < entities().size(); ++i)
        QTest::newRow(entities()[i].name) << int(i);
}

void TestRecordReader::damagedRecords()
{
    QFETCH(int, entity);
    const Entity &e = entities()[std::size_t(entity)];
    {
        // A throw here is not caught, so a sample that does not read fails the row instead of
        // counting as refused.
        const store::RecordView sound(e.record.constData(), std::size_t(e.record.size()));
        e.read(sound); // the sample itself reads
    }
    // Each row gets its own seed (row index plus one, times a fixed multiplier), so every entity
    // sees a different but repeatable sequence of damage.
    fuzz::Mutator m(quint32(104729 * (entity + 1)));
    int refused = 0;
    for (int round = 0; round < kRounds; ++round) {
        // A copy the exact size of the damaged bytes, so a read past the end shows in a sanitizer.
        const QByteArray damaged = m.bytes(e.record);
        const std::string bytes(damaged.constData(), std::size_t(damaged.size()));
        // Only RecordError is caught: any other exception, or a crash, ends the run.
        try {
            const store::RecordView view(bytes.data(), bytes.size());
            e.read(view);
        } catch (const store::RecordError &) {
            ++refused;
        }
    }
    // At least one damaged copy must be refused, showing the mutations reach the reader's checks;
    // damaged copies that still read are allowed.
    QVERIFY(refused > 0);
}

QTEST_GUILESS_MAIN(TestRecordReader)
#include "tst_recordreader.moc"
