/*
 * Builds complete JSON samples for the shared records and lists, for each record, its sample, its
 * key rules and a read-then-write function. Small builders parse fixed text through doc. Larger
 * ones such as option, profile, cardAccount and posConfig assemble the small samples and then edit
 * copies so that list entries differ. allRecords ties these together: each RecordCase names a
 * record type and holds its sample, one KeyRule per key, and a roundTrip made by roundTripOf,
 * which reads with the type's fromJson and writes with toJson. Every builder returns a new Json by
 * value, so a caller may edit a sample freely.
 */
#pragma once

// Complete JSON forms of every shared record, each key present with a value of its kind and in
// the writer's order, and the key rules of each record, for the record tests of this folder.

#include "model/languagedatamodel.h"
#include "model/membermodel.h"
#include "model/orderproductoptionmodel.h"
#include "model/posconfigmodel.h"
#include "model/pricedatamodel.h"
#include "model/profilecreditcardmodel.h"
#include "model/profileqrpaymentmodel.h"
#include "model/profilesettingmodel.h"
#include "model/responsedatamodel.h"
#include "model/transnameinfomodel.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace samples
{

using zelu::Json;

// Parses one literal into a Json. Every text-based builder goes through it, so each call yields
// its own value and edits made with one sample never reach the next one.
inline Json doc(const char *text)
{
    return Json::parse(text);
}

inline Json languageData()
{
    return doc(R"({"code":"th","name":"ชาเย็น"})");
}
inline Json transNameInfo()
{
    return doc(R"({"code":"th","isauto":false,"isdelete":true,"name":"คลังหลัก"})");
}
// The price appears in two forms: price is text and priceValue is a real. qty is written as 1.0 to
// match its real kind, and names holds two language entries so that list reading covers more than
// one item.
inline Json optionChoice()
{
    return doc(R"({"guid":"c-1","names":[{"code":"th","name":"หวานน้อย"},{"code":"en","name":"Less sweet"}],)"
               R"("price":"5","qty":1.0,"selected":true,"priceValue":5.5})");
}
// Holds two choices built from one choice sample. The second gets guid c-2 and selected false, so
// the entries differ and a written list that reorders or loses an entry no longer matches.
inline Json option()
{
    Json j = doc(
        R"({"guid":"g-1","choicetype":1,"maxselect":2,"minselect":0,"names":[{"code":"th","name":"ความหวาน"}]})");
    j["choices"] = Json::array({optionChoice(), optionChoice()});
    j["choices"][1]["guid"] = "c-2";
    j["choices"][1]["selected"] = false;
    return j;
}
inline Json price()
{
    return doc(R"({"keynumber":1,"price":35.0})");
}
// The data rows are plain objects with no record type of their own, and qty is the integer 2 in
// one row and the real 1.5 in the other, matching the anyList rule for data.
inline Json response()
{
    return doc(R"({"data":[{"tableno":"5","qty":2},{"tableno":"6","qty":1.5}]})");
}
inline Json memberAddress()
{
    return doc(R"({"phoneprimary":"0812345678","phonesecondary":"021234567"})");
}
// Unlike memberAddress, the nested billing address carries an empty phonesecondary, so empty text
// inside a child object is part of the round trip.
inline Json member()
{
    return doc(R"({"code":"M0001","names":[{"code":"th","name":"สมชาย"}],)"
               R"("addressforbilling":{"phoneprimary":"0812345678","phonesecondary":""}})");
}
inline Json companyImage()
{
    return doc(R"({"xorder":1,"uri":"https://files.example/shop/1.png"})");
}
// images lists xorder 2 before xorder 1, and emailStaffs is an empty list. A round trip that
// sorted images or dropped empty lists would change this document.
inline Json company()
{
    return doc(
        R"({"names":[{"code":"th","name":"ร้านชาดี"},{"code":"en","name":"Good Tea"}],"taxID":"0105551234567",)"
        R"("branchNames":[{"code":"th","name":"สาขาหลัก"}],"addresses":[{"code":"th","name":"1 ถนนสุขุมวิท"}],)"
        R"("phones":["021234567","0812345678"],"emailOwners":["owner@example.com"],"emailStaffs":[],)"
        R"("latitude":"13.7563","longitude":"100.5018","usebranch":true,"usedepartment":false,)"
        R"("images":[{"xorder":2,"uri":"https://files.example/b.png"},{"xorder":1,"uri":"https://files.example/a.png"}],)"
        R"("logo":"https://files.example/logo.png"})");
}
inline Json configSystem()
{
    return doc(
        R"({"vatrate":7.0,"vattypesale":1,"vattypepurchase":2,"inquirytypesale":0,"inquirytypepurchase":1,)"
        R"("headerreceiptpos":"ยินดีต้อนรับ","footerreciptpos":"ขอบคุณ"})");
}
inline Json profileBranch()
{
    return doc(R"({"guidfixed":"br-1","code":"B01","names":[{"code":"th","name":"สาขา 1"}]})");
}
// Built key by key rather than parsed, reusing company and configSystem. The second branch has an
// empty names list next to a filled one.
inline Json profile()
{
    Json j = Json::object();
    j["company"] = company();
    j["languagelist"] = Json::array({"th", "en"});
    j["configsystem"] = configSystem();
    j["branch"] = Json::array({profileBranch(), doc(R"({"guidfixed":"br-2","code":"B02","names":[]})")});
    return j;
}
// Sets every key of the QR record, including those whose rule is staysNull, so the complete form
// holds no nulls. posConfig and the provider tests start from this sample and then change or
// remove keys.
inline Json qrProvider()
{
    return doc(
        R"({"code":"QR01","bankcode":"KBANK","banknames":[{"code":"th","name":"กสิกรไทย"}],"bookbankcode":"001",)"
        R"("bookbanknames":[{"code":"th","name":"บัญชีร้าน"}],"bookbankimages":[{"xorder":1,"uri":"https://f/1.png"}],)"
        R"("isactive":true,"qrtype":131,"qrnames":[{"code":"th","name":"ไทยคิวอาร์"},{"code":"en","name":"Thai QR"}],)"
        R"("qrcode":"0812345678","logo":"https://f/logo.png","apikey":"k-1","accessCode":"a-1","bankcharge":"0",)"
        R"("billerCode":"b-1","billerID":"bid-1","closeQr":1,"customercharge":"0","guidfixed":"q-1",)"
        R"("merchantName":"Good Tea","storeID":"s-1","terminalID":"t-1","token":"tok-1"})");
}
inline Json bookBank()
{
    return doc(
        R"({"accountcode":"123-4-56789-0","accountname":"ร้านชาดี","bankbranch":"สีลม","bankcode":"SCB",)"
        R"("banknames":[{"code":"th","name":"ไทยพาณิชย์"}],"bookcode":"BK1","images":["https://f/a.png"],)"
        R"("names":[{"code":"th","name":"บัญชีออมทรัพย์"}],"passbook":"PB1"})");
}
// Shared by ProfileCreditCardModel and ProfileTransferModel, which take the same two keys.
// bookbank is the full bookBank sample.
inline Json cardAccount()
{
    Json j = Json::object();
    j["names"] = doc(R"([{"code":"th","name":"บัตรเครดิต"}])");
    j["bookbank"] = bookBank();
    return j;
}
inline Json posBranch()
{
    return doc(R"({"code":"B01","names":[{"code":"th","name":"สาขาหลัก"}]})");
}
inline Json location()
{
    Json j = doc(R"({"code":"L01"})");
    j["names"] = Json::array({transNameInfo()});
    return j;
}
inline Json warehouse()
{
    Json j = doc(R"({"code":"W01","guidfixed":"wh-1"})");
    j["names"] = Json::array({transNameInfo()});
    return j;
}
inline Json slip()
{
    return doc(
        R"({"code":"S-01","name":"ใบเสร็จ","formcode":"F01","formnames":[{"code":"th","name":"ฟอร์ม 1"}]})");
}
// Combines most other samples. slips holds two slip copies told apart by code, and qrcodes holds
// the QR sample and a copy with qrtype 100. creditcards holds one card account and transfers holds
// two identical ones, plus one location, one warehouse and one branch object.
inline Json posConfig()
{
    Json j = doc(R"({"code":"POS01","doccode":"INV","vattype":1,"vatrate":7.0,"docformatinv":"YYMM####",)"
                 R"("billheader":[{"code":"th","name":"หัวบิล"}],"billfooter":[{"code":"th","name":"ท้ายบิล"}],)"
                 R"("isejournal":true,"devicenumber":"D-7","isvatregister":true})");
    Json second = slip();
    second["code"] = "S-02";
    j["slips"] = Json::array({slip(), second});
    j["logourl"] = "https://files.example/pos-logo.png";
    Json promptPay = qrProvider();
    promptPay["qrtype"] = 100;
    j["qrcodes"] = Json::array({qrProvider(), promptPay});
    j["creditcards"] = Json::array({cardAccount()});
    j["transfers"] = Json::array({cardAccount(), cardAccount()});
    j["location"] = location();
    j["warehouse"] = warehouse();
    j["branch"] = posBranch();
    j["businesstype"] = 2;
    return j;
}

// What a key may hold and what its absence means.
enum class Kind { text, integer, real, flag, object, list, textList, anyList };
// The provider tests show two of these rules. A missing withDefault key such as token is read as
// empty text and written back as a string. A missing or null staysNull key is read as an empty
// optional and written back as null.
enum class Presence { required, withDefault, staysNull };

struct KeyRule {
    std::string key;
    Kind kind;
    Presence presence;
};

// A record under test: its complete sample and its key rules. `roundTrip` reads a document and
// writes the record back; empty when the read fails.
struct RecordCase {
    const char *name;
    Json sample;
    // In allRecords, each record's rules follow the order of the keys in its sample.
    std::vector<KeyRule> keys;
    // Returns an empty optional only when fromJson fails. Otherwise it returns the document that
    // toJson produced for the record just read.
    std::function<std::optional<Json>(const Json &)> roundTrip;
};

// Works for any T whose static fromJson returns a result with ok() and -> access to a record that
// has toJson. The lambda captures nothing, so each call is independent of the last.
template <typename T> std::function<std::optional<Json>(const Json &)> roundTripOf()
{
    return [](const Json &j) -> std::optional<Json> {
        auto r = T::fromJson(j);
        // r is dereferenced only after ok() holds, so a failed read never reaches toJson.
        if (!r.ok())
            return std::nullopt;
        return r->toJson();
    };
}

// Builds the list anew on each call, so every RecordCase gets freshly built samples. The short
// aliases only shorten the rule tables.
inline std::vector<RecordCase> allRecords()
{
    using K = Kind;
    constexpr auto R = Presence::required;
    constexpr auto D = Presence::withDefault;
    constexpr auto N = Presence::staysNull;
    using namespace zelu;
    // Some samples serve two records: languageData is read as both LanguageDataModel and
    // OrderProductLanguageNameModel, and cardAccount is read as both the card and the transfer
    // model, each pair with identical rules. TransNameInfoModel, ProfileSettingBranchModel and
    // PosConfigModel use withDefault for every key, ProfileCreditCardBookBankModel uses staysNull
    // for every key, and ProfileQrPaymentModel mixes all three presences.
    return {
        {"LanguageDataModel",
         languageData(),
         {{"code", K::text, R}, {"name", K::text, R}},
         roundTripOf<LanguageDataModel>()},
        {"OrderProductLanguageNameModel",
         languageData(),
         {{"code", K::text, R}, {"name", K::text, R}},
         roundTripOf<OrderProductLanguageNameModel>()},
        {"TransNameInfoModel",
         transNameInfo(),
         {{"code", K::text, D}, {"isauto", K::flag, D}, {"isdelete", K::flag, D}, {"name", K::text, D}},
         roundTripOf<TransNameInfoModel>()},
        {"OrderProductOptionChoiceModel",
         optionChoice(),
         {{"guid", K::text, R},
          {"names", K::list, R},
          {"price", K::text, R},
          {"qty", K::real, R},
          {"selected", K::flag, R},
          {"priceValue", K::real, R}},
         roundTripOf<OrderProductOptionChoiceModel>()},
        {"OrderProductOptionModel",
         option(),
         {{"guid", K::text, R},
          {"choicetype", K::integer, R},
          {"maxselect", K::integer, R},
          {"minselect", K::integer, R},
          {"names", K::list, R},
          {"choices", K::list, R}},
         roundTripOf<OrderProductOptionModel>()},
        {"PriceDataModel",
         price(),
         {{"keynumber", K::integer, R}, {"price", K::real, R}},
         roundTripOf<PriceDataModel>()},
        {"ResponseDataModel", response(), {{"data", K::anyList, R}}, roundTripOf<ResponseDataModel>()},
        {"MemberAddressForBillingModel",
         memberAddress(),
         {{"phoneprimary", K::text, R}, {"phonesecondary", K::text, R}},
         roundTripOf<MemberAddressForBillingModel>()},
        {"MemberModel",
         member(),
         {{"code", K::text, R}, {"names", K::list, R}, {"addressforbilling", K::object, R}},
         roundTripOf<MemberModel>()},
        {"ProfileSettingCompanyImageModel",
         companyImage(),
         {{"xorder", K::integer, R}, {"uri", K::text, R}},
         roundTripOf<ProfileSettingCompanyImageModel>()},
        {"ProfileSettingCompanyModel",
         company(),
         {{"names", K::list, R},
          {"taxID", K::text, R},
          {"branchNames", K::list, R},
          {"addresses", K::list, R},
          {"phones", K::textList, R},
          {"emailOwners", K::textList, R},
          {"emailStaffs", K::textList, R},
          {"latitude", K::text, R},
          {"longitude", K::text, R},
          {"usebranch", K::flag, R},
          {"usedepartment", K::flag, R},
          {"images", K::list, R},
          {"logo", K::text, N}},
         roundTripOf<ProfileSettingCompanyModel>()},
        {"ProfileSettingConfigSystemModel",
         configSystem(),
         {{"vatrate", K::real, R},
          {"vattypesale", K::integer, R},
          {"vattypepurchase", K::integer, R},
          {"inquirytypesale", K::integer, R},
          {"inquirytypepurchase", K::integer, R},
          {"headerreceiptpos", K::text, D},
          {"footerreciptpos", K::text, D}},
         roundTripOf<ProfileSettingConfigSystemModel>()},
        {"ProfileSettingBranchModel",
         profileBranch(),
         {{"guidfixed", K::text, D}, {"code", K::text, D}, {"names", K::list, D}},
         roundTripOf<ProfileSettingBranchModel>()},
        {"ProfileSettingModel",
         profile(),
         {{"company", K::object, R},
          {"languagelist", K::textList, R},
          {"configsystem", K::object, R},
          {"branch", K::list, R}},
         roundTripOf<ProfileSettingModel>()},
        {"ProfileQrPaymentModel",
         qrProvider(),
         {{"code", K::text, R},         {"bankcode", K::text, R},      {"banknames", K::list, R},
          {"bookbankcode", K::text, R}, {"bookbanknames", K::list, N}, {"bookbankimages", K::list, N},
          {"isactive", K::flag, R},     {"qrtype", K::integer, R},     {"qrnames", K::list, N},
          {"qrcode", K::text, R},       {"logo", K::text, R},          {"apikey", K::text, N},
          {"accessCode", K::text, N},   {"bankcharge", K::text, N},    {"billerCode", K::text, N},
          {"billerID", K::text, N},     {"closeQr", K::integer, N},    {"customercharge", K::text, N},
          {"guidfixed", K::text, N},    {"merchantName", K::text, N},  {"storeID", K::text, N},
          {"terminalID", K::text, N},   {"token", K::text, D}},
         roundTripOf<ProfileQrPaymentModel>()},
        {"ProfileCreditCardBookBankModel",
         bookBank(),
         {{"accountcode", K::text, N},
          {"accountname", K::text, N},
          {"bankbranch", K::text, N},
          {"bankcode", K::text, N},
          {"banknames", K::list, N},
          {"bookcode", K::text, N},
          {"images", K::textList, N},
          {"names", K::list, N},
          {"passbook", K::text, N}},
         roundTripOf<ProfileCreditCardBookBankModel>()},
        {"ProfileCreditCardModel",
         cardAccount(),
         {{"names", K::list, N}, {"bookbank", K::object, R}},
         roundTripOf<ProfileCreditCardModel>()},
        {"ProfileTransferModel",
         cardAccount(),
         {{"names", K::list, N}, {"bookbank", K::object, R}},
         roundTripOf<ProfileTransferModel>()},
        {"PosConfigBranchModel",
         posBranch(),
         {{"code", K::text, R}, {"names", K::list, R}},
         roundTripOf<PosConfigBranchModel>()},
        {"LocationModel",
         location(),
         {{"code", K::text, R}, {"names", K::list, R}},
         roundTripOf<LocationModel>()},
        {"WarehouseModel",
         warehouse(),
         {{"code", K::text, R}, {"guidfixed", K::text, R}, {"names", K::list, R}},
         roundTripOf<WarehouseModel>()},
        {"PosConfigSlipModel",
         slip(),
         {{"code", K::text, R}, {"name", K::text, R}, {"formcode", K::text, R}, {"formnames", K::list, R}},
         roundTripOf<PosConfigSlipModel>()},
        {"PosConfigModel",
         posConfig(),
         {{"code", K::text, D},
          {"doccode", K::text, D},
          {"vattype", K::integer, D},
          {"vatrate", K::real, D},
          {"docformatinv", K::text, D},
          {"billheader", K::list, D},
          {"billfooter", K::list, D},
          {"isejournal", K::flag, D},
          {"devicenumber", K::text, D},
          {"isvatregister", K::flag, D},
          {"slips", K::list, D},
          {"logourl", K::text, D},
          {"qrcodes", K::list, D},
          {"creditcards", K::list, D},
          {"transfers", K::list, D},
          {"location", K::object, D},
          {"warehouse", K::object, D},
          {"branch", K::object, D},
          {"businesstype", K::integer, D}},
         roundTripOf<PosConfigModel>()},
    };
}

} // namespace samples
