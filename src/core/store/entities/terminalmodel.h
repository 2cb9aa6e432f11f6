#pragma once

#include "store/model.h"

#include <vector>

namespace zelu
{

// The schema of the terminal's store: the entities in id order, each made from its field table
// (Binding<T>::entity()). Built once per process; a store opened with it keeps a reference.
const std::vector<store::EntityDef> &terminalModel();

// An entity of the terminal's model; asserts that it exists.
const store::EntityDef &terminalEntity(int entityId);

} // namespace zelu
