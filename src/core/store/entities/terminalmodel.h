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

// store::Store::open() with the terminal's model; the same errors.
Result<std::unique_ptr<store::Store>> openTerminalStore(const QString &directory,
                                                        const store::StoreOptions &options = {});

} // namespace zelu
