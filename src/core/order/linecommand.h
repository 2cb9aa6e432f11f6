#pragma once

#include "posprocessmodel.h"

#include <cstdint>

namespace zelu
{

// What a command row does to the line it names, for the commands whose effect is the line's own
// quantity, price or void mark: +1, -1, set quantity, set price and void. The replay of an order
// and the sale screen's quick judgement of one change both go through here, so the two never
// read a row apart. Returns false, with the line untouched, for any other command.
bool applyLineCommand(PosProcessDetailModel &line, std::int64_t commandCode, double qty, double price);

} // namespace zelu
