/*
 * Gives PromotionTempModel its JSON reading and writing through the shared record macro.
 */
#include "promotiontempmodel.h"

#include "common/jsonrecord.h"

namespace zelu
{

// Keys marked Optional may be absent when read; the code, both dates, first promotion name,
// barcode, limit and discount text are required.
ZELU_JSON_RECORD(PromotionTempModel, (promotion_code), (date_begin), (date_end), (name_1, Optional),
                 (name_2, Optional), (name_3, Optional), (name_4, Optional), (name_5, Optional),
                 (promotion_name_1), (promotion_name_2, Optional), (promotion_name_3, Optional),
                 (promotion_name_4, Optional), (promotion_name_5, Optional), (customer_only, Optional),
                 (barcode_promotion), (limit_qty), (discount_text), (include_extra, Optional))

} // namespace zelu
