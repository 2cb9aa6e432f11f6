/*
 * Brings the shop's data down from the back office after sign-in and puts it into force.
 * getProfile takes the shop id from the shop reply and opens the local store. fetchProfile then
 * reads the settings and branches, stores the profile and downloads its logo. The stored profile
 * is put in force whether or not that refresh worked, and loadConfig follows: it loads the POS
 * setting, then runs the printer hook, the form-design hook and the employee load in that order,
 * logging failures and always finishing. A POS setting that cannot be fetched falls back to the
 * last good one kept. Employee PINs are hashed across event-loop turns, and a newer load overtakes
 * an older one through a shared generation count.
 */
#include "shopconfig.h"

#include "employeepins.h"

#include "apirepository.h"
#include "employeemodel.h"
#include "logodownload.h"

#include "common/appstate.h"
#include "common/errorreport.h"
#include "common/log.h"
#include "model/posconfigmodel.h"
#include "model/profilesettingmodel.h"
#include "store/entities/terminalmodel.h"
#include "store/helpers/cataloguehelpers.h"
#include "store/storeopen.h"

#include <QHash>
#include <QTimer>

#include <memory>
#include <vector>

namespace zelu::cloud
{

namespace
{

// The key under which the shop profile is kept in app storage; fetchProfile writes it and
// readStoredProfile reads it back.
const QString kProfileKey = QStringLiteral("profile");

// What the log may say of a failure: its kind, never a reply, a setting or a password.
QString kindOf(const Error &error)
{
    // A failure without a code is logged as "failure".
    return error.code.isEmpty() ? QStringLiteral("failure") : error.code;
}

KeyValueStore *settings()
{
    // This can be null when no app storage is set, so callers test it before use.
    return appState().appStorage.get();
}

QString preference(const char *key)
{
    const auto &prefs = appState().preferences;
    // The result is empty both when there are no preferences and when the key is absent, so
    // callers cannot tell the two apart.
    return prefs ? prefs->text(QString::fromLatin1(key)).value_or(QString()) : QString();
}

// The entries of the shop settings: the company, the language list and the system settings; a
// later entry of the same code replaces an earlier one, other codes are skipped.
Result<ProfileSettingModel> readSettings(const Json &data)
{
    // The checks inside throw json::ReadError, and the guard named "shop settings" gives the
    // result. An entry must hold code and body as texts even when its code is one that is skipped,
    // so one malformed entry of any code fails the whole read.
    return json::guard("shop settings", [&] {
        if (!data.is_array())
            throw json::ReadError("data", "the shop settings are not a list");
        ProfileSettingModel profile;
        for (const Json &entry : data) {
            const QString code = json::requireText(entry, "code");
            const QString body = json::requireText(entry, "body");
            if (code != QLatin1String("company") && code != QLatin1String("ConfigLanguage") &&
                code != QLatin1String("ConfigSystem"))
                continue;
            // The body is JSON text of its own and is parsed a second time; a body that is not
            // JSON names its code in the error.
            auto decoded = json::parse(body);
            if (!decoded.ok())
                throw json::ReadError("body", "the body of \"" + code.toStdString() + "\" is not JSON");
            if (code == QLatin1String("company")) {
                auto company = ProfileSettingCompanyModel::fromJson(*decoded);
                if (!company.ok())
                    throw json::ReadError("company", company.error().message.toStdString());
                profile.company = std::move(company).value();
            } else if (code == QLatin1String("ConfigLanguage")) {
                json::requireObject(*decoded, "ConfigLanguage");
                QStringList languages;
                // A language entry that is not a text fails the whole read instead of being
                // skipped.
                for (const Json &language : json::requireArray(*decoded, "languageList")) {
                    if (!language.is_string())
                        throw json::ReadError("languageList", "a language code is not a text");
                    languages.append(json::qstr(language.get<std::string>()));
                }
                profile.languagelist = languages;
            } else {
                auto system = ProfileSettingConfigSystemModel::fromJson(*decoded);
                if (!system.ok())
                    throw json::ReadError("ConfigSystem", system.error().message.toStdString());
                profile.configsystem = std::move(system).value();
            }
        }
        return profile;
    });
}

Result<QList<ProfileSettingBranchModel>> readBranches(const Json &data)
{
    // The first branch that does not read fails the whole list, so a partial branch list is never
    // returned.
    if (!data.is_array())
        return makeError(QStringLiteral("json"), QStringLiteral("the branches are not a list"));
    QList<ProfileSettingBranchModel> branches;
    for (const Json &element : data) {
        auto branch = ProfileSettingBranchModel::fromJson(element);
        if (!branch.ok())
            return branch.error();
        branches.append(std::move(branch).value());
    }
    return branches;
}

Result<ProfileSettingModel> readStoredProfile()
{
    // Missing storage and a missing stored object both give "profile.missing"; a stored object
    // that does not read gives the model's error.
    const auto stored = settings() ? settings()->value(kProfileKey) : std::nullopt;
    if (!stored || !stored->is_object())
        return makeError(QStringLiteral("profile.missing"),
                         QStringLiteral("no shop profile has been stored"));
    return ProfileSettingModel::fromJson(*stored);
}

// Settings, branches, the profile stored and made current, then the company logo.
void fetchProfile(QObject *context, std::function<void(VoidResult)> done)
{
    // Each request starts only after the previous reply has read well. Any failure ends with
    // done(error) before anything is stored.
    ApiRepository().getProfileSetting(context, [context, done](Result<ApiResponse> settingsReply) {
        if (!settingsReply.ok())
            return done(settingsReply.error());
        auto profile = readSettings(settingsReply->data);
        if (!profile.ok())
            return done(profile.error());
        ApiRepository().getProfileSBranch(context, [context, done, profile = std::move(profile).value()](
                                                       Result<ApiResponse> branchReply) mutable {
            if (!branchReply.ok())
                return done(branchReply.error());
            auto branches = readBranches(branchReply->data);
            if (!branches.ok())
                return done(branches.error());
            profile.branch = std::move(branches).value();
            if (!settings())
                return done(makeError(QStringLiteral("settings"), QStringLiteral("no settings store")));
            // The profile is written to storage before it is made current, so a failed write
            // leaves both the stored and the current profile unchanged.
            if (auto written = settings()->setValue(kProfileKey, profile.toJson()); !written.ok())
                return done(written);
            profileSetting() = profile;

            const QString logo = profile.company.logo.value_or(QString());
            // A profile without a logo ends here with success.
            if (logo.isEmpty())
                return done({});
            // A logo that fails to download is only logged; the profile fetch still succeeds.
            downloadLogo(logo, getShopLogoPathName(), context, [done](VoidResult saved) {
                if (!saved.ok())
                    qCWarning(lcCloud).noquote()
                        << "the company logo was not replaced:" << saved.error().message;
                done({});
            });
        });
    });
}

// The last good POS setting stored for this shop and device, if any.
std::optional<PosConfigModel> storedPosSetting()
{
    const auto stored = settings() ? settings()->value(kPosSettingKey) : std::nullopt;
    if (!stored || !stored->is_object())
        return std::nullopt;
    // The stored setting counts only when its shop id and device id equal the current ones,
    // compared as JSON strings. A setting kept for another shop or device, or one that no longer
    // reads, gives nothing.
    const auto shop = stored->find("shopid");
    const auto device = stored->find("deviceid");
    const auto setting = stored->find("setting");
    if (shop == stored->end() || device == stored->end() || setting == stored->end() ||
        *shop != Json(appState().shopId.toStdString()) || *device != Json(appState().deviceId.toStdString()))
        return std::nullopt;
    auto read = PosConfigModel::fromJson(*setting);
    if (!read.ok())
        return std::nullopt;
    return std::move(read).value();
}

void keepPosSetting(const PosConfigModel &setting)
{
    // Without storage the setting is simply not kept.
    if (!settings())
        return;
    Json stored = Json::object();
    stored["shopid"] = json::str(appState().shopId);
    stored["deviceid"] = json::str(appState().deviceId);
    // The setting is kept together with the shop and device it belongs to, which storedPosSetting
    // checks.
    stored["setting"] = setting.toJson();
    if (auto written = settings()->setValue(kPosSettingKey, stored); !written.ok())
        qCWarning(lcCloud).noquote() << "the POS setting could not be kept for the next start:"
                                     << kindOf(written.error());
}

void posSettingFailed(const Error &error)
{
    // The note names only the failure's kind, and it goes both to the log and to the error report.
    QString note = QStringLiteral("POS setting not refreshed (") + kindOf(error) + QStringLiteral(")");
    if (auto stored = storedPosSetting()) {
        posConfig() = std::move(*stored);
        // The branch code follows the setting now in force, just as after a good fetch.
        appState().branchCode = posConfig().branch.code;
        note += QStringLiteral("; the last good one is in force");
    } else {
        note += QStringLiteral("; no earlier one is known");
    }
    qCWarning(lcCloud).noquote() << note;
    sendErrorToDevTeam(QStringLiteral("shopconfig->loadDeviceConfigFromServer"), note);
}

} // namespace

ShopConfigHooks &shopConfigHooks()
{
    // One set of hooks serves the whole process; each hook may be unset, and callers then skip it.
    static ShopConfigHooks hooks;
    return hooks;
}

void getProfile(QObject *context, std::function<void(VoidResult)> done)
{
    ApiRepository().getProfileShop(context, [context, done](Result<ApiResponse> shop) {
        if (!shop.ok())
            return done(shop.error());
        const Json &data = shop->data;
        // The shop id must be a string under "guidfixed" in an object; anything else ends with a
        // kFormat error before the store is opened.
        const auto key = data.is_object() ? data.find("guidfixed") : data.end();
        if (!data.is_object() || key == data.end() || !key->is_string())
            return done(
                makeError(errors::kFormat, QStringLiteral("the shop reply holds no \"guidfixed\" text")));
        appState().shopId = json::qstr(key->get<std::string>());

        // The store is open before the printers and the employees below are read and written;
        // its check walks it in a child while the screen goes on.
        objectBoxInitAsync(terminalModel(), context, [context, done](VoidResult opened) {
            // A store that did not open is only logged, and the chain goes on.
            if (!opened.ok())
                qCWarning(lcCloud).noquote() << "the local store did not open:" << kindOf(opened.error());
            fetchProfile(context, [context, done](VoidResult fetched) {
                if (!fetched.ok())
                    qCWarning(lcCloud).noquote() << QStringLiteral("the shop profile was not refreshed (") +
                                                        kindOf(fetched.error()) +
                                                        QStringLiteral("); the stored one stays in force");
                // The profile is read back from storage in both cases. After a good fetch it is
                // the one just written; after a failed fetch it is the last one kept. With
                // neither, done gets "profile.missing" and loadConfig does not run.
                auto stored = readStoredProfile();
                if (!stored.ok())
                    return done(stored.error());
                profileSetting() = std::move(stored).value();
                loadConfig(context, [done] { done({}); });
            });
        });
    });
}

void loadConfig(QObject *context, std::function<void()> done)
{
    qCInfo(lcCloud).noquote() << "Shop ID :" << appState().shopId;
    // A failed POS setting is logged and the chain goes on; done is called with no result once
    // every step has run.
    loadDeviceConfigFromServer(context, [context, done](VoidResult device) {
        if (!device.ok())
            qCWarning(lcCloud).noquote() << "POS setting:" << kindOf(device.error());
        // Form design and employees run only after the printer hook calls this continuation, or at
        // once when no printer hook is set.
        auto afterPrinters = [context, done] {
            if (shopConfigHooks().loadFormDesign)
                shopConfigHooks().loadFormDesign();
            loadEmployee(context, [done](VoidResult employees) {
                if (!employees.ok())
                    qCWarning(lcCloud).noquote() << "employees not replaced:" << kindOf(employees.error())
                                                 << employees.error().message;
                done();
            });
        };
        if (shopConfigHooks().loadPrinter)
            shopConfigHooks().loadPrinter(context, afterPrinters);
        else
            afterPrinters();
    });
}

void loadDeviceConfigFromServer(QObject *context, std::function<void(VoidResult)> done)
{
    AppState &s = appState();
    // The PIN code, token and device id are read from preferences on every call, each becoming
    // empty when absent; the device id is then sent with the request.
    s.posTerminalPinCode = preference("pos_terminal_pin_code");
    s.posTerminalToken = preference("pos_terminal_token");
    s.deviceId = preference("pos_device_id");

    ApiRepository().getPosSetting(s.deviceId, context, [context, done](Result<ApiResponse> reply) {
        if (!reply.ok()) {
            // A failed request and a reply that does not read both put the last good setting in
            // force before done gets the error.
            posSettingFailed(reply.error());
            return done(reply.error());
        }
        // A reply whose data is not an object is a kFormat error and is not read further.
        auto setting =
            reply->data.is_object()
                ? PosConfigModel::fromJson(reply->data)
                : Result<PosConfigModel>(makeError(errors::kFormat, QStringLiteral("no POS setting object")));
        if (!setting.ok()) {
            posSettingFailed(setting.error());
            return done(setting.error());
        }
        posConfig() = std::move(setting).value();
        appState().branchCode = posConfig().branch.code;
        // Only a setting that read well is kept as the last good one.
        keepPosSetting(posConfig());

        if (posConfig().logourl.isEmpty())
            return done({});
        // The logo goes to the same path as the company logo. In the getProfile chain,
        // fetchProfile has already finished downloading that logo by now, so a POS logo replaces
        // it.
        downloadLogo(posConfig().logourl, getShopLogoPathName(), context, [done](VoidResult saved) {
            if (!saved.ok())
                qCWarning(lcCloud).noquote() << "the POS logo was not replaced:" << saved.error().message;
            done({});
        });
    });
}

namespace
{

// A staff list on its way into the store. Its PINs become sign-in hashes a bounded number of
// rounds a turn of the event loop, so that neither a long list nor one hash holds the screen.
struct StaffLoad {
    // Rows in the back office's order; pins holds each row's PIN at the same index.
    std::vector<EmployeeObjectBoxStruct> rows;
    QStringList pins;               // the back office's PINs by row, each dropped once hashed
    QHash<QString, QString> stored; // the hashes the store holds, by guidfixed
    // The index of the row being hashed; every row before it is done.
    std::size_t next = 0;
    std::optional<PinHashJob> job; // the hash of rows[next] under way
    // The count this load was given; the load is stale once staffLoadGeneration has moved past it.
    int generation = 0;
    // Called once: with the store's result, with an error, or with success when the load is
    // overtaken.
    std::function<void(VoidResult)> done;
};

// Raised by every load, so that a load overtaken by a newer one does not write an older list
// after it.
int &staffLoadGeneration()
{
    static int generation = 0;
    return generation;
}

void storeStaff(const std::shared_ptr<StaffLoad> &load)
{
    if (load->generation != staffLoadGeneration())
        return load->done({}); // a newer list is on its way
    QStringList guids;
    for (const EmployeeObjectBoxStruct &row : load->rows)
        guids.append(row.guidfixed);
    // employeePinHashes gets the guids of the new list before the store write is tried.
    employeePinHashes().keepOnly(guids);
    store::Store *store = objectBoxStore();
    if (!store)
        return load->done(storeNotOpen());
    // One transaction: a list the store refuses leaves the previous employees in place.
    load->done(store->runInWriteTransaction([&load]() -> VoidResult {
        // Everything is deleted, then the new rows are inserted; the first failure is the
        // transaction's result.
        if (auto cleared = employeeHelper().deleteAll(); !cleared.ok())
            return cleared;
        return employeeHelper().insertMany(load->rows);
    }));
}

void hashStaffStep(const std::shared_ptr<StaffLoad> &load, QObject *context)
{
    if (load->generation != staffLoadGeneration())
        return load->done({}); // a newer list is on its way: its hashes are the ones kept
    // One budget of rounds serves the whole turn, so several short hashes can finish in one turn
    // while a long one spans several turns.
    int rounds = kPinHashRoundsPerTurn;
    while (load->next < load->rows.size() && rounds > 0) {
        EmployeeObjectBoxStruct &row = load->rows[load->next];
        QString &pin = load->pins[qsizetype(load->next)];
        // A job is begun only for a row with none under way. It gets the row, its PIN and the hash
        // the store held for its guid, if there was one.
        if (!load->job)
            load->job = employeePinHashes().begin(row, pin, load->stored.value(row.guidfixed));
        // When begin gives no job, the row needs no hashing and counts as done. A job that has not
        // finished stays in load->job for the next turn.
        if (load->job && !load->job->advance(rounds))
            break; // the next turn
        load->job.reset();
        // The plain PIN is dropped as soon as its row is done.
        pin = QString();
        ++load->next;
    }
    // The list goes into the store in a turn of its own, after the last hash.
    if (load->next < load->rows.size())
        QTimer::singleShot(0, context, [load, context] { hashStaffStep(load, context); });
    else
        QTimer::singleShot(0, context, [load] { storeStaff(load); });
}

} // namespace

void loadEmployee(QObject *context, std::function<void(VoidResult)> done)
{
    ApiRepository().getEmployeeList(context, [context, done](Result<ApiResponse> reply) {
        if (!reply.ok())
            return done(reply.error());
        auto employees = readEmployeeList(reply->data);
        if (!employees.ok())
            return done(employees.error());

        auto load = std::make_shared<StaffLoad>();
        // The load is numbered when its list arrives, so of two overlapping loads the later reply
        // wins.
        load->generation = ++staffLoadGeneration();
        load->done = done;
        load->rows.reserve(std::size_t(employees->size()));
        for (const EmployeeModel &e : *employees) {
            EmployeeObjectBoxStruct row;
            row.guidfixed = e.guidfixed;
            row.code = e.code;
            row.email = e.email;
            row.is_enabled = e.isenabled;
            row.is_use_pos = e.isusepos;
            row.name = e.name;
            row.profile_picture = e.profilepicture;
            load->rows.push_back(std::move(row));
            // The PIN is held apart from the row, at the same index, until it is hashed.
            load->pins.append(e.pincode);
        }
        // Only a new employee or a changed PIN is hashed again; a PIN the store's hash of an
        // earlier run still checks keeps that hash.
        if (objectBoxStore())
            if (auto stored = employeeHelper().select(QString()); stored.ok())
                for (const EmployeeObjectBoxStruct &e : *stored)
                    if (!e.guidfixed.isEmpty())
                        load->stored.insert(e.guidfixed, e.pin_code);
        // Hashing starts on a later turn. Without an open store no earlier hashes were collected,
        // so every PIN is hashed anew.
        QTimer::singleShot(0, context, [load, context] { hashStaffStep(load, context); });
    });
}

} // namespace zelu::cloud
