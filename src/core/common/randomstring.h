#pragma once

#include <QString>

namespace zelu
{

// Five characters, each drawn on its own from A-Z, a-z and 0-9, from the system's secure
// random source: the random part of payment references.
QString generateRandomString();

} // namespace zelu
