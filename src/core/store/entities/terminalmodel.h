#pragma once

#include "common/result.h"
#include "store/model.h"
#include "store/store.h"

#include <QString>

#include <memory>
#include <vector>

namespace zelu
{

// The schema of the terminal's store: the entities in id order, each made from its field table
// (Binding<T>::entity()). Built once per process; a store opened with it keeps a reference.
const std::vector<store::EntityDef> &terminalModel();

// An entity of the terminal's model; asserts that it exists.
const store::EntityDef &terminalEntity(int entityId);

// Tells the store what it cannot know of the terminal's bills (storeopen.h): of two versions of a
// bill that a page scan cannot order, the one not yet sent is kept; and how many bills of a store
// the back office has not had. The terminal and each of its store children (runStoreChild()) call
// it before the store is opened or scanned.
void installTerminalStoreHooks();

// store::Store::open() with the terminal's model; the same errors.
Result<std::unique_ptr<store::Store>> openTerminalStore(const QString &directory,
                                                        const store::StoreOptions &options = {});

} // namespace zelu
