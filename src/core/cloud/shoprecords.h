#pragma once

#include "common/json.h"
#include "common/result.h"

#include <QHashFunctions>
#include <QString>

namespace zelu::cloud
{

// A shop as the back office's shop endpoint gives it. `guidfixed` is the shop's key; a missing or
// null member reads as its empty value, a present member of another kind fails the read.
struct Shop {
    QString shopid;
    QString guidfixed;
    QString name;
    QString name1;
    QString branchcode;
    qint64 role = 0;
    bool isfavorite = false;
    QString lastaccessedat;

    Json toJson() const;
    static Result<Shop> fromJson(const Json &j);
    bool operator==(const Shop &) const = default;
    QString toString() const;
};

// One entry of the list of shops open to the cloud user; `shopid` carries the shop's key.
struct ShopUser {
    QString shopid;
    QString name;
    QString branchcode;
    qint64 role = 0;
    bool isfavorite = false;
    QString lastaccessedat;

    Json toJson() const;
    static Result<ShopUser> fromJson(const Json &j);
    bool operator==(const ShopUser &) const = default;
    QString toString() const;
};

size_t qHash(const Shop &shop, size_t seed = 0);
size_t qHash(const ShopUser &shop, size_t seed = 0);

} // namespace zelu::cloud
