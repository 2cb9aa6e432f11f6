/*
 * Dialog for choosing the form design of each of three receipt roles for the printer with the
 * given code. Each row's button opens a picker listing the loaded form designs. Clicking a design
 * stores it through setPrinterForm and closes the picker, and the clear button stores an empty
 * code. After each change, redraw looks the record up again by code, so the buttons show what was
 * stored rather than what was clicked.
 */
#include "formselectpage.h"

#include "printing/formdesigns.h"

#include "common/appstate.h"
#include "common/translation.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zelu::printing
{

namespace
{
// Maps a role to its record field. fullTax, and any value outside the three named roles, falls
// through to formFullTaxCode.
QString codeOf(const PrinterLocalStrongDataModel &r, FormRole role)
{
    switch (role) {
    case FormRole::summary:
        return r.formSummeryCode;
    case FormRole::tax:
        return r.formTaxCode;
    case FormRole::fullTax:
        break;
    }
    return r.formFullTaxCode;
}
} // namespace

FormSelectPage::FormSelectPage(QString printerCode, QWidget *parent) : QDialog(parent), m_code(std::move(printerCode))
{
    // When no record matches the code, the title keeps its prefix with an empty printer name.
    const auto record = printerAt(printerIndexByCode(m_code));
    setWindowTitle(language(QStringLiteral("printer_select_form")) + QStringLiteral(" : ") + (record ? record->name : QString()));
    resize(640, 320);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(windowTitle(), this);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    layout->addWidget(title);
    auto *grid = new QGridLayout;
    const QString labels[3] = {QStringLiteral("ใบสรุปยอด"), QStringLiteral("ใบเสร็จรับเงิน/กำกับภาษีอย่างย่อ"),
                               QStringLiteral("ใบเสร็จรับเงิน/กำกับภาษีอย่างเต็ม")};
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(labels[i], this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_buttons[i] = new QPushButton(this);
        m_buttons[i]->setMinimumHeight(40);
        m_clear[i] = new QToolButton(this);
        m_clear[i]->setText(QStringLiteral("✕"));
        grid->addWidget(label, i, 0);
        grid->addWidget(m_buttons[i], i, 1);
        grid->addWidget(m_clear[i], i, 2);
        // The role comes from the row index, so the labels array has to follow the FormRole order
        // of summary, tax, fullTax. The formButton and clearButton accessors rely on the same
        // order.
        const FormRole role = FormRole(i);
        connect(m_buttons[i], &QPushButton::clicked, this, [this, role] { pick(role); });
        connect(m_clear[i], &QToolButton::clicked, this, [this, role] {
            (void)setPrinterForm(m_code, role, QString());
            redraw();
        });
    }
    grid->setColumnStretch(0, 5);
    grid->setColumnStretch(1, 5);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("←"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignLeft);
    redraw();
}

// An empty code shows the translated "select" text and disables that row's clear button. A missing
// record treats all three roles as empty.
void FormSelectPage::redraw()
{
    const auto record = printerAt(printerIndexByCode(m_code));
    for (int i = 0; i < 3; ++i) {
        const QString code = record ? codeOf(*record, FormRole(i)) : QString();
        m_buttons[i]->setText(code.isEmpty() ? language(QStringLiteral("select")) : code);
        m_clear[i]->setEnabled(!code.isEmpty());
    }
}

void FormSelectPage::pick(FormRole role)
{
    // The form designs are reloaded before the list is built, so the picker shows the current
    // designs.
    loadFormDesign();
    m_picker = new QDialog(this);
    m_picker->setObjectName(QStringLiteral("formPicker"));
    m_picker->setWindowTitle(language(QStringLiteral("printer_select_form")));
    auto *layout = new QVBoxLayout(m_picker);
    auto *list = new QListWidget(m_picker);
    for (const FormDesignObjectBoxStruct &form : formDesignList())
        list->addItem(form.code + QStringLiteral(" : ") + getNameFromJsonLanguage(form.names_json, appState().userLanguage));
    layout->addWidget(list);
    connect(list, &QListWidget::itemClicked, m_picker, [this, list, role](QListWidgetItem *item) {
        const int row = list->row(item);
        // The row is checked against the current formDesignList size before indexing into it.
        if (row >= 0 && row < formDesignList().size())
            (void)setPrinterForm(m_code, role, formDesignList().at(row).code);
        m_picker->accept();
    });
    // Dismissing the picker keeps the role's earlier choice.
    connect(m_picker, &QDialog::finished, this, [this] {
        // deleteLater is used because this slot runs from the picker's own finished signal.
        m_picker->deleteLater();
        m_picker = nullptr;
        redraw();
    });
    m_picker->open();
}

} // namespace zelu::printing
