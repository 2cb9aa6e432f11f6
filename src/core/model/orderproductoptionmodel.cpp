/*
 * Defines the JSON reading and writing of order-line option groups and their choices, with every
 * key required.
 */
#include "orderproductoptionmodel.h"

#include "modeljson.h"

namespace zelu
{

ZELU_JSON_RECORD(OrderProductOptionChoiceModel, (guid), (names), (price), (qty), (selected), (priceValue))

ZELU_JSON_RECORD(OrderProductOptionModel, (guid), (choicetype), (maxselect), (minselect), (names), (choices))

} // namespace zelu
