/*
 * Turns a product's options_json text into its option groups: ZELU_JSON_RECORD gives both records
 * their JSON reading and writing, and readProductOptions parses the text, requires an array and
 * reads each element as an option group.
 */
#include "productoptionmodel.h"

#include "common/jsonrecord.h"

namespace zelu
{

ZELU_JSON_RECORD(ProductChoiceModel, (guid), (names), (price), (guidcode, Optional), (isdefault, Optional),
                 (isstock, Optional), (barcode, Optional), (refproductcode, Optional),
                 (refunitcode, Optional), (qty), (selected, Optional))
ZELU_JSON_RECORD(ProductOptionModel, (guid), (choicetype), (maxselect), (names, Required, errorsNameTheList),
                 (choices, Required, errorsNameTheList), (select_index, Optional))

Result<QList<ProductOptionModel>> readProductOptions(const QString &optionsJson)
{
    const Result<Json> decoded = json::parse(optionsJson);
    // A text that does not parse becomes a "json" error whose message begins with "option groups".
    if (!decoded)
        return makeError(QStringLiteral("json"), QStringLiteral("option groups: ") + decoded.error().message);
    return json::guard("option groups", [&] {
        // "null" parses but is not an array, so it is an error here.
        if (!decoded->is_array())
            throw json::ReadError("options_json", "option groups are not a list");
        return json::readListAs<QList<ProductOptionModel>>(*decoded, "options_json",
                                                           json::ListErrors::KeyOnly);
    });
}

} // namespace zelu
