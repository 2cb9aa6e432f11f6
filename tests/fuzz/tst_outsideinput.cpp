// Random and mutated input for the readers that take what other machines send: master-data pages
// and the status reply of the back office, the local server's GET and POST commands, the card
// terminal's frames and the rows of the online-ordering service. Each reader gets seeded
// mutations of a well-formed input; it must answer with a value or an error and leave the store
// readable. A crash, a hang or an exception escaping a reader fails the run.

#include "mutator.h"
#include "store/entities/terminalmodel.h"

#include "cloud/httpcall.h"
#include "cloud/masterdataapply.h"
#include "cloud/masterdatasync.h"
#include "common/appstate.h"
#include "common/json.h"
#include "lan/devicemodels.h"
#include "lan/getcommands.h"
#include "lan/lanhooks.h"
#include "lan/lanpolicy.h"
#include "lan/localserver.h"
#include "lan/orderpipeline.h"
#include "lan/postcommands.h"
#include "order/billnumber.h"
#include "order/holdresults.h"
#include "payment/edcframe.h"
#include "order/closetablemodel.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/entities/staffclientobjectboxstruct.h"
#include "store/entities/tableprocessobjectboxstruct.h"
#include "store/storeopen.h"

#include <QFile>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace zelu;
using namespace Qt::StringLiterals;

namespace
{

constexpr int kPageRounds = 150;    // per module; each round writes to the store
constexpr int kCommandRounds = 60;  // per local-server command
constexpr int kFrameRounds = 20000; // card-terminal frames are cheap
constexpr int kRowRounds = 150;     // online-ordering replies

Json sampleRows(const char *file, int count)
{
    QFile f(QStringLiteral(ZELU_SOURCE_DIR "/tools/backoffice/data/") + QLatin1String(file));
    if (!f.open(QIODevice::ReadOnly))
        return Json::array();
    Json rows = Json::parse(f.readAll().toStdString(), nullptr, false);
    if (!rows.is_array())
        return Json::array();
    Json out = Json::array();
    for (int i = 0; i < count && i < int(rows.size()); ++i)
        out.push_back(rows[std::size_t(i)]);
    return out;
}

// The data part of a card-terminal reply, framed with its length, end byte and check byte.
QByteArray framed(const QByteArray &data)
{
    QByteArray frame;
    frame += edc::STX;
    frame += edc::bcdLength(int(data.size()));
    frame += data;
    frame += edc::ETX;
    frame += edc::lrcXor(frame);
    return frame;
}

QByteArray field(const QByteArray &type, const QByteArray &value)
{
    return type + edc::bcdLength(int(value.size())) + value + edc::FS;
}

QByteArray approvedData()
{
    QByteArray data = QByteArray("60") + "0000" + "0000" + "1" + "0" + "20" + "00" + "0";
    data += edc::FS;
    data += field("01", "A1B2C3");
    data += field("30", "4111111111111111");
    data += field("65", "000123");
    data += field("D2", "VISA  ");
    data += field("D5", " SOMCHAI JAIDEE ");
    return data;
}

// One argument object that names every member the GET commands read.
Json getArgumentSeed()
{
    Json seed = Json::parse(R"({"number":"A1","mainNumber":"A1","holdCode":"T-A1","docMode":1,"kitchenId":"K01",
        "orderId":"1","orderMainId":"1","barcode":"1001","isOrder":true,"sendSuccess":false,"guid":"g-1",
        "parentGuid":"","detailDiscountFormula":"","cashRoundAmount":true,
        "discountFoodOnly":false,"docNumber":"POS2403-0001"})");
    seed["jsonData"] = "[\"1001\"]";
    return seed;
}

const QStringList &getCodes()
{
    static const QStringList codes{
        QStringLiteral("get_connect"), QStringLiteral("get_pay_slip"), QStringLiteral("pos_information"),
        QStringLiteral("staff.get_product_barcode_status"), QStringLiteral("kds.order_temp_get_data_from_kitchen"),
        QStringLiteral("staff.order_temp_get_data_checker"),
        QStringLiteral("staff.order_temp_get_data_from_orderid_and_barcode"),
        QStringLiteral("staff.order_temp_get_data_from_orderid"),
        QStringLiteral("staff.order_temp_get_data_from_order_main_id"),
        QStringLiteral("staff.order_temp_get_data_from_order_guid"), QStringLiteral("staff.get_all_delivery_ticket"),
        QStringLiteral("get_all_buffet_mode"), QStringLiteral("get_table"), QStringLiteral("get_all_table"),
        QStringLiteral("get_all_category"), QStringLiteral("get_all_kitchen"), QStringLiteral("get_all_barcode"),
        QStringLiteral("PosLogHelper.selectByGuidFixed"), QStringLiteral("get_process"),
        QStringLiteral("PosLogHelper.holdCount"), QStringLiteral("selectByBarcodeFirst"),
        QStringLiteral("selectByBarcodeList"), QStringLiteral("selectByCategoryParentGuid"),
        QStringLiteral("selectByCategoryGuidFindFirst"), QStringLiteral("no_such_command")};
    return codes;
}

