#pragma once

#include "result.h"

#include <QColor>
#include <QString>

namespace zelu
{

// The colour of a hexadecimal text as the back office stores product and category colours
// ("#1E88E5", "1E88E5"): every "#" is dropped and the colour is fully opaque unless the text
// itself holds eight digits with an alpha byte in front. A text that is not hexadecimal is an
// error.
Result<QColor> colorFromHex(const QString &text);

} // namespace zelu
