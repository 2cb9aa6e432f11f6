#pragma once

#include "store/entities/formdesigncolumnmodel.h"
#include "store/entities/formdesignobjectboxstruct.h"
#include "store/entities/formdesignrowmodel.h"

#include <QList>
#include <QString>

namespace zelu::printing
{

// The receipt settings the bill print reads. Fixed for the terminal.
struct ReceiptSettings {
    int printMode = 0; // 0 prints bills
    bool logo = true;
    bool shopName = true;
    bool shopAddress = true;
    bool shopTaxId = true;
    bool shopTel = true;
};
const ReceiptSettings &receiptSettings();

// The built-in forms: "S-01" the summary statement of a held order, "S-02" to "S-04" the bill
// receipt (one layout under three codes, chosen by the bill's VAT registration and tax type).
// Names and form codes come from the slips of the POS setting at the time of the call.
FormDesignObjectBoxStruct formSummaryStatement();
QList<FormDesignObjectBoxStruct> builtInForms();

// The forms in force: rebuilt by loadFormDesign(), which every print calls first so that a
// changed POS setting shows on the next print.
const QList<FormDesignObjectBoxStruct> &formDesignList();
void loadFormDesign();
// Index in formDesignList() of the form with exactly this code, -1 when none.
int findFormByCode(const QString &code);

// The first slip of the POS setting with `code`: its form names as the JSON text of a name list
// ("[{}]" when no slip has the code), and its form code ("" when none).
QString getPosFormNameByCode(const QString &code);
QString getPosFormCodeByCode(const QString &code);

// Readers of a form's JSON texts: the columns of an item or option line, and the total rows of
// the bill receipt (objects with "condition" and "columns") or of the summary statement (plain
// lists of columns).
Result<QList<FormDesignColumnModel>> readColumns(const QString &jsonText);
Result<QList<FormDesignRowModel>> readTotalRows(const QString &jsonText);
Result<QList<QList<FormDesignColumnModel>>> readColumnRows(const QString &jsonText);

} // namespace zelu::printing
