#pragma once

#include "printing/printerrecord.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QGridLayout;
class QPushButton;

namespace zelu::printing
{

class FormSelectPage;
class PrinterSelectScreen;

// The printer settings list: one card per printer slot (cashier, ticket, then each kitchen),
// green when connected with its address and device, red when not. A card connects its slot
// through the printer selection screen or disconnects it; a connected card's edit button opens
// the selection screen at the slot's printer to change its address, port or paper; the
// cashier's card also opens the form selection. Every card is redrawn from the printer list
// after each change.
class PrinterConfigScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PrinterConfigScreen(QWidget *parent = nullptr);

    void redraw();
    // The connect/remove button and the form button (cashier only) of a card.
    QPushButton *connectButton(int index) const;
    // The edit button of a connected card, null on a card that is not connected.
    QPushButton *editButton(int index) const;
    QPushButton *formButton() const { return m_formButton; }
    PrinterSelectScreen *selectScreen() const { return m_select; }
    FormSelectPage *formPage() const { return m_forms; }
    // The question before a connected printer is removed, while it is open.
    QMessageBox *removeConfirm() const { return m_removeConfirm; }
    // Hosts the selection screen scans, for tests; empty is the terminal's own network.
    void setScanHosts(QStringList hosts, quint16 port);

Q_SIGNALS:
    void closed();

private:
    void askRemove(const PrinterLocalStrongDataModel &printer);
    void openSelection(const QString &code, const QString &name,
                       const std::optional<PrinterLocalStrongDataModel> &edit);

    QGridLayout *m_grid;
    QPointer<QMessageBox> m_removeConfirm;
    QList<QPushButton *> m_connectButtons;
    QList<QPushButton *> m_editButtons;
    QPushButton *m_formButton = nullptr;
    PrinterSelectScreen *m_select = nullptr;
    FormSelectPage *m_forms = nullptr;
    QStringList m_scanHosts;
    quint16 m_scanPort = 9100;
};

// The page the main menu opens for the printer settings. The printer list is reloaded when it
// opens and when it closes.
QWidget *createPrinterConfigScreen(QWidget *parent = nullptr);

} // namespace zelu::printing