// The records the POST commands read, as seeds; each command gets each of them in turn.
std::vector<Json> postDataSeeds()
{
    OrderTempObjectBoxStruct line;
    line.orderId = QStringLiteral("1");
    line.orderGuid = QStringLiteral("og-1");
    line.barcode = QStringLiteral("1001");
    line.qty = 2;
    TableProcessObjectBoxStruct table;
    table.guidfixed = QStringLiteral("tb-A1");
    table.number = QStringLiteral("A1");
    table.table_status = 1;
    CloseTableModel close;
    close.table = table;
    close.payMode = 1;
    return {getArgumentSeed(), line.toJson(), table.toJson(), close.toJson(),
            PosLogObjectBoxStruct(1, 1, QStringLiteral("T-A1"), Timestamp::fromMillis(1710500000000),
                                  {.price = 50, .qty = 1, .barcode = QStringLiteral("1001")})
                .toJson()};
}

// Every peer list the commands may add to, emptied so that no push ever leaves.
void forgetDevices()
{
    lan::customerDisplayDeviceList().clear();
    lan::posRemoteDeviceList().clear();
    staffClientList().clear();
}

} // namespace

class TestOutsideInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void masterPages_data();
    void masterPages();
    void masterStatus();
    void cardTerminalFrames();
    void localServerGets();
    void localServerPosts_data();
    void localServerPosts();
    void onlineOrderRows();

private:
    QTemporaryDir m_docs;
    void storeStillReads();
};

void TestOutsideInput::initTestCase()
{
    QVERIFY(m_docs.isValid());
    // Whatever a command does with an address it was sent, nothing leaves this machine: every
    // connection of the network layer goes to a closed port on loopback.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9));
    qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(m_docs.path()));
    appState().shopId = QStringLiteral("fuzz");
    appState().deviceId = QStringLiteral("terminal-1");
    appState().loginSuccess = true;
    installOrderEngine();
    lastDocNumberSource() = [](const QString &, QObject *context, std::function<void(Result<QString>)> done) {
        QTimer::singleShot(0, context, [done] { done(QString()); });
    };
    QVERIFY(objectBoxInit(terminalModel()).ok());
}

void TestOutsideInput::cleanupTestCase()
{
    lan::lanHooks() = lan::LanHooks{};
    objectBoxCloseForTests();
    afterStoreOpened() = nullptr;
    QNetworkProxy::setApplicationProxy(QNetworkProxy());
}

// Every box still reads whole after the inputs.
void TestOutsideInput::storeStillReads()
{
    store::Store &store = *objectBoxStore();
    QVERIFY(store.box<ProductBarcodeObjectBoxStruct>().getAll().ok());
    QVERIFY(store.box<OrderTempObjectBoxStruct>().getAll().ok());
    QVERIFY(store.box<TableProcessObjectBoxStruct>().getAll().ok());
    QVERIFY(store.box<PosLogObjectBoxStruct>().getAll().ok());
}

void TestOutsideInput::masterPages_data()
{
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("file");
    QTest::newRow("categories") << int(cloud::MasterModule::Category) << u"categories.json"_s;
    QTest::newRow("products") << int(cloud::MasterModule::Product) << u"products.json"_s;
    QTest::newRow("banks") << int(cloud::MasterModule::Bank) << u"banks.json"_s;
    QTest::newRow("tables") << int(cloud::MasterModule::Table) << u"tables.json"_s;
    QTest::newRow("buffet modes") << int(cloud::MasterModule::BuffetMode) << u"buffetmodes.json"_s;
    QTest::newRow("kitchens") << int(cloud::MasterModule::Kitchen) << u"kitchens.json"_s;
}

