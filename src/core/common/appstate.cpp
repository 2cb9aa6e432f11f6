/*
 * Holds the process-wide AppState and the helpers that read it: enumeration texts, edition names,
 * the logo path, the version label and a random PIN. appState() builds the single instance on its
 * first call, and every function here that needs configuration reads it through that call. So
 * posVersion and applicationDocumentsDirectory must be set before getAppVersion or
 * getShopLogoPathName is used.
 */
#include "appstate.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#ifndef ZELU_BUILD_NUMBER
// Used when the build passes no build number, so the version label ends in "+1".
#define ZELU_BUILD_NUMBER "1"
#endif

namespace zelu {

QString enumText(PosScreenModeEnum v)
{
    return QStringLiteral("PosScreenModeEnum.") +
           (v == PosScreenModeEnum::posSale ? QStringLiteral("posSale") : QStringLiteral("posReturn"));
}

QString enumText(TableManagerEnum v)
{
    return QStringLiteral("TableManagerEnum.") +
           (v == TableManagerEnum::openTable ? QStringLiteral("openTable") : QStringLiteral("moveTable"));
}

QString enumText(DeviceModeEnum v)
{
    // Indexed by the enumeration's underlying value, so this order must follow the declaration of
    // DeviceModeEnum: none is 0 and macosDesktop is 7.
    static const char *names[] = {"none", "iphone", "androidPhone", "androidTablet",
                                  "ipad", "windowsDesktop", "linuxDesktop", "macosDesktop"};
    return QStringLiteral("DeviceModeEnum.") + QLatin1String(names[int(v)]);
}

QString appNameOf(PosVersionEnum v)
{
    switch (v) {
    case PosVersionEnum::pos:
        return QStringLiteral("Zelu Pos");
    case PosVersionEnum::restaurant:
        return QStringLiteral("Zelu Pos Restaurant");
    case PosVersionEnum::brenz:
        return QStringLiteral("Brenz Pos");
    // qarnMobile, the one value not named above, takes this branch.
    default:
        return QStringLiteral("Qarn Mobile Pos");
    }
}

QString editionWordOf(PosVersionEnum v)
{
    switch (v) {
    case PosVersionEnum::pos:
        return QStringLiteral("POS");
    case PosVersionEnum::restaurant:
        return QStringLiteral("Restaurant");
    case PosVersionEnum::brenz:
        return QStringLiteral("BRENZ POS");
    default:
        return QStringLiteral("QARN Mobile POS");
    }
}

AppState &appState()
{
    static AppState state;
    return state;
}

QString getShopLogoPathName() { return appState().applicationDocumentsDirectory + QStringLiteral("/logo.png"); }

QString getAppVersion()
{
    // An empty application version reads as 1.0.0, so with the restaurant edition and the default
    // build number the label is "Restaurant 1.0.0+1".
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral("1.0.0");
    return editionWordOf(appState().posVersion) + QLatin1Char(' ') + version + QLatin1Char('+') +
           QStringLiteral(ZELU_BUILD_NUMBER);
}

QString generateRandomPin()
{
    QString pin;
    pin.reserve(8);
    for (int i = 0; i < 8; ++i)
        pin += QChar(u'0' + QRandomGenerator::system()->bounded(10));
    return pin;
}

} // namespace zelu
