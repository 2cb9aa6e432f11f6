/*
 * Joins a member's billing phones into one text and defines the JSON reading and writing of
 * members and their billing contact.
 */
#include "membermodel.h"

#include "modeljson.h"

namespace zelu
{

QString MemberAddressForBillingModel::phonesText() const
{
    return phonesecondary.isEmpty() ? phoneprimary : phoneprimary + QLatin1Char(',') + phonesecondary;
}

ZELU_JSON_RECORD(MemberAddressForBillingModel, (phoneprimary), (phonesecondary))

ZELU_JSON_RECORD(MemberModel, (code), (names), (addressforbilling))

} // namespace zelu