// A page member ({"remove": [...], "new": [...]}) with mutated rows, members and kinds.
void TestOutsideInput::masterPages()
{
    QFETCH(int, module);
    QFETCH(QString, file);
    const Json rows = sampleRows(qPrintable(file), 3);
    QVERIFY(!rows.empty());
    const Json seed = {{"remove", Json::array({rows[0]["guidfixed"]})}, {"new", rows}};
    const auto kind = cloud::MasterModule(module);
    store::Store &store = *objectBoxStore();
    auto sound = cloud::applyMasterPage(store, kind, seed);
    QVERIFY2(sound.ok(), qPrintable(sound.ok() ? QString() : sound.error().toString()));
    QCOMPARE(sound->stored, qint64(rows.size()));

    fuzz::Mutator m(quint32(104729 * (module + 1)));
    const QByteArray seedText = json::dump(seed);
    for (int round = 0; round < kPageRounds; ++round) {
        auto doc = json::parse(m.bytes(seedText));
        if (doc.ok())
            (void)cloud::applyMasterPage(store, kind, *doc);
        (void)cloud::applyMasterPage(store, kind, m.tree(seed));
    }
    storeStillReads();
    // The sound page still applies whole after everything the mutated ones left.
    sound = cloud::applyMasterPage(store, kind, seed);
    QVERIFY(sound.ok());
    QCOMPARE(sound->stored, qint64(rows.size()));
}

// The back office's status reply: modules and their change times.
void TestOutsideInput::masterStatus()
{
    const Json seed = Json::parse(R"({"productcategory":"2024-03-15T18:45:10.123Z",
        "productbarcode":"2024-03-15T18:45:10+07:00","bank":"2000-01-01T00:00:00","table":"",
        "buffetmode":"2024-03-15","kitchen":"2024-03-15T18:45:10"})");
    fuzz::Mutator m(31337);
    const QByteArray seedText = json::dump(seed);
    for (int round = 0; round < 3000; ++round) {
        cloud::HttpReply reply;
        reply.status = round % 7 == 0 ? 500 : 200;
        reply.body = round % 2 == 0 ? m.bytes(seedText) : json::dump(m.tree(seed));
        auto status = cloud::readMasterStatus(reply);
        if (status.ok())
            for (const auto &module : cloud::masterModules())
                (void)cloud::syncFindLastUpdate(*status, module.serverName);
    }
}

// Reply frames: mutated bytes as they come (most fail their check), mutated message data framed
// again so that it passes the check and reaches the field reader, and both fed to the assembler
// in random pieces.
void TestOutsideInput::cardTerminalFrames()
{
    const QByteArray data = approvedData();
    const QByteArray sound = framed(data);
    auto reply = edc::parseReply(sound);
    QVERIFY(reply.ok());
    QVERIFY(reply->isApproved());

    fuzz::Mutator m(271828);
    edc::ReplyAssembler assembler;
    int approved = 0;
    for (int round = 0; round < kFrameRounds; ++round) {
        const QByteArray frame = round % 2 == 0 ? m.bytes(sound) : framed(m.bytes(data));
        if (auto parsed = edc::parseReply(frame); parsed.ok()) {
            // A reply believed is one whose card number was cut to its last four.
            QVERIFY(parsed->cardLastFour.size() <= 4);
            approved += parsed->isApproved() ? 1 : 0;
        }
        QByteArray stream = frame;
        if (m.below(3) == 0)
            stream.prepend(char(edc::ACK));
        if (m.below(3) == 0)
            stream.append(sound);
        for (int at = 0; at < stream.size();) {
            const int piece = 1 + m.below(int(stream.size()) - at);
            for (const edc::Event &event : assembler.feed(stream.mid(at, piece)))
                if (event.kind == edc::Event::Kind::reply)
                    QVERIFY(event.reply.cardLastFour.size() <= 4);
            at += piece;
        }
        if (m.below(4) == 0)
            assembler.clear();
    }
    // The loop reached past the check byte often enough to try the field reader.
    QVERIFY(approved > 0);
    // A sound frame after all that is read whole.
    assembler.clear();
    const auto events = assembler.feed(sound);
    QCOMPARE(int(events.size()), 1);
    QCOMPARE(int(events[0].kind), int(edc::Event::Kind::reply));
}

