#pragma once

#include "common/json.h"
#include "common/result.h"
#include "store/binding.h"

#include <QString>

#include <cstdint>

namespace zelu
{

// A printed form design (a receipt layout or the held-order summary slip). Printing builds its
// forms in memory; the store only ever clears this box. `detail_json` and `detail_extra_json`
// hold JSON lists of FormDesignColumnModel, `detail_total_json` a JSON list of FormDesignRowModel
// (or, for the summary slip, of plain column lists), `names_json` the form's names per language.
struct FormDesignObjectBoxStruct {
    std::int64_t id = 0;
    QString guid_fixed{};
    QString code{};
    QString form_code{};
    bool sum_by_type = false;
    bool sum_by_barcode = false;
    bool print_logo = false;
    bool print_prompt_pay = false;
    QString names_json{};
    QString detail_json{};
    QString detail_extra_json{};
    QString detail_total_json{};
    QString detail_footer_json{};

    // Every property under its own name, in property-id order; the reader requires every key.
    Json toJson() const;
    static Result<FormDesignObjectBoxStruct> fromJson(const Json &value);

    bool operator==(const FormDesignObjectBoxStruct &) const = default;
};

std::int64_t writeFormDesignRecord(const FormDesignObjectBoxStruct &object, store::RecordBuilder &builder);
FormDesignObjectBoxStruct readFormDesignRecord(const store::RecordView &view);

} // namespace zelu

ZELU_STORE_BINDING(zelu::FormDesignObjectBoxStruct, 6, zelu::writeFormDesignRecord,
                   zelu::readFormDesignRecord)
