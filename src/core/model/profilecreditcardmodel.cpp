#include "profilecreditcardmodel.h"

#include "modeljson.h"

namespace zelu
{

ZELU_JSON_RECORD(ProfileCreditCardBookBankModel, (accountcode, Optional), (accountname, Optional),
                 (bankbranch, Optional), (bankcode, Optional), (banknames, Optional), (bookcode, Optional),
                 (images, Optional), (names, Optional), (passbook, Optional))

// A card account and a transfer account of the POS setting have the same fields.
ZELU_JSON_RECORD(ProfileCreditCardModel, (names, Optional), (bookbank))
ZELU_JSON_RECORD(ProfileTransferModel, (names, Optional), (bookbank))

} // namespace zelu
