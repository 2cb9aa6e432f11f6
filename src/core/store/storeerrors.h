#pragma once

#include <QString>

// Error codes of the store, so a caller can tell the cases apart. Every public call of the
// store lists the codes it may return; callers compare against these constants.
namespace zelu::store::errors
{
inline const QString kAborted = QStringLiteral("store.aborted");   // a write was rolled back by its caller
inline const QString kClosed = QStringLiteral("store.closed");     // the store is not open
inline const QString kCorrupt = QStringLiteral("store.corrupt");   // the files are damaged
inline const QString kDamaged = QStringLiteral("store.damaged");   // damage was found while running: writes stop
inline const QString kEntity = QStringLiteral("store.entity");     // no such entity in the model
inline const QString kExists = QStringLiteral("store.exists");     // insert of an id already stored
inline const QString kFull = QStringLiteral("store.full");         // the store's map or the disk is full
inline const QString kId = QStringLiteral("store.id");             // an id that cannot be stored
inline const QString kLocked = QStringLiteral("store.locked");   // another terminal runs on the data folder
inline const QString kModel = QStringLiteral("store.model");       // another model or format
inline const QString kNotFound = QStringLiteral("store.notFound"); // update of an id not stored
inline const QString kOtherText = QStringLiteral("store.otherText"); // the record of an id holds another key
inline const QString kOpen = QStringLiteral("store.open");         // no store could be opened
inline const QString kQuery = QStringLiteral("store.query");       // a condition the store cannot evaluate
inline const QString kRecord = QStringLiteral("store.record");     // a stored record that does not read
inline const QString kShopId = QStringLiteral("store.shopId");     // a shop id that is refused
inline const QString kStore = QStringLiteral("store");             // any other failure of the store's files
inline const QString kValue = QStringLiteral("store.value");       // a number that is not finite
inline const QString kUnique = QStringLiteral("store.unique");     // a unique property already taken
} // namespace zelu::store::errors
