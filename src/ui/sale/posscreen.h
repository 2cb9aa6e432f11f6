#pragma once

#include "common/appstate.h"
#include "sale/searchholders.h"

#include <memory>

#include <QPointer>
#include <QWidget>

class QLabel;
class QSplitter;
class QStackedWidget;
class QHBoxLayout;
class QPushButton;

namespace zelu
{
class PosScreenState;
}

namespace zelu::ui
{

class CataloguePanel;
class CommandBar;
class IconStatus;
class MemberSearchPanel;
class ProductSearchPanel;
struct SharedSearch;
class OptionsPanel;
class OrderListPanel;
class PosNumPad;
class ScannerListener;
class TotalsBar;

// The cashier's sale screen, in sale or return mode: the title bar, the order list, the side
// panels (number pad, search, catalogue, members), the totals bar and the button rows, in one of
// three arrangements (desktop, tablet, phone). It shows a PosScreenState and forwards taps.
class PosScreen : public QWidget
{
    Q_OBJECT
public:
    enum class Arrangement { desktop = 0, tablet = 1, phone = 2 };

    PosScreen(PosScreenModeEnum mode, QWidget *parent = nullptr);
    ~PosScreen() override;

    PosScreenState &state() { return *m_state; }
    Arrangement arrangement() const { return m_arrangement; }
    void setArrangement(Arrangement arrangement);
    // The side panel of the desktop arrangement: 0 number pad, 1 search, 2 catalogue, 3 members.
    void setDesktopPanel(int panel);
    int desktopPanel() const { return m_desktopPanel; }

    OrderListPanel *orderList() const { return m_orderList; }
    TotalsBar *totalsBar() const { return m_totals; }
    OptionsPanel *optionsPanel() const { return m_options; }
    CataloguePanel *cataloguePanel() const { return m_catalogue; }
    ProductSearchPanel *productSearch() const { return m_productSearch; }
    MemberSearchPanel *memberSearch() const { return m_memberSearch; }
    CommandBar *commandBar() const { return m_commandBar; }
    // The command bar's bill history screens.
    void openBillHistory(int action);
    ScannerListener *scanner() const { return m_scanner; }
    IconStatus *networkIcon() const { return m_network; }
    QString lastMessage() const;
    double listTextHeight() const { return m_listTextHeight; }

    // The totals bar's actions; tests call them as a tap would.
    void payScreen(int tab);
    void billDiscountDialog();
    void holdBill(int kind);
    void restart();

    // Products changed under the open screen: the catalogue shows them afresh.
    void reloadCatalogue();
    // Categories changed by a master-data page: the category rows and the open page are read again.
    void reloadCategoryTree();

    // Replaceable pages of the panels the catalogue, search and member search fill.
    void setPanelPage(int panel, QWidget *page);

Q_SIGNALS:
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildTitleBar();
    void rebuildBody();
    QWidget *buttonRow();
    // The two sides of the desktop and tablet arrangements: one with the options panel at its
    // right, the other with the info rows above and the bottom block below; their order follows
    // the split order.
    QSplitter *twoSides(QWidget *besideOptions, QWidget *betweenInfo, bool customerFirst);
    QWidget *bottomBlock();
    QWidget *infoRows(bool customerFirst);
    void fillInfoRows();
    void refresh();
    void showMessage(const QString &text);
    void checkOnline();
    void bumpListTextHeight();

    std::unique_ptr<PosScreenState> m_state;
    Arrangement m_arrangement = Arrangement::tablet;
    int m_desktopPanel = 0;
    int m_tabletTab = 0;
    int m_phoneTab = 0;
    int m_splitOrder = 1;
    bool m_showMenu = true;
    bool m_showDetail = false;
    double m_listTextHeight = 1.0;
    double m_productCardScale = 1.0;
    bool m_catalogueReloadPending = false;
    bool m_categoryReloadPending = false;

    QLabel *m_title = nullptr;
    IconStatus *m_network = nullptr;
    IconStatus *m_printer = nullptr;
    QWidget *m_body = nullptr;
    OrderListPanel *m_orderList = nullptr;
    OptionsPanel *m_options = nullptr;
    TotalsBar *m_totals = nullptr;
    QStackedWidget *m_panels = nullptr;
    QWidget *m_numPadPanel = nullptr;
    QLabel *m_lastItem = nullptr;
    QLabel *m_lastItemPicture = nullptr;
    CommandBar *m_commandBar = nullptr;
    CataloguePanel *m_catalogue = nullptr;
    ProductSearchPanel *m_productSearch = nullptr;
    MemberSearchPanel *m_memberSearch = nullptr;
    std::unique_ptr<SharedSearch> m_search;
    // The root view's state holders this screen and its panels use.
    std::shared_ptr<ProductCategoryBloc> m_categoryBloc;
    std::shared_ptr<FindMemberByTelNameBloc> m_memberBloc;
    std::shared_ptr<FindItemByCodeNameBarcodeBloc> m_itemBloc;
    QLabel *m_toast = nullptr;
    QPointer<QWidget> m_infoRows;
    bool m_infoCustomerFirst = false;
    ScannerListener *m_scanner = nullptr;
};

// Opens the sale screen in sale or return mode; the main menu calls this.
QWidget *createSaleScreen(PosScreenModeEnum mode, QWidget *parent = nullptr);

} // namespace zelu::ui
