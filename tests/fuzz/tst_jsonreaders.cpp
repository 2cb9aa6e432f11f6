// Random and mutated input for every reader of JSON that comes from outside: the back office's
// replies and records, settings records, stored JSON texts and the entity readers. Each must give
// a value or an error; a crash, a hang or an exception escaping a reader fails the run. Seeded,
// so a failure repeats with the same row.

#include "mutator.h"

#include "cloud/apiresponse.h"
#include "common/json.h"
#include "cloud/employeemodel.h"
#include "cloud/httpcall.h"
#include "cloud/shoprecords.h"
#include "model/languagedatamodel.h"
#include "model/membermodel.h"
#include "model/orderproductoptionmodel.h"
#include "model/posconfigmodel.h"
#include "model/pricedatamodel.h"
#include "model/profilecreditcardmodel.h"
#include "model/profileqrpaymentmodel.h"
#include "model/profilesettingmodel.h"
#include "model/promotiontempmodel.h"
#include "model/responsedatamodel.h"
#include "model/transnameinfomodel.h"
#include "store/entities/bankobjectboxstruct.h"
#include "store/entities/billdetailextraobjectboxstruct.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/billpayobjectboxstruct.h"
#include "store/entities/buffetmodeobjectboxstruct.h"
#include "order/closetablemodel.h"
#include "store/entities/employeeobjectboxstruct.h"
#include "store/entities/formdesigncolumnmodel.h"
#include "store/entities/formdesignobjectboxstruct.h"
#include "store/entities/formdesignrowmodel.h"
#include "store/entities/kitchenobjectboxstruct.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/entities/productbarcodestatusobjectboxstruct.h"
#include "store/entities/productcategoryobjectboxstruct.h"
#include "store/entities/tableprocessobjectboxstruct.h"
#include "store/entities/walletobjectboxstruct.h"

#include <QTest>

#include <functional>

using namespace zelu;

