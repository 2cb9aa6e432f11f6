/*
 * Builds and opens a confirmation dialog for printing the hold bill of one order code, and returns
 * it without waiting. Cancel rejects the dialog. Print calls printHoldBill in the user's language
 * and accepts the dialog only when printing succeeds. Otherwise it writes the error into the red
 * label, translated by cashierMessage with print_failed as the fallback, so the cashier can retry
 * or cancel.
 */
#include "holdbilldialog.h"

#include "common/translation.h"
#include "printing/holdbillprint.h"
#include "ui/common/cashiertext.h"

#include "common/appstate.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelu::printing
{

QDialog *confirmAndPrintHoldBill(QWidget *parent, const QString &holdCode)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("holdBillPrint"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(language(QStringLiteral("พิมพ์ใบสรุปรายการ")));
    auto *layout = new QVBoxLayout(dialog);
    auto *title = new QLabel(language(QStringLiteral("พิมพ์ใบสรุปรายการ")), dialog);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    layout->addWidget(title);
    layout->addWidget(new QLabel(language(QStringLiteral("คุณต้องการพิมพ์ใบสรุปรายการหรือไม่")), dialog));
    auto *error = new QLabel(dialog);
    error->setObjectName(QStringLiteral("error"));
    error->setStyleSheet(QStringLiteral("color: #c62828;"));
    layout->addWidget(error);
    auto *row = new QHBoxLayout;
    auto *cancel = new QPushButton(language(QStringLiteral("ยกเลิก")), dialog);
    cancel->setObjectName(QStringLiteral("cancel"));
    auto *print = new QPushButton(language(QStringLiteral("พิมพ์")), dialog);
    print->setObjectName(QStringLiteral("print"));
    row->addWidget(cancel);
    row->addWidget(print);
    layout->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The lambda keeps its own copy of holdCode and reuses the same error label on each retry.
    QObject::connect(print, &QPushButton::clicked, dialog, [dialog, error, holdCode] {
        auto printed = printHoldBill(holdCode, appState().userLanguage);
        if (!printed) {
            error->setText(ui::cashierMessage(printed.error(), QStringLiteral("print_failed")));
            return;
        }
        dialog->accept();
    });
    dialog->open();
    return dialog;
}

} // namespace zelu::printing
