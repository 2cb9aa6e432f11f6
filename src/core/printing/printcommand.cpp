/*
 * Builds a one-column text row for slips and tickets: the column fills the width, and its ESC/POS
 * style repeats the column's bold and alignment.
 */
#include "printcommand.h"

namespace zelu::printing
{

PosPrintBillCommandModel textLine(const QString &text, double fontSize, PrintColumnAlign align, bool bold)
{
    FormDesignColumnModel column;
    column.text = text;
    column.width = 1;
    column.font_size = fontSize;
    column.font_weight_bold = bold;
    column.text_align = align;
    return PosPrintBillCommandModel::row({column}, EscPosStyle{bold, align, 1});
}

} // namespace zelu::printing
