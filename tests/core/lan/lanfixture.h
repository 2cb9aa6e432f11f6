#pragma once

// What the local network tests share: a store of their own, the server on loopback at a free
// port, and a few catalogue and table rows.

#include "lan/devicemodels.h"
#include "lan/lanhooks.h"
#include "lan/lanpolicy.h"
#include "lan/lanstore.h"
#include "lan/localnetwork.h"
#include "lan/localserver.h"
#include "peer/peerstandin.h"

#include "common/appstate.h"
#include "common/translation.h"
#include "model/posconfigmodel.h"
#include "order/holdresults.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/entities/productbarcodestatusobjectboxstruct.h"
#include "store/entities/staffclientobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
#include "store/entities/userlogin.h"
#include "store/storeopen.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace zelu::lan::testing
{

inline QTemporaryDir &docsDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Opens the store for `shop` and starts the server on 127.0.0.1; call once per test program.
inline bool startLan(const QString &shop)
{
    if (!docsDir().isValid())
        return false;
    qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(docsDir().path()));
    appState().shopId = shop;
    appState().deviceId = QStringLiteral("terminal-1");
    installOrderEngine();
    if (!objectBoxInit(terminalModel()).ok())
        return false;
    installLocalNetwork();
    lanSettings().serverPort = 0;
    appState().loginSuccess = true;
    return startServer(QStringLiteral("127.0.0.1")).ok();
}

// Empties the store, the device lists and the pairing state between tests.
// A till that bills tables: the server and store of startLan, bill numbers in the shop's form,
// a cashier signed in and the cashier's texts in English.
inline bool startTill(const QString &shop)
{
    if (!startLan(shop))
        return false;
    posConfig().doccode = QStringLiteral("POS");
    posConfig().docformatinv = QStringLiteral("YYMM-####");
    EmployeeObjectBoxStruct cashier;
    cashier.code = QStringLiteral("E01");
    cashier.name = QStringLiteral("สมศรี");
    userLogin() = cashier;
    if (!loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json")).ok())
        return false;
    appState().userLanguage = QStringLiteral("en");
    languageSelect();
    return true;
}

// An amount as the bills and receipts write it.
inline QString baht(double amount)
{
    return QString::number(amount, 'f', 2);
}

inline void resetLan()
{
    QVERIFY(objectBoxStore()->removeAllObjects().ok());
    customerDisplayDeviceList().clear();
    posRemoteDeviceList().clear();
    staffClientList().clear();
    staffPairingCode().clear();
    pairingGuard().clear();
    lanHooks() = LanHooks{};
    appState().loginSuccess = true;
    appState().activeHoldCode = QStringLiteral("0");
}

// A peer at its own loopback address (127.0.0.<n>) talking to the running server.
inline std::unique_ptr<standin::PeerStandIn> peerAt(int n)
{
    auto peer = std::make_unique<standin::PeerStandIn>(QHostAddress(QStringLiteral("127.0.0.%1").arg(n)));
    peer->setTerminal(QHostAddress::LocalHost, localServer()->port());
    return peer;
}

// Pairs the peer as a staff device with a fresh code, as a cashier would: the pairing page is
// opened for it and closed again.
inline bool pairStaff(standin::PeerStandIn &peer, const QString &guid = QStringLiteral("staff-1"))
{
    const QString code = newStaffPairingCode();
    const auto reply =
        peer.postAndWait(QStringLiteral("register_staff_device"),
                         json::dumpText(SyncStaffDeviceModel{guid, QStringLiteral("Tablet"),
                                                             peer.ownAddress().toString(), code}
                                            .toJson()));
    closeStaffPairing();
    const QString host = peer.ownAddress().toString();
    return reply.status == 200 && std::any_of(staffClientList().cbegin(), staffClientList().cend(),
                                              [&](const auto &c) { return c.client_ip == host; });
}

// The registration of a device with the pairing page's code beside the record.
inline QString withCode(const QString &deviceJson, const QString &code)
{
    Json j = json::parse(deviceJson).value();
    j["securityCode"] = json::str(code);
    return json::dumpText(j);
}

// Registers the peer as a remote terminal or a customer display (`command`) with the code of a
// freshly opened pairing page, and closes the page again.
inline bool registerDevice(standin::PeerStandIn &peer, const QString &command, const QString &deviceJson)
{
    const QString code = newStaffPairingCode();
    const auto reply = peer.postAndWait(command, withCode(deviceJson, code));
    closeStaffPairing();
    return reply.status == 200;
}

inline ProductBarcodeObjectBoxStruct product(const QString &barcode, double price, const QString &name)
{
    ProductBarcodeObjectBoxStruct p;
    p.barcode = barcode;
    p.names = QStringLiteral(R"([{"code":"th","name":"%1"}])").arg(name);
    p.guid_fixed = QStringLiteral("g-") + barcode;
    p.unit_code = QStringLiteral("EA");
    p.unit_names = QStringLiteral(R"([{"code":"th","name":"จาน"}])");
    p.prices = QStringLiteral(R"([{"keynumber":1,"price":%1}])").arg(price);
    p.options_json = QStringLiteral("null");
    return p;
}

inline void addProducts()
{
    std::vector<ProductBarcodeObjectBoxStruct> items{
        product(QStringLiteral("1001"), 50, QStringLiteral("ข้าวผัด")),
        product(QStringLiteral("1002"), 80, QStringLiteral("ต้มยำ")),
        product(QStringLiteral("1003"), 20, QStringLiteral("ชาเย็น"))};
    QVERIFY(putAll(items).ok());
}

inline TableProcessObjectBoxStruct tableRow(const QString &number, std::int64_t status = 1)
{
    TableProcessObjectBoxStruct t;
    t.guidfixed = QStringLiteral("tb-") + number;
    t.number = number;
    t.table_status = status;
    t.qr_code = QStringLiteral("ticket") + number;
    return t;
}

inline std::int64_t addTable(const QString &number, std::int64_t status = 1)
{
    TableProcessObjectBoxStruct t = tableRow(number, status);
    auto id = putOne(t);
    return id ? *id : -1;
}

template <class T> std::int64_t countOf()
{
    auto box = boxOf<T>();
    auto n = box ? box->count() : Result<std::int64_t>(box.error());
    return n ? *n : -1;
}

} // namespace zelu::lan::testing