namespace
{

// Reads one input; what it gives is of no interest here, only that it comes back.
using ReadFn = std::function<void(const QByteArray &)>;

// One entry per reader: the name is also its test row's tag, and the seed is the starting point of
// every byte and tree mutation fed to that reader.
struct Reader {
    const char *name;
    Json seed; // a well-formed input to mutate
    // Takes raw text, not a parsed document, so each reader starts from whatever bytes it is given
    // and must handle its own parse failure.
    ReadFn read;
};

// Only text that parses reaches T::fromJson; byte edits that break the syntax therefore stop at
// the parser, while tree edits reach the record reader. The result is dropped because only a
// return without crash or exception matters.
template <class T> ReadFn recordFn()
{
    return [](const QByteArray &body) {
        auto doc = json::parse(body);
        if (doc.ok())
            (void)T::fromJson(*doc);
    };
}

// The seed is what the record's own toJson writes, by default for a default-constructed T, so
// mutations start from exactly the member names and kinds the reader expects.
template <class T> Reader record(const char *name, const T &sample = T())
{
    return {name, sample.toJson(), recordFn<T>()};
}

// The back office's reply check and envelope, for a success status and for an error status
// (whose body goes into the failure's text with the credentials masked).
ReadFn replyFn()
{
    // Each body goes through twice, once as a 200 and once as a 500, so both the envelope reader
    // and the error-text path see every input.
    return [](const QByteArray &body) {
        for (int status : {200, 500}) {
            cloud::HttpReply reply;
            reply.status = status;
            reply.body = body;
            auto envelope = cloud::readEnvelope(reply);
            // The employee list reader is reached only when the envelope reads and its data is an
            // array, which the seed's data member provides.
            if (envelope.ok() && envelope->data.is_array())
                (void)cloud::readEmployeeList(envelope->data);
            (void)cloud::replyText(reply);
        }
    };
}

// Built once on first use; a reader's position in this list is its row index, which also picks its
// mutator seed, so inserting an entry shifts the seeds of every reader after it.
const std::vector<Reader> &readers()
{
    static const std::vector<Reader> list = [] {
        std::vector<Reader> r;
        // Parse followed by dump, so the serializer also walks whatever the parser accepted.
        r.push_back({"json text", Json::parse(R"({"a":[1,2.5,"x",null,true,{"b":{}}],"c":-3})"),
                     [](const QByteArray &body) {
                         auto doc = json::parse(body);
                         if (doc.ok())
                             (void)json::dump(*doc);
                     }});
        r.push_back({"back-office reply",
                     Json::parse(R"({"success":true,"error":false,"data":[{"code":"E01","name":"นก"}],
                                     "pagination":{"perPage":20,"page":1,"total":1,"totalPage":1},
                                     "token":"t0ken"})"),
                     replyFn()});
        r.push_back(record<cloud::Shop>("shop"));
        r.push_back(record<cloud::ShopUser>("shop user"));
        r.push_back(record<cloud::EmployeeModel>("employee"));
        r.push_back(record<PosConfigModel>("pos config"));
        r.push_back(record<ProfileSettingModel>("profile setting"));
        r.push_back(record<ProfileCreditCardModel>("profile credit card"));
        r.push_back(record<ProfileTransferModel>("profile transfer"));
        r.push_back(record<ProfileQrPaymentModel>("profile qr payment"));
        r.push_back(record<LanguageDataModel>("language data"));
        r.push_back(record<MemberModel>("member"));
        r.push_back(record<OrderProductOptionModel>("product option"));
        r.push_back(record<PriceDataModel>("price data"));
        r.push_back(record<PromotionTempModel>("promotion"));
        r.push_back(record<ResponseDataModel>("response data"));
        r.push_back(record<TransNameInfoModel>("name info"));
        r.push_back(record<BankObjectBoxStruct>("bank"));
        r.push_back(record<BillObjectBoxStruct>("bill"));
        r.push_back(record<BillDetailObjectBoxStruct>("bill line"));
        r.push_back(record<BillDetailExtraObjectBoxStruct>("bill line option"));
        r.push_back(record<BillPayObjectBoxStruct>("bill payment"));
        // This reader takes the whole body as text and parses it itself, so invalid UTF-8 from
        // byte edits reaches it through fromUtf8.
        r.push_back({"bill payments text", Json::array({BillPayObjectBoxStruct().toJson()}),
                     [](const QByteArray &body) {
                         (void)BillPayObjectBoxStruct::listFromJsonText(QString::fromUtf8(body));
                     }});
        r.push_back(record<BuffetModeObjectBoxStruct>("buffet mode"));
        r.push_back(record<CloseTableModel>("close table"));
        r.push_back(record<EmployeeObjectBoxStruct>("employee record"));
        r.push_back(record<FormDesignObjectBoxStruct>("form design"));
        r.push_back(record<FormDesignRowModel>("form design row"));
        r.push_back(record<FormDesignColumnModel>("form design column"));
        r.push_back(record<KitchenObjectBoxStruct>("kitchen"));
        r.push_back(record<OrderTempObjectBoxStruct>("waiting order line"));
        // Seeded from a row built with values rather than a default one, so mutations start from
        // set members.
        r.push_back(record<PosLogObjectBoxStruct>(
            "command row", PosLogObjectBoxStruct(1, 1, QStringLiteral("T-7"), Timestamp::fromMillis(1710500000000))));
        r.push_back(record<ProductBarcodeObjectBoxStruct>("product"));
        r.push_back(record<ProductBarcodeStatusObjectBoxStruct>("product status"));
        r.push_back(record<ProductCategoryObjectBoxStruct>("product category"));
        r.push_back(record<TableProcessObjectBoxStruct>("table"));
        r.push_back(record<WalletObjectBoxStruct>("wallet"));
        return r;
    }();
    return list;
}

// The nesting rows build texts at exactly this depth and at one level past it.
constexpr int kMaxDepth = json::kMaxDepth; // the deepest nesting the parser takes

// Each round makes three reads: the byte-edited text, the tree-edited document, and that document
// wrapped in an array; with the first read of the seed, that is 1 + 3 × 1500 = 4501 reads per
// reader.
constexpr int kRounds = 1500; // per reader: as many byte edits as tree edits

} // namespace

class TestJsonReaders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mutatedInput_data();
    void mutatedInput();
    void foundInputs_data();
    void foundInputs();
    void nesting_data();
    void nesting();
};

void TestJsonReaders::mutatedInput_data()
{
    QTest::addColumn<int>("reader");
    for (std::size_t i = 0; i < readers().size(); ++i)
        QTest::newRow(readers()[i].name) << int(i);
}

