#pragma once

#include "common/json.h"
#include "common/result.h"

#include <QString>

namespace zelu::standin
{

// The sample records of one small restaurant that the stand-in serves, read from the JSON files of
// a data folder. Held in memory; what the terminal changes (a password, the selected shop) lives
// until the next reset.
struct StandInData {
    Json account;  // "token", "user", "selectedShop", "shops"
    Json settings; // list of {"code", "body": object}
    Json branches;
    Json posSettings; // device id -> POS setting
    Json employees;
    Json members;
    Json categories;
    Json products;
    Json banks;
    Json tables;
    Json kitchens;
    Json buffetModes;

    QString imagesDir;

    static QString defaultDir();
    static Result<StandInData> load(const QString &dir);
};

// Replaces "{{base}}" in every text of a document by the stand-in's own address.
Json withBase(const Json &value, const QString &baseUrl);

} // namespace zelu::standin
