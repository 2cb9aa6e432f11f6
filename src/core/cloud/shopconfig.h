#pragma once

#include "common/result.h"

#include <QObject>
#include <QString>

#include <functional>

namespace zelu::cloud
{

// Settings key of the last POS setting that was read completely, kept with the shop and device it
// belongs to, so that a terminal that cannot reach the back office at start still sells with its
// own VAT, bill numbering and branch instead of empty defaults.
inline const QString kPosSettingKey = QStringLiteral("pos_setting");

// The loads of the printing subsystem that the configuration runs in its turn. Printing installs
// them; until then they are skipped.
struct ShopConfigHooks {
    std::function<void(QObject *context, std::function<void()> done)> loadPrinter;
    std::function<void()> loadFormDesign;
};
ShopConfigHooks &shopConfigHooks();

// Loads the configuration of the shop selected in the back office into the application-wide
// state: the shop id, the local store of that shop (opened before anything reads it), the shop
// profile (stored under "profile" and read back from there, so a failed settings or branch call
// leaves the stored one in force), then loadConfig. Fails only when the shop cannot be fetched or
// no profile can be read back; loadConfig does not run then.
void getProfile(QObject *context, std::function<void(VoidResult)> done);

// The POS setting, the printers, the receipt forms and the employees, each in turn; a failure of
// one is logged and the next still runs.
void loadConfig(QObject *context, std::function<void()> done);

// The enrolment values from the preferences, then the POS setting of this terminal with its branch
// code and logo. A failed fetch keeps the last good POS setting (the stored copy when none was
// loaded yet) and is reported.
void loadDeviceConfigFromServer(QObject *context, std::function<void(VoidResult)> done);

// Replaces the stored employees with the back office's list in one store transaction, each
// password kept only as a salted hash. The list is read completely first: a failed fetch or a
// malformed employee leaves the table as it was.
void loadEmployee(QObject *context, std::function<void(VoidResult)> done);

} // namespace zelu::cloud
