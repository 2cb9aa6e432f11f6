#pragma once

#include "languagedatamodel.h"

#include "common/json.h"
#include "common/result.h"

#include <QList>
#include <QString>

namespace zelu
{

// One choice of an option group as ordering devices send it with an order line. Amounts use
// `priceValue`; `price` is the same price as text. Every key is required.
struct OrderProductOptionChoiceModel {
    QString guid;
    QList<OrderProductLanguageNameModel> names;
    QString price;
    double qty = 0;
    bool selected = false;
    double priceValue = 0;

    Json toJson() const;
    static Result<OrderProductOptionChoiceModel> fromJson(const Json &j);
    bool operator==(const OrderProductOptionChoiceModel &) const = default;
};

// An option group of an order line: its limits are carried unchanged. Every key is required.
struct OrderProductOptionModel {
    QString guid;
    qint64 choicetype = 0;
    qint64 maxselect = 0;
    qint64 minselect = 0;
    QList<OrderProductLanguageNameModel> names;
    QList<OrderProductOptionChoiceModel> choices;

    Json toJson() const;
    static Result<OrderProductOptionModel> fromJson(const Json &j);
    bool operator==(const OrderProductOptionModel &) const = default;
};

} // namespace zelu