void TestJsonReaders::mutatedInput()
{
    QFETCH(int, reader);
    const Reader &r = readers()[std::size_t(reader)];
    // Fixed per row: reader 0 gets 7919 and reader 2 gets 23757, so rerunning a failing row
    // replays the same inputs.
    fuzz::Mutator m(quint32(7919 * (reader + 1)));
    const QByteArray seedText = json::dump(r.seed);
    // The unmutated seed is read first, so a reader that fails on its own well-formed output fails
    // before any mutation.
    r.read(seedText);
    for (int round = 0; round < kRounds; ++round) {
        r.read(m.bytes(seedText));
        // Both kinds of edit start from the seed again each round, so edits never pile up across
        // rounds.
        const Json mutated = m.tree(r.seed);
        r.read(json::dump(mutated));
        // A record that is itself a member of a list, as replies carry them.
        r.read(json::dump(Json::array({mutated})));
    }
}

// Inputs that once broke a reader, each through every reader.
void TestJsonReaders::foundInputs_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("nul bytes") << QByteArray(16, '\0');
    // Nesting far deeper than any record: the parser takes it, everything that walks the
    // document afterwards recurses.
    QByteArray arrays(200000, '[');
    arrays.append(QByteArray(200000, ']'));
    QTest::newRow("deep arrays") << arrays;
    QByteArray objects;
    // Each step opens one object with a member, giving 100000 nested levels; the innermost value
    // is 1, closed by 100000 braces.
    for (int i = 0; i < 100000; ++i)
        objects.append(R"({"token":)");
    objects.append('1').append(QByteArray(100000, '}'));
    QTest::newRow("deep objects") << objects;
}

void TestJsonReaders::foundInputs()
{
    QFETCH(QByteArray, input);
    // Every row goes through every reader, not only the reader that once broke.
    for (const Reader &r : readers())
        r.read(input);
}

void TestJsonReaders::nesting_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("readable");
    // Builds depth openers then as many closers, so arrays(3) gives "[[[]]]".
    const auto arrays = [](int depth) {
        QByteArray text(depth, '[');
        text.append(QByteArray(depth, ']'));
        return text;
    };
    QTest::newRow("arrays at the limit") << arrays(kMaxDepth) << true;
    QTest::newRow("arrays past the limit") << arrays(kMaxDepth + 1) << false;
    QByteArray objects;
    // The loop runs kMaxDepth + 1 times because it counts from 0 through kMaxDepth inclusive,
    // putting the document one level past the limit; the closing braces below match that count.
    for (int i = 0; i <= kMaxDepth; ++i)
        objects.append(R"({"a":)");
    objects.append('1');
    objects.append(QByteArray(kMaxDepth + 1, '}'));
    QTest::newRow("objects past the limit") << objects << false;
    // The 2000 brackets sit inside the string value of "a", so the document nests only one level
    // deep.
    QByteArray inText(R"({"a":")");
    inText.append(QByteArray(2000, '[')).append(R"("})");
    QTest::newRow("brackets in a text") << inText << true;
    // The backslash escapes the quote, so the string stays open and the 2000 braces are still
    // text; the final quote closes it before the outer array ends.
    QByteArray afterQuote(R"(["a\")");
    afterQuote.append(QByteArray(2000, '{')).append(R"("])");
    QTest::newRow("brackets after an escaped quote") << afterQuote << true;
    // Here the backslash escapes a backslash, so the string closes at the next quote; the arrays
    // that follow are real nesting inside the outer array, kMaxDepth + 2 levels in all, so parsing
    // must refuse them.
    QByteArray afterBackslash(R"(["a\\",)");
    afterBackslash.append(arrays(kMaxDepth + 1)).append(']');
    QTest::newRow("brackets after an escaped backslash") << afterBackslash << false;
}

// Deep nesting is refused when parsed, before anything walks the document; brackets inside
// texts do not count.
void TestJsonReaders::nesting()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, readable);
    const auto doc = json::parse(text);
    // Parsing itself must accept or refuse, as the row says, before anything else walks the
    // document.
    QCOMPARE(doc.ok(), readable);
    // An accepted document must also dump to non-empty text; a refused one must carry the error
    // code "json".
    if (readable)
        QCOMPARE(json::dump(*doc).size() > 0, true);
    else
        QCOMPARE(doc.error().code, QStringLiteral("json"));
}

QTEST_GUILESS_MAIN(TestJsonReaders)
#include "tst_jsonreaders.moc"
