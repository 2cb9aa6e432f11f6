/*
 * Answers the read-only LAN commands of paired devices. serveGet pulls a Base64 JSON command out
 * of the query and checks the reader; runGetCommand then hands the code to runCommand, which maps
 * it to a store query and turns the result into a JSON text reply. Among these commands only
 * get_table writes to the store, making a split table for a staff device. Arguments are parsed
 * lazily, so only codes that need one parse it, and a bad one throws ReadError inside the run that
 * runGetCommand wraps in json::guard. An unknown code, like a missing record in several codes,
 * answers empty text rather than an error.
 */
#include "getcommands.h"

#include "devicemodels.h"
#include "lanpolicy.h"
#include "lanstore.h"
#include "postcommands.h"
#include "staffline.h"

#include "common/appstate.h"
#include "common/paths.h"
#include "common/translation.h"
#include "model/profilesettingmodel.h"
#include "order/posprocess.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/buffetmodeobjectboxstruct.h"
#include "store/entities/kitchenobjectboxstruct.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/entities/productbarcodestatusobjectboxstruct.h"
#include "store/entities/productcategoryobjectboxstruct.h"
#include "store/helpers/cataloguehelpers.h"
#include "store/helpers/posloghelper.h"
#include "store/helpers/tablehelpers.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace zelu::lan
{

namespace
{

// Serializes each item through its own toJson into one JSON array, in the vector's order; an empty
// vector gives [].
template <class T> Json listJson(const std::vector<T> &items)
{
    Json list = Json::array();
    for (const T &item : items)
        list.push_back(item.toJson());
    return list;
}

// Every JSON answer goes out as status 200 with the dumped text typed text/plain, not
// application/json.
Reply jsonReply(const Json &value)
{
    return Reply{200, json::dump(value), QByteArrayLiteral("text/plain; charset=utf-8")};
}

// A failed query passes its error through unchanged, so a store failure never yields a partial
// list.
template <class T> Result<Reply> listReply(Result<std::vector<T>> items)
{
    if (!items)
        return items.error();
    return jsonReply(listJson(*items));
}

// Tells no match from failure: a missing record answers the JSON literal null, while a store error
// stays an error.
template <class T> Result<Reply> firstOrNull(Result<std::optional<T>> item)
{
    if (!item)
        return item.error();
    return jsonReply(*item ? (*item)->toJson() : Json(nullptr));
}

// Answers the bill's receipt image as Base64 text; an unknown bill number, a refused name, or a
// missing or unreadable file all answer empty text rather than an error.
Result<Reply> paySlip(const QString &docNumber)
{
    auto bill = findFirst<BillObjectBoxStruct>(BillObjectBoxStruct_::doc_number.equals(docNumber));
    if (!bill)
        return bill.error();
    if (!*bill)
        return Reply::text(QString());
    // The bill number names a file: only a plain file name is looked up.
    if (docNumber.contains(QLatin1Char('/')) || docNumber.contains(QLatin1Char('\\')) ||
        docNumber.contains(QLatin1String("..")))
        return Reply::text(QString());
    // The image is looked up under posbill/<yyyyMMdd> of the bill's local date; createPath also
    // makes that folder when it is missing, so a read can leave an empty folder behind.
    auto folder = createPath(QStringLiteral("posbill"), (*bill)->date_time.toLocal().date());
    if (!folder)
        return folder.error();
    // The stored doc_number, equal to the checked argument, names the file as the number plus
    // .jpg.
    QFile file(QDir(*folder).filePath((*bill)->doc_number + QStringLiteral(".jpg")));
    if (!file.open(QIODevice::ReadOnly))
        return Reply::text(QString());
    return Reply{200, file.readAll().toBase64(), QByteArrayLiteral("image/jpeg")};
}

// Answers the table named number; when none exists and a staff device asks, makes it as a split of
// the table named mainNumber and answers that new row.
Result<Reply> getTable(const Json &arg, GetReader reader)
{
    // Both keys are required even when the table exists, so a request without mainNumber fails to
    // read before any lookup.
    const QString number = json::requireText(arg, "number");
    const QString mainNumber = json::requireText(arg, "mainNumber");
    // Delivery rows are skipped, so a delivery with the same number is never answered as a table.
    auto found =
        findFirst<TableProcessObjectBoxStruct>(TP::number.equals(number) && TP::is_delivery.equals(false));
    if (!found)
        return found.error();
    if (*found)
        return jsonReply((*found)->toJson());
    auto main = tableByNumber(mainNumber);
    if (!main)
        return main.error();
    // Any reader other than staffDevice, or a missing main table, gets empty text and nothing is
    // written.
    if (!*main || reader != GetReader::staffDevice)
        return Reply::text(QString());
    // A sub-table a device has made is named as a table reads: lines for it are found by its name.
    if (!newTableNameReads(number))
        return Reply::refused(400,
                              language(QStringLiteral("table_name_refused"))
                                  .arg(number.size() > 40 ? number.left(40) + QStringLiteral("…") : number));
    // The split starts as a full copy of the main table's row, so every field not reset below
    // carries over from it.
    TableProcessObjectBoxStruct split = **main;
    // Id 0 keeps the copy from overwriting the main row; fresh guidfixed and qr_code values tell
    // it apart from the main table.
    split.id = 0;
    split.guidfixed = QUuid::createUuid().toString(QUuid::WithoutBraces);
    split.number = number;
    // number_main is taken from the stored main row, giving the link that allTables follows when
    // counting children.
    split.number_main = (*main)->number;
    split.qr_code = QUuid::createUuid().toString(QUuid::Id128);
    split.table_child_count = 0;
    // It holds no line yet: the main table's figures are not its own.
    split.order_count = 0;
    split.amount = 0;
    auto put = putOne(split);
    if (!put)
        return put.error();
    return jsonReply(split.toJson());
}

// Lists every non-delivery table with table_child_count recomputed rather than read from the
// store: the count of rows whose number_main is this table's number and whose number contains '#'.
// Example: rows A, A#1 and A#2, the last two with number_main A, give A a count of 2. The scan is
// quadratic in the row count.
Result<Reply> allTables()
{
    auto box = boxOf<TableProcessObjectBoxStruct>();
    if (!box)
        return box.error();
    auto all = box->getAll();
    if (!all)
        return all.error();
    Json list = Json::array();
    // Taken by value, so the recomputed count changes only the reply, never the stored row.
    for (TableProcessObjectBoxStruct table : *all) {
        if (table.is_delivery)
            continue;
        table.table_child_count = 0;
        for (const TableProcessObjectBoxStruct &other : *all)
            if (other.number_main == table.number && other.number.contains(QLatin1Char('#')))
                ++table.table_child_count;
        list.push_back(table.toJson());
    }
    return jsonReply(list);
}

// Works out the order of a held bill through PosProcess and answers it; holdCode and docMode are
// required, the other keys optional.
Result<Reply> getProcess(const Json &arg)
{
    ProcessArgs args;
    args.holdCode = json::requireText(arg, "holdCode");
    args.docMode = json::requireInt(arg, "docMode");
    (void)json::maybeText(arg, "discountFormula"); // read for its type; it has no effect
    args.detailDiscountFormula = json::optText(arg, "detailDiscountFormula");
    args.cashRoundAmount = json::optFlag(arg, "cashRoundAmount");
    args.discountFoodOnly = json::optFlag(arg, "discountFoodOnly");
    PosProcess process;
    auto order = process.process(args);
    if (!order)
        return order.error();
    return jsonReply(order->toJson());
}

// Answers every stored row of entity type T, unfiltered and in the store's own order.
template <class T> Result<Reply> allOf()
{
    auto box = boxOf<T>();
    if (!box)
        return box.error();
    return listReply(box->getAll());
}

// asStruct picks the reply shape: true folds the lines into one OrderTempStruct object, false
// answers the plain array of lines.
Result<Reply> orderLines(const store::Condition &condition, bool asStruct)
{
    auto lines = findAll<OrderTempObjectBoxStruct>(condition);
    if (!lines)
        return lines.error();
    if (asStruct)
        return jsonReply(OrderTempStruct::fromLines(std::move(lines).value()).toJson());
    return jsonReply(listJson(*lines));
}

// Codes are compared exactly and case-sensitively, and the first match wins.
Result<Reply> runCommand(const QString &code, const QString &argument, GetReader reader)
{
    using namespace json;
    // object() and parameter() parse argument only when a branch calls them, so codes that take a
    // raw string or nothing never fail on its format; each call parses anew.
    const auto object = [&]() -> Json {
        Result<Json> j = objectOf(argument);
        if (!j)
            throw ReadError("json", j.error().message.toStdString());
        return *j;
    };
    const auto parameter = [&]() -> HttpParameterModel {
        Result<HttpParameterModel> p = readRecord<HttpParameterModel>(argument);
        if (!p)
            throw ReadError("json", p.error().message.toStdString());
        return *p;
    };

    // A liveness probe that answers connected without touching the store.
    if (code == QLatin1String("get_connect"))
        return Reply::text(QStringLiteral("connected"));
    if (code == QLatin1String("get_pay_slip"))
        return paySlip(argument);
    // shop_name is the company name in the user's language, or empty when no profile setting is
    // loaded.
    if (code == QLatin1String("pos_information")) {
        Json info = Json::object();
        info["shop_id"] = str(appState().shopId);
        info["shop_name"] = str(
            profileSetting() ? getNameFromLanguage(profileSetting()->company.names, appState().userLanguage)
                             : QString());
        return jsonReply(info);
    }
    if (code == QLatin1String("staff.get_product_barcode_status"))
        return listReply(ProductBarcodeStatusHelper().getAll());
    // Lists lines of one kitchen that were sent to the kitchen display but are neither ordered nor
    // paid; a finished line stays listed for 300 seconds after kdsSuccessTime. Example: a line
    // finished 200 s ago is listed, one finished 400 s ago is not.
    if (code == QLatin1String("kds.order_temp_get_data_from_kitchen")) {
        const Json arg = object();
        const Timestamp since = Timestamp::now().addMillis(-300 * 1000);
        auto box = boxOf<OrderTempObjectBoxStruct>();
        if (!box)
            return box.error();
        auto query =
            box->query(OT::kdsId.equals(requireText(arg, "kitchenId")) && OT::isOrder.equals(false) &&
                       OT::isPaySuccess.equals(false) && OT::isOrderSendKdsSuccess.equals(true) &&
                       (OT::kdsSuccess.equals(false) || OT::kdsSuccessTime.greaterThan(since)));
        // Sorted by kdsSuccess first, then by order time.
        query.order(OT::kdsSuccess).order(OT::orderDateTime);
        return listReply(query.build().find());
    }
    // Every unpaid line, whatever its order or table, sorted by order time.
    if (code == QLatin1String("staff.order_temp_get_data_checker"))
        return listReply(
            findAll<OrderTempObjectBoxStruct>(OT::isPaySuccess.equals(false), OT::orderDateTime));
    if (code == QLatin1String("staff.order_temp_get_data_from_orderid_and_barcode")) {
        const Json arg = object();
        const QString barcode = requireText(arg, "barcode");
        store::Condition c = OT::orderId.equals(requireText(arg, "orderId")) &&
                             OT::isPaySuccess.equals(false) &&
                             OT::isOrder.equals(requireFlag(arg, "isOrder"));
        // An empty barcode is no filter: every matching line of the order is answered.
        if (!barcode.isEmpty())
            c = c && OT::barcode.equals(barcode);
        return orderLines(c, false);
    }
    if (code == QLatin1String("staff.order_temp_get_data_from_orderid")) {
        const Json arg = object();
        return orderLines(OT::orderId.equals(requireText(arg, "orderId")) && OT::isPaySuccess.equals(false) &&
                              OT::isOrder.equals(requireFlag(arg, "isOrder")),
                          true);
    }
    if (code == QLatin1String("staff.order_temp_get_data_from_order_main_id")) {
        const Json arg = object();
        return orderLines(OT::orderIdMain.equals(requireText(arg, "orderMainId")) &&
                              OT::isPaySuccess.equals(false) &&
                              OT::isOrder.equals(requireFlag(arg, "isOrder")),
                          true);
    }
    // argument is the guid itself, not JSON; no match answers an empty object, unlike firstOrNull,
    // which answers null.
    if (code == QLatin1String("staff.order_temp_get_data_from_order_guid")) {
        auto line = findFirst<OrderTempObjectBoxStruct>(OT::orderGuid.equals(argument));
        if (!line)
            return line.error();
        return jsonReply(*line ? (*line)->toJson() : Json::object());
    }
    if (code == QLatin1String("staff.get_all_delivery_ticket")) {
        // sendSuccess is required and picks either sent or unsent deliveries.
        const bool sent = requireFlag(object(), "sendSuccess");
        return listReply(findAll<TableProcessObjectBoxStruct>(TP::is_delivery.equals(true) &&
                                                                  TP::delivery_send_success.equals(sent),
                                                              TP::table_open_datetime, true));
    }
    if (code == QLatin1String("get_all_buffet_mode"))
        return allOf<BuffetModeObjectBoxStruct>();
    if (code == QLatin1String("get_table"))
        return getTable(object(), reader);
    if (code == QLatin1String("get_all_table"))
        return allTables();
    if (code == QLatin1String("get_all_category"))
        return allOf<ProductCategoryObjectBoxStruct>();
    if (code == QLatin1String("get_all_kitchen"))
        return allOf<KitchenObjectBoxStruct>();
    if (code == QLatin1String("get_all_barcode"))
        return allOf<ProductBarcodeObjectBoxStruct>();
    // These codes read an HttpParameterModel record; only the field each code uses matters.
    if (code == QLatin1String("PosLogHelper.selectByGuidFixed"))
        return listReply(posLogHelper().selectByGuidFixed(parameter().guid));
    if (code == QLatin1String("get_process"))
        return getProcess(object());
    // The count is answered as bare text, not JSON.
    if (code == QLatin1String("PosLogHelper.holdCount")) {
        auto n = posLogHelper().holdCount(parameter().holdCode);
        if (!n)
            return n.error();
        return Reply::text(QString::number(*n));
    }
    if (code == QLatin1String("selectByBarcodeFirst"))
        return firstOrNull(productBarcodeHelper().selectByBarcodeFirst(parameter().barcode));
    // barcode holds a comma-separated list; each piece is passed as is, without trimming.
    if (code == QLatin1String("selectByBarcodeList"))
        return listReply(
            productBarcodeHelper().selectByBarcodeList(parameter().barcode.split(QLatin1Char(','))));
    // Two codes share one query: categories under a parent guid, ordered by xorder.
    if (code == QLatin1String("selectByCategoryParentGuid") ||
        code == QLatin1String("selectByParentCategoryGuidOrderByXorder"))
        return listReply(
            ProductCategoryHelper().selectByParentCategoryGuidOrderByXorder(parameter().parentGuid));
    if (code == QLatin1String("selectByCategoryGuidFindFirst"))
        return firstOrNull(ProductCategoryHelper().selectByCategoryGuidFindFirst(parameter().guid));
    return Reply::text(QString()); // an unknown code
}

} // namespace

// mkpath also succeeds when the folder already exists, so only a failure to create it is an error.
Result<QString> createPath(const QString &name, const QDate &date)
{
    const QString folder = QDir(paths::documentsDir())
                               .filePath(name + QLatin1Char('/') + date.toString(QStringLiteral("yyyyMMdd")));
    if (!QDir().mkpath(folder))
        return makeError(QStringLiteral("file"), QStringLiteral("cannot make the folder ") + folder);
    return folder;
}

// runCommand's result rides inside json::guard's: the outer error, reported under GET, stands for
// the run itself failing, such as a ReadError from a bad argument; otherwise the command's own
// result is returned as is.
Result<Reply> runGetCommand(const QString &code, const QString &argument, GetReader reader)
{
    Result<Result<Reply>> reply = json::guard("GET", [&] { return runCommand(code, argument, reader); });
    if (!reply)
        return reply.error();
    return std::move(reply).value();
}

// /scan is answered before the query is parsed, so it needs no command.
Result<Reply> serveGet(const QString &path, const QByteArray &rawQuery, GetReader reader)
{
    if (path == QLatin1String("/scan"))
        return jsonReply(terminalDevice(appState().deviceId, serverIp(), true).toJson());
    // Only the first json= in the raw query is used; its value runs up to a second json= if there
    // is one, else to the end of the query.
    const int at = rawQuery.indexOf("json=");
    if (at < 0)
        return makeError(QStringLiteral("lan.get"), QStringLiteral("the request carries no command"));
    QByteArray encoded = rawQuery.mid(at + 5);
    const int next = encoded.indexOf("json=");
    if (next >= 0)
        encoded.truncate(next);
    // The limit applies to the encoded bytes, so an oversized command is refused before any
    // decoding.
    if (encoded.size() > lanSettings().maxGetArgumentBytes)
        return makeError(QStringLiteral("lan.get"), QStringLiteral("the command is too large"));
    // Percent-decoding comes first, then strict Base64, so any invalid Base64 character makes the
    // whole request an error.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromPercentEncoding(encoded),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return makeError(QStringLiteral("lan.get"), QStringLiteral("the command is not Base64"));
    // The decoded text must be an HttpGetDataModel record; its code picks the command, and its
    // json is passed on as the argument text.
    Result<HttpGetDataModel> command = readRecord<HttpGetDataModel>(QString::fromUtf8(*decoded));
    if (!command)
        return command.error();
    // A kitchen display may run only its own lines query; any other code is refused with 403
    // before it runs.
    if (reader == GetReader::kitchenDisplay &&
        command->code != QLatin1String("kds.order_temp_get_data_from_kitchen"))
        return Reply::refused(403, QStringLiteral("This device is not paired with the terminal"));
    return runGetCommand(command->code, command->json, reader);
}

// The fully encoded query is passed so that percent escapes reach the decoder intact.
Result<Reply> serveGet(const QHttpServerRequest &request, GetReader reader)
{
    return serveGet(request.url().path(), request.url().query(QUrl::FullyEncoded).toUtf8(), reader);
}

} // namespace zelu::lan
