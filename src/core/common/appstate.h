#pragma once

#include "keyvaluestore.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace zelu {

enum class Flavor { ZELUPOS, QARNMOBILESALES };
enum class PosVersionEnum { pos, restaurant, brenz, qarnMobile };
enum class AppModeEnum { posTerminal };
enum class DeviceModeEnum { none, iphone, androidPhone, androidTablet, ipad, windowsDesktop, linuxDesktop, macosDesktop };
enum class PosScreenModeEnum { posSale, posReturn };
enum class TableManagerEnum { openTable, moveTable };
enum class PosScreenNewDataStyleEnum { addLastLine };

// The document mode of a sale screen: 1 sale, 2 return.
inline int docModeOf(PosScreenModeEnum mode) { return mode == PosScreenModeEnum::posSale ? 1 : 2; }

// "PosScreenModeEnum.posSale" and the like: how the enumerations print.
QString enumText(PosScreenModeEnum v);
QString enumText(TableManagerEnum v);
QString enumText(DeviceModeEnum v);

// Application name and edition word of the version label, by edition.
QString appNameOf(PosVersionEnum v);
QString editionWordOf(PosVersionEnum v);

// The terminal's configuration and sign-in state, one instance for the life of the process.
// Records that belong to a subsystem (the POS settings, the open store, the hold results) are
// kept by that subsystem; this holds the plain values every subsystem reads.
struct AppState {
    Flavor appFlavor = Flavor::ZELUPOS;
    QString appName;
    PosVersionEnum posVersion = PosVersionEnum::restaurant;
    AppModeEnum appMode = AppModeEnum::posTerminal;
    DeviceModeEnum deviceMode = DeviceModeEnum::none;
    PosScreenNewDataStyleEnum posScreenNewDataStyle = PosScreenNewDataStyleEnum::addLastLine;
    QString userLanguage = QStringLiteral("th");

    // The key-value settings and the preferences; set by start-up before anything reads them.
    std::shared_ptr<KeyValueStore> appStorage;
    std::shared_ptr<KeyValueStore> preferences;
    QString applicationDocumentsDirectory;

    bool loginSuccess = false;
    QString shopId;
    QString branchCode;
    QString deviceId;
    QString posTerminalPinCode;
    QString posTerminalToken;

    bool orderOnlineRunning = false;
    bool syncProcessRunning = false;
    int syncInterval = 1; // ticks of 10 s, 1 to 10
    bool networkAvailable = false;
    bool fullScreenMode = false;
    QString activeHoldCode = QStringLiteral("0");

    QStringList driversAvailableList; // product names of the card terminals found
    QStringList errorMessage;         // shown once as a banner by the sale screen
};

AppState &appState();

// "<documents>/logo.png": the one file that holds the shop logo.
QString getShopLogoPathName();
// The edition word, a blank, the application version, "+" and the build number.
QString getAppVersion();
// Eight random decimal digits, leading zeros kept.
QString generateRandomPin();

} // namespace zelu
