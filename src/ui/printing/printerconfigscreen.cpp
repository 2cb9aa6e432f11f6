/*
 * Screen of printer cards, one for each entry of printerList, laid out four to a row. A card's
 * main button connects an unconfigured slot through PrinterSelectScreen, or asks before removing a
 * configured one. Configured cards add an edit button that opens the same screen with the stored
 * record. The cashier printer's card adds a form-selection button. Each child dialog reloads the
 * list and redraws when it finishes, and the back button reloads before emitting closed.
 */
#include "printerconfigscreen.h"

#include "formselectpage.h"
#include "printerselectscreen.h"

#include "printing/printerlist.h"
#include "printing/printersetup.h"

#include "common/translation.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zelu::printing
{

namespace
{
// A card's grid cell is row i/4, column i%4. For example, index 5 lands in row 1, column 1.
constexpr int cardsPerRow = 4;
const QString green = QStringLiteral("background: #2e7d32; color: white; padding: 8px; font-weight: bold;");
const QString red = QStringLiteral("background: #c62828; color: white; padding: 8px; font-weight: bold;");
} // namespace

PrinterConfigScreen::PrinterConfigScreen(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto *back = new QPushButton(QStringLiteral("←"), this);
    back->setObjectName(QStringLiteral("back"));
    auto *title = new QLabel(language(QStringLiteral("printer_config")), this);
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold;"));
    bar->addWidget(back);
    bar->addWidget(title, 1);
    layout->addLayout(bar);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto *body = new QWidget(scroll);
    m_grid = new QGridLayout(body);
    m_grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
    connect(back, &QPushButton::clicked, this, [this] {
        reloadPrinters();
        Q_EMIT closed();
    });
    redraw();
}

// The hosts and port are kept for selection screens opened later.
void PrinterConfigScreen::setScanHosts(QStringList hosts, quint16 port)
{
    m_scanHosts = std::move(hosts);
    m_scanPort = port;
}

// An out-of-range index gives nullptr. For cards without an edit button, editButton also gives
// nullptr.
QPushButton *PrinterConfigScreen::connectButton(int index) const
{
    return index >= 0 && index < m_connectButtons.size() ? m_connectButtons.at(index) : nullptr;
}

QPushButton *PrinterConfigScreen::editButton(int index) const
{
    return index >= 0 && index < m_editButtons.size() ? m_editButtons.at(index) : nullptr;
}

void PrinterConfigScreen::openSelection(const QString &code, const QString &name,
                                        const std::optional<PrinterLocalStrongDataModel> &edit)
{
    m_select = new PrinterSelectScreen(code, name, this);
    // An empty host list leaves the selection screen's own hosts in place, while the port is
    // passed every time.
    if (!m_scanHosts.isEmpty())
        m_select->setScanHosts(m_scanHosts);
    m_select->setScanPort(m_scanPort);
    connect(m_select, &QDialog::finished, this, [this] {
        m_select->deleteLater();
        m_select = nullptr;
        reloadPrinters();
        redraw();
    });
    m_select->open();
    m_select->refresh();
    // The record to edit is loaded only after open and refresh.
    if (edit)
        m_select->editRecord(*edit);
}

void PrinterConfigScreen::redraw()
{
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Old cards are hidden at once because deleteLater only removes them later, from the
            // event loop.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_connectButtons.clear();
    m_editButtons.clear();
    // Reset because the new list may not reach the cashier slot.
    m_formButton = nullptr;

    const PrinterList list = printerList();
    for (int i = 0; i < list.size(); ++i) {
        const PrinterLocalStrongDataModel &p = list.at(i);
        auto *card = new QFrame;
        card->setFrameShape(QFrame::StyledPanel);
        card->setFixedWidth(175);
        auto *v = new QVBoxLayout(card);
        auto *name = new QLabel(p.name, card);
        name->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
        name->setWordWrap(true);
        v->addWidget(name);
        // A connected printer gets a green remove button, an unconfigured one a red connect
        // button.
        auto *button = new QPushButton(language(p.isConfigConnectSuccess ? QStringLiteral("printer_remove") : QStringLiteral("printer_connect")), card);
        button->setStyleSheet(p.isConfigConnectSuccess ? green : red);
        v->addWidget(button);
        m_connectButtons.append(button);
        const QString code = p.code;
        const QString slotName = p.name;
        // The slot looks the printer up by code when clicked, rather than using the state from the
        // last draw, to choose between asking for removal and opening a selection screen.
        connect(button, &QPushButton::clicked, this, [this, code, slotName] {
            const int index = printerIndexByCode(code);
            const auto record = printerAt(index);
            if (record && record->isConfigConnectSuccess) {
                askRemove(*record);
                return;
            }
            openSelection(code, slotName, std::nullopt);
        });
        QPushButton *edit = nullptr;
        if (p.isConfigConnectSuccess) {
            edit = new QPushButton(language(QStringLiteral("printer_edit")), card);
            edit->setObjectName(QStringLiteral("edit"));
            edit->setStyleSheet(
                QStringLiteral("background: #1565c0; color: white; padding: 8px; font-weight: bold;"));
            v->addWidget(edit);
            connect(edit, &QPushButton::clicked, this, [this, code, slotName] {
                if (const auto record = printerAt(printerIndexByCode(code)))
                    openSelection(code, slotName, record);
            });
        }
        // nullptr is appended for cards without an edit button, so m_editButtons indices match the
        // card indices.
        m_editButtons.append(edit);
        if (i == cashierPrinterIndex) {
            m_formButton = new QPushButton(language(QStringLiteral("printer_select_form")), card);
            m_formButton->setStyleSheet(green);
            v->addWidget(m_formButton);
            connect(m_formButton, &QPushButton::clicked, this, [this, code] {
                m_forms = new FormSelectPage(code, this);
                connect(m_forms, &QDialog::finished, this, [this] {
                    m_forms->deleteLater();
                    m_forms = nullptr;
                    reloadPrinters();
                    redraw();
                });
                m_forms->open();
            });
        }
        // A connected card lists its address and port when an IP is set, followed by each
        // non-empty device id, device name and manufacturer, one per line.
        if (p.isConfigConnectSuccess) {
            QStringList details;
            if (!p.ipAddress.isEmpty())
                details << p.ipAddress + QLatin1Char(':') + QString::number(p.ipPort);
            for (const QString &t : {p.deviceId, p.deviceName, p.manufacturer})
                if (!t.isEmpty())
                    details << t;
            auto *info = new QLabel(details.join(QLatin1Char('\n')), card);
            info->setWordWrap(true);
            v->addWidget(info);
        }
        v->addStretch(1);
        m_grid->addWidget(card, i / cardsPerRow, i % cardsPerRow);
        card->show();
    }
}

void PrinterConfigScreen::askRemove(const PrinterLocalStrongDataModel &printer)
{
    // A connected printer is removed only once the cashier confirmed it by its name and address.
    QStringList what{printer.name};
    if (!printer.ipAddress.isEmpty())
        what << printer.ipAddress + QLatin1Char(':') + QString::number(printer.ipPort);
    for (const QString &t : {printer.deviceName, printer.deviceId})
        if (!t.isEmpty())
            what << t;
    auto *box = new QMessageBox(QMessageBox::Question, language(QStringLiteral("printer_remove")),
                                language(QStringLiteral("printer_remove_question")) + QLatin1Char('\n') +
                                    what.join(QLatin1Char('\n')),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("removePrinterConfirm"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->addButton(language(QStringLiteral("cancel")), QMessageBox::RejectRole)
        ->setObjectName(QStringLiteral("cancel"));
    QPushButton *yes = box->addButton(language(QStringLiteral("confirm")), QMessageBox::AcceptRole);
    yes->setObjectName(QStringLiteral("confirm"));
    const QString code = printer.code;
    // Only the confirm button disconnects the printer. Cancelling or closing the box keeps it, and
    // the disconnect result is ignored in favour of redrawing.
    connect(box, &QMessageBox::finished, this, [this, box, yes, code] {
        if (box->clickedButton() != yes)
            return;
        (void)disconnectPrinter(code);
        redraw();
    });
    m_removeConfirm = box;
    box->open();
}

// The list is reloaded before the screen is built, so the first redraw sees the current settings.
QWidget *createPrinterConfigScreen(QWidget *parent)
{
    reloadPrinters();
    return new PrinterConfigScreen(parent);
}

} // namespace zelu::printing
