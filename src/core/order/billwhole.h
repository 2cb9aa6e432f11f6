#pragma once

#include <QStringList>

namespace zelu::store
{
class Store;
}

namespace zelu
{

// The numbers of the bills `store` holds only in part, ascending: lines whose bill is not there,
// and bills whose lines do not add up to them (cloud::billShortfall). At most `most` are named;
// a last entry "+N" counts the others. Store errors name nothing.
QStringList billsNotWhole(store::Store &store, int most = 20);

} // namespace zelu