// GET commands: the raw query as it arrives and each command's argument.
void TestOutsideInput::localServerGets()
{
    const Json seed = getArgumentSeed();
    fuzz::Mutator m(65537);
    const QByteArray seedText = json::dump(seed);
    for (const QString &code : getCodes()) {
        for (int round = 0; round < kCommandRounds; ++round) {
            (void)lan::runGetCommand(code, QString::fromUtf8(m.bytes(seedText)));
            (void)lan::runGetCommand(code, QString::fromUtf8(json::dump(m.tree(seed))));
            lan::HttpGetDataModel command{code, QString::fromUtf8(json::dump(m.tree(seed)))};
            const QByteArray query = "json=" + json::dump(command.toJson()).toBase64().toPercentEncoding();
            (void)lan::serveGet(QStringLiteral("/"), round % 2 == 0 ? query : m.bytes(query));
        }
    }
    storeStillReads();
}

void TestOutsideInput::localServerPosts_data()
{
    QTest::addColumn<QString>("command");
    QStringList names = lan::postCommands().keys();
    names.sort();
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << name;
}

// POST commands run with mutated arguments, as the server runs them once the sender passed.
void TestOutsideInput::localServerPosts()
{
    QFETCH(QString, command);
    const auto &commands = lan::postCommands();
    QVERIFY(commands.contains(command));
    const lan::PostCommand &run = commands[command];
    lan::lanHooks() = lan::LanHooks{};
    const std::vector<Json> seeds = postDataSeeds();
    fuzz::Mutator m(quint32(qHash(command)));
    QObject context;
    int answered = 0;
    int sent = 0;
    for (int round = 0; round < kCommandRounds; ++round) {
        for (const Json &seed : seeds) {
            for (const QByteArray &data : {m.bytes(json::dump(seed)), json::dump(m.tree(seed))}) {
                lan::PostRequest request;
                request.post = lan::HttpPost{command, QString::fromUtf8(data)};
                request.peer = QStringLiteral("127.0.0.1");
                request.peerAddress = QHostAddress::LocalHost;
                request.context = &context;
                ++sent;
                run.run(request, [&answered](lan::Reply) { ++answered; });
                forgetDevices();
            }
        }
    }
    // Commands that answer later (a bill being made) have their turn on the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(answered, sent, 30000);
    forgetDevices();
    storeStillReads();
    QVERIFY(objectBoxStore()->removeAllObjects().ok());
    posHoldProcessResult().clear();
}

// The online-ordering service's reply to the pipeline's select of waiting lines.
void TestOutsideInput::onlineOrderRows()
{
    const Json seed = Json::parse(R"({"meta":[],"data":[
        {"orderid":"o-1","orderguid":"og-1","barcode":"1001","qty":2,"optionselected":"[]","remark":"เผ็ดน้อย",
         "orderdatetime":"2024-03-15 18:45:10","istakeaway":0,"price":50,"amount":100},
        {"orderid":"o-1","orderguid":"og-2","barcode":"1002","qty":"1","optionselected":"",
         "remark":"","orderdatetime":"2024-03-15 18:46:00","istakeaway":1,"price":"80","amount":"80"}],
        "rows":2})");
    fuzz::Mutator m(1618033);
    const QByteArray seedText = json::dump(seed);
    Json reply;
    lan::LanHooks hooks;
    hooks.clickHouseSelect = [&reply](const cloud::SqlText &, QObject *context, std::function<void(Result<Json>)> done) {
        QTimer::singleShot(0, context, [done, reply] { done(reply); });
    };
    hooks.clickHouseExecute = [](const cloud::SqlText &, QObject *context, lan::DoneCallback done) {
        QTimer::singleShot(0, context, [done] { done(VoidResult{}); });
    };
    hooks.sendOrderToKitchen = [](const QString &, const std::vector<lan::KitchenPrintLine> &,
                                  QObject *context, lan::KitchenDone done) {
        QTimer::singleShot(0, context, [done] { done(lan::KitchenSendOutcome{}); });
    };
    lan::lanHooks() = hooks;
    lan::OrderPipeline pipeline;
    QSignalSpy finished(&pipeline, &lan::OrderPipeline::runFinished);
    for (int round = 0; round < kRowRounds; ++round) {
        if (round % 2 == 0) {
            auto doc = json::parse(m.bytes(seedText));
            reply = doc.ok() ? *doc : Json();
        } else {
            reply = m.tree(seed);
        }
        const qsizetype before = finished.size();
        pipeline.checkOrderOnline();
        QTRY_VERIFY_WITH_TIMEOUT(finished.size() > before, 10000);
    }
    lan::lanHooks() = lan::LanHooks{};
    storeStillReads();
}

QTEST_GUILESS_MAIN(TestOutsideInput)
#include "tst_outsideinput.moc"
