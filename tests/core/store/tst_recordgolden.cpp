// The JSON texts of every JSON-only record (shared models, order, payment, cloud, device and
// printer records), compared against a file written by an earlier build. Entities have their
// own golden test beside their tests (store/entities/tst_entitygolden.cpp).
//
// A sample document is made from the record's own default form: each value is replaced by one
// of the same kind that no other key shares (a date stays a date). The file holds, per record:
// the default form, what the record writes after reading the sample or its default form, what
// reading an empty object gives (the record written back, or the reader's error), and for each
// key of the sample what reading it without that key gives. Any change of key names, key
// order, number kinds, defaults or read rules shows up as a difference.
//
// ZELU_WRITE_GOLDEN=1 rewrites the file in the source tree (only for a deliberate format change).

#include "cloud/employeemodel.h"
#include "cloud/masterdatarecords.h"
#include "cloud/shoprecords.h"
#include "common/json.h"
#include "common/timestamp.h"
#include "common/translation.h"
#include "common/usercacheservice.h"
#include "lan/customerdisplaystate.h"
#include "lan/devicemodels.h"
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
#include "order/closetablemodel.h"
#include "order/posholdprocessmodel.h"
#include "order/posprocessmodel.h"
#include "order/productoptionmodel.h"
#include "payment/gbprimepay.h"
#include "payment/lugentpay.h"
#include "payment/pospaymodel.h"
#include "printing/printerrecord.h"
#include "store/entities/billdetailextraobjectboxstruct.h"
#include "store/entities/billpayobjectboxstruct.h"
#include "store/entities/formdesigncolumnmodel.h"
#include "store/entities/formdesignrowmodel.h"

#include <QFile>
#include <QtTest>

#include <ctime>
#include <functional>
#include <map>
#include <string>

using namespace zelu;
using namespace zelu::cloud;
using namespace zelu::gateway;
using namespace zelu::lan;
using namespace zelu::printing;

