/*
 * Binds the e-wallet payment channel to the store through one field table with property ids 1 to
 * 12 in field order. code carries a unique hash index, while guid_fixed is stored without any
 * index. No query handle is defined for this entity.
 */
#include "walletobjectboxstruct.h"

#include "store/recordfields.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of the record, in JSON key order.
constexpr auto fieldTable = std::tuple{
    json::stored(1, "id", &WalletObjectBoxStruct::id),
    json::stored(2, "code", &WalletObjectBoxStruct::code, store::uniqueHashIndex(20)),
    json::stored(3, "guid_fixed", &WalletObjectBoxStruct::guid_fixed),
    json::stored(4, "bookbankcode", &WalletObjectBoxStruct::bookbankcode),
    json::stored(5, "bookbankname", &WalletObjectBoxStruct::bookbankname),
    json::stored(6, "countrycode", &WalletObjectBoxStruct::countrycode),
    json::stored(7, "feerate", &WalletObjectBoxStruct::feerate),
    json::stored(8, "names", &WalletObjectBoxStruct::names),
    json::stored(9, "paymentcode", &WalletObjectBoxStruct::paymentcode),
    json::stored(10, "paymentlogo", &WalletObjectBoxStruct::paymentlogo),
    json::stored(11, "paymenttype", &WalletObjectBoxStruct::paymenttype),
    json::stored(12, "wallettype", &WalletObjectBoxStruct::wallettype),
};

} // namespace

// The writer and reader named here are the functions the header declares and ZELU_STORE_BINDING
// registers.
ZELU_ENTITY_FROM_FIELDS(WalletObjectBoxStruct, writeWalletRecord, readWalletRecord, fieldTable)

} // namespace zelu