namespace
{

// A value of the same kind as `shape` that no other key of the sample shares.
Json fill(const Json &shape, const std::string &path, int &serial)
{
    ++serial;
    switch (shape.type()) {
    case Json::value_t::object: {
        Json out = Json::object();
        for (const auto &[key, value] : shape.items())
            out[key] = fill(value, path + "." + key, serial);
        return out;
    }
    case Json::value_t::array: {
        Json out = Json::array();
        for (std::size_t i = 0; i < shape.size(); ++i)
            out.push_back(fill(shape[i], path + "[" + std::to_string(i) + "]", serial));
        return out;
    }
    case Json::value_t::string: {
        const QString text = QString::fromStdString(shape.get<std::string>());
        if (!text.isEmpty() && Timestamp::parseIso(text))
            return Timestamp::fromMillis(1709606467123LL + serial * 86400001LL).toIsoLocal().toStdString();
        return "ค่า" + path;
    }
    case Json::value_t::boolean:
        return !shape.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return 100 + serial;
    case Json::value_t::number_float:
        return serial + 0.25;
    default:
        return shape; // null: the kind is not known from the default form
    }
}

template <typename T> constexpr bool readsJson = requires(const Json &j)
{
    {
        T::fromJson(j).ok()
        } -> std::convertible_to<bool>;
};

// What reading `doc` gives: the record written back, or the reader's error.
template <typename T> Json readBack(const Json &doc)
{
    const auto r = T::fromJson(doc);
    if (!r.ok())
        return Json{{"error", r.error().message.toStdString()}};
    return r->toJson();
}

// `keep` names keys whose text is one of a few names (an enumeration): the sample keeps their
// default.
template <typename T> Json goldenOf(const T &prototype, std::initializer_list<const char *> keep = {})
{
    Json out = Json::object();
    out["default"] = prototype.toJson();
    if constexpr (readsJson<T>) {
        int serial = 0;
        Json sample = fill(out["default"], "", serial);
        for (const char *key : keep)
            sample[key] = out["default"][key];
        out["sample"] = sample;
        out["from_sample"] = readBack<T>(sample);
        out["from_default"] = readBack<T>(out["default"]);
        out["from_empty"] = readBack<T>(Json::object());
        // Each key left out in turn: the reader's error, or the value written in its place.
        Json without = Json::object();
        if (out["from_sample"].contains("error"))
            return out;
        for (const auto &[key, value] : sample.items()) {
            Json less = sample;
            less.erase(key);
            const Json back = readBack<T>(less);
            without[key] = back.contains("error") ? back : back.value(key, Json());
        }
        out["without_key"] = without;
    }
    return out;
}

// Records whose lists hold one element each, so that the sample reaches the nested records.
PosPayModel payWithLines()
{
    PosPayModel pay;
    pay.credit_card.emplace_back();
    pay.transfer.emplace_back();
    pay.cheque.emplace_back();
    pay.coupon.emplace_back();
    pay.qr.emplace_back(0.0, QString(), QString(), QString(), QString());
    return pay;
}

PosProcessModel processWithLines()
{
    PosProcessModel process;
    process.details.emplace_back().extra.emplace_back();
    process.select_promotion_temp_list.emplace_back();
    process.promotion_list.emplace_back();
    return process;
}

BillPayObjectBoxStruct payment()
{
    BillPayObjectBoxStruct pay;
    pay.doc_date_time = Timestamp::fromMillis(1709606467123LL);
    pay.due_date = Timestamp::fromMillis(1709706467123LL);
    return pay;
}

FormDesignRowModel rowWithColumns()
{
    FormDesignRowModel row;
    row.columns.emplace_back().header_names.emplace_back();
    return row;
}

PosHoldProcessModel holdWithLines()
{
    PosHoldProcessModel hold(QStringLiteral("3"));
    hold.payScreenData = payWithLines();
    hold.posProcess = processWithLines();
    return hold;
}

#define RECORD(T)                                                                                            \
    {                                                                                                        \
        QStringLiteral(#T), [] { return goldenOf(T{}); }                                                     \
    }
#define RECORD_OF(T, ...)                                                                                    \
    {                                                                                                        \
        QStringLiteral(#T), [] { return goldenOf(__VA_ARGS__); }                                             \
    }

const std::map<QString, std::function<Json()>> &records()
{
    static const std::map<QString, std::function<Json()>> all = {
        RECORD_OF(BillDetailExtraObjectBoxStruct, BillDetailExtraObjectBoxStruct{}),
        RECORD_OF(BillPayObjectBoxStruct, payment()),
        RECORD(CloseTableModel),
        RECORD(CustomerDisplayData),
        RECORD(EmployeeModel),
        RECORD_OF(FormDesignColumnModel, FormDesignColumnModel{}, {"text_align"}),
        RECORD_OF(FormDesignRowModel, rowWithColumns()),
        RECORD(GBInquiryPaymentResponse),
        RECORD(GBInquiryTxn),
        RECORD(GBPaymentGenQRResponse),
        RECORD(HttpGetDataModel),
        RECORD(HttpParameterModel),
        RECORD(HttpPost),
        RECORD(InquiryPaymentResponse),
        RECORD(ItemRemoveModel),
        RECORD(LanguageDataModel),
        RECORD(LanguageSystemCodeModel),
        RECORD(LanguageSystemModel),
        RECORD(LocationModel),
        RECORD(MemberAddressForBillingModel),
        RECORD(MemberModel),
        RECORD(OrderProductLanguageNameModel),
        RECORD(OrderProductOptionChoiceModel),
        RECORD(OrderProductOptionModel),
        RECORD(PayChequeModel),
        RECORD(PayCouponModel),
        RECORD(PayCreditCardModel),
        RECORD_OF(PayQrModel, PayQrModel(0.0, QString(), QString(), QString(), QString())),
        RECORD(PayTransferModel),
        RECORD(PosConfigBranchModel),
        RECORD(PosConfigModel),
        RECORD(PosConfigSlipModel),
        RECORD_OF(PosHoldProcessModel, holdWithLines()),
        RECORD_OF(PosPayModel, payWithLines()),
        RECORD(PosProcessDetailExtraModel),
        RECORD(PosProcessDetailModel),
        RECORD_OF(PosProcessModel, processWithLines()),
        RECORD(PosProcessPromotionModel),
        RECORD(PriceDataModel),
        RECORD_OF(PrinterLocalStrongDataModel, PrinterLocalStrongDataModel{},
                  {"printerType", "printerConnectType"}),
        RECORD(ProductChoiceModel),
        RECORD(ProductOptionModel),
        RECORD(ProductOrderTypeFromServerModel),
        RECORD(ProfileCreditCardBookBankModel),
        RECORD(ProfileCreditCardModel),
        RECORD(ProfileQrPaymentModel),
        RECORD(ProfileSettingBranchModel),
        RECORD(ProfileSettingCompanyImageModel),
        RECORD(ProfileSettingCompanyModel),
        RECORD(ProfileSettingConfigSystemModel),
        RECORD(ProfileSettingModel),
        RECORD(ProfileTransferModel),
        RECORD(PromotionTempModel),
        RECORD(QRPaymentRequest),
        RECORD(QRPaymentResponse),
        RECORD(ResponseDataModel),
        RECORD(Shop),
        RECORD(ShopUser),
        RECORD(SortDataModel),
        RECORD(SyncBankModel),
        RECORD(SyncBuffetModeModel),
        RECORD(SyncBuffetModePriceModel),
        RECORD(SyncCategoryCodeListModel),
        RECORD(SyncCategoryModel),
        RECORD(SyncCustomerDisplayModel),
        RECORD(SyncDeviceModel),
        RECORD(SyncKitchenModel),
        RECORD(SyncPriceDataModel),
        RECORD(SyncProductBarcodeModel),
        RECORD(SyncProductChoiceModel),
        RECORD(SyncProductOptionModel),
        RECORD(SyncStaffDeviceModel),
        RECORD(SyncTableModel),
        RECORD(TransNameInfoModel),
        RECORD(User),
        RECORD(WarehouseModel),
    };
    return all;
}

#undef RECORD
#undef RECORD_OF

// A list kept as JSON text in a stored field: its text, and what reading good and bad texts
// gives.
template <typename T> Json listTextsOf(const T &prototype)
{
    Json out = Json::object();
    const QString text = T::listToJsonText({prototype, prototype});
    out["text"] = text.toStdString();
    for (const char *input : {"[]", "{}", "not json", "[{}]", "[1]"}) {
        const auto r = T::listFromJsonText(QString::fromLatin1(input));
        out[input] = r.ok() ? Json(int(r->size())) : Json(r.error().message.toStdString());
    }
    const auto back = T::listFromJsonText(text);
    out["read_back"] = back.ok() && *back == QList<T>{prototype, prototype};
    return out;
}

Json lists()
{
    return Json{{"BillPayObjectBoxStruct", listTextsOf(payment())},
                {"BillDetailExtraObjectBoxStruct", listTextsOf(BillDetailExtraObjectBoxStruct{})}};
}

const QString &goldenPath()
{
    static const QString path = QStringLiteral(ZELU_SOURCE_DIR "/tests/core/store/golden/jsonrecords.json");
    return path;
}

} // namespace

class TestRecordGolden : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Dates are written in local time: fix the zone so the file holds anywhere.
        qputenv("TZ", "Asia/Bangkok");
        tzset();
        if (!qEnvironmentVariableIsSet("ZELU_WRITE_GOLDEN"))
            return;
        Json all = Json::object();
        for (const auto &[name, golden] : records())
            all[name.toStdString()] = golden();
        all["lists"] = lists();
        QFile file(goldenPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(all.dump(1)) + '\n');
    }

    void listTextsSameAsBefore()
    {
        QFile file(goldenPath());
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const Result<Json> before = json::parse(file.readAll());
        QVERIFY(before.ok());
        QCOMPARE(QString::fromStdString(lists().dump(1)),
                 QString::fromStdString(before->value("lists", Json()).dump(1)));
    }

    void sameAsBefore_data()
    {
        QTest::addColumn<QString>("record");
        for (const auto &[name, golden] : records())
            QTest::newRow(qPrintable(name)) << name;
    }

    void sameAsBefore()
    {
        QFETCH(QString, record);
        QFile file(goldenPath());
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const Result<Json> before = json::parse(file.readAll());
        QVERIFY(before.ok());
        const std::string key = record.toStdString();
        QVERIFY2(before->contains(key), "no golden entry for this record");
        const Json now = records().at(record)();
        for (const auto &[part, value] : (*before)[key].items()) {
            QVERIFY2(now.contains(part), part.c_str());
            QCOMPARE(QString::fromStdString(now[part].dump()), QString::fromStdString(value.dump()));
        }
        QCOMPARE(now.size(), (*before)[key].size());
    }
};

QTEST_GUILESS_MAIN(TestRecordGolden)
#include "tst_recordgolden.moc"
