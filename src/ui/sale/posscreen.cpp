/*
 * Builds and runs the sale or return screen. One PosScreenState drives a set of long-lived parts:
 * the order list, the options, the totals, a stack of panels (number pad with the last item,
 * product search, catalogue, member search) and the command bar. rebuildBody re-parents these
 * parts into a fresh body laid out for the desktop, tablet or phone arrangement. The state's
 * changed signal calls refresh, which refills every part from the state, including the last item's
 * text and picture. Catalogue change notices are merged into one reload per event-loop pass.
 * Payment, printing, the main menu and the customer display go through saleHooks, with a message
 * shown when a hook is absent.
 */
#include "posscreen.h"

#include "billhistory.h"
#include "cataloguepanel.h"
#include "commandbar.h"
#include "holdbillpage.h"
#include "noticebanner.h"
#include "optionspanel.h"
#include "orderlistview.h"
#include "posnumpad.h"
#include "scannerlistener.h"
#include "searchpanels.h"
#include "totalsbar.h"
#include "ui/common/cashiertext.h"

#include "sale/posscreenstate.h"
#include "sale/productsearch.h"
#include "sale/salehooks.h"
#include "ui/common/discountpad.h"
#include "ui/common/iconstatus.h"
#include "ui/common/imagecache.h"
#include "ui/common/uploadrefusals.h"
#include "ui/signin/navigator.h"

#include "common/debounce.h"
#include "common/errorreport.h"
#include "common/log.h"
#include "sale/catalogue.h"
#include "common/translation.h"
#include "model/posconfigmodel.h"
#include "order/holdresults.h"
#include "platform/sound.h"
#include "store/entities/userlogin.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace zelu::ui
{

namespace
{

// Storage key of the order list's text scale. It is read at construction and written by
// bumpListTextHeight.
constexpr const char *listHeightKey = "posScreenListHeight";

// The look of a key of the panel row: orange for the panel shown, blue for the others.
QString rowButtonStyle(bool current)
{
    return QStringLiteral("background: %1; color: white; font-weight: bold;")
        .arg(current ? QStringLiteral("#f57c00") : QStringLiteral("#1976d2"));
}

// The first pane 60 % of the width, the second 40 %; rotated, the side that started on the left
// keeps its 60 %.
void splitWeights(QSplitter *split, int width, int splitOrder)
{
    // A splitOrder of 1 gives index 0 six of ten parts; any other value gives it four. When
    // twoSides has moved the second pane to index 0, that pane gets four, so the pane that started
    // on the left keeps six. Example: width 1000 with order 1 gives sizes 600 and 400.
    const int first = splitOrder == 1 ? 6 : 4;
    split->setStretchFactor(0, first);
    split->setStretchFactor(1, 10 - first);
    split->setSizes({width * first / 10, width * (10 - first) / 10});
}

} // namespace

PosScreen::PosScreen(PosScreenModeEnum mode, QWidget *parent)
    : QWidget(parent), m_state(std::make_unique<PosScreenState>(mode))
{
    setObjectName(QStringLiteral("posScreen"));
    // With no app storage, or a stored value that is not a number, the scale keeps its default.
    if (appState().appStorage) {
        if (auto stored = appState().appStorage->value(QString::fromLatin1(listHeightKey)); stored && stored->is_number())
            m_listTextHeight = stored->get<double>();
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildTitleBar();
    column->addWidget(new NoticeBanner(this));
    column->addWidget(new UploadRefusalsNotice(this));

    // These parts are made once and outlive every rebuildBody. They take the state by reference,
    // so the state created in the initializer must already exist.
    m_orderList = new OrderListPanel(*m_state, this);
    m_orderList->setTextScale(m_listTextHeight);
    m_options = new OptionsPanel(*m_state, this);
    m_totals = new TotalsBar(*m_state, this);
    m_panels = new QStackedWidget(this);

    // Panel 0: the last item added above the number pad.
    m_numPadPanel = new QWidget(m_panels);
    auto *padColumn = new QVBoxLayout(m_numPadPanel);
    padColumn->setContentsMargins(0, 0, 0, 0);
    auto *lastBox = new QWidget(m_numPadPanel);
    lastBox->setObjectName(QStringLiteral("lastItemPanel"));
    // 180 high where the screen has room; on a small one it gives way to the number pad, whose
    // keys stay big enough to touch, and its lines scroll.
    lastBox->setMinimumHeight(64);
    lastBox->setMaximumHeight(180);
    lastBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    lastBox->setStyleSheet(QStringLiteral("QWidget#lastItemPanel { background: white; border: 1px solid #9e9e9e; }"));
    auto *lastRow = new QHBoxLayout(lastBox);
    auto *lastScroll = new QScrollArea(lastBox);
    lastScroll->setFrameShape(QFrame::NoFrame);
    lastScroll->setWidgetResizable(true);
    lastScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lastScroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: white; }"));
    m_lastItem = new QLabel(lastScroll);
    m_lastItem->setObjectName(QStringLiteral("lastItemText"));
    m_lastItem->setTextFormat(Qt::RichText);
    m_lastItem->setWordWrap(true);
    m_lastItem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lastScroll->setWidget(m_lastItem);
    m_lastItemPicture = new QLabel(lastBox);
    m_lastItemPicture->setObjectName(QStringLiteral("lastItemPicture"));
    m_lastItemPicture->setMaximumSize(160, 160);
    m_lastItemPicture->setMinimumSize(40, 40);
    // With an Ignored size policy, a large picture cannot grow the box. refresh scales the pixmap
    // to the label's own size instead.
    m_lastItemPicture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_lastItemPicture->setAlignment(Qt::AlignCenter);
    m_lastItemPicture->hide();
    lastRow->addWidget(lastScroll, 1);
    lastRow->addWidget(m_lastItemPicture, 0, Qt::AlignTop);
    padColumn->addWidget(lastBox);
    padColumn->addWidget(new PosNumPad(m_state->numPad(), m_numPadPanel), 1);
    m_panels->addWidget(m_numPadPanel);
    m_memberBloc = stateHolder<FindMemberByTelNameBloc>(makeFindMemberByTelNameBloc);
    m_categoryBloc = stateHolder<ProductCategoryBloc>();
    m_itemBloc = stateHolder<FindItemByCodeNameBarcodeBloc>();
    // One search object and one debounce serve both search panels. The clear callbacks set just
    // below let code that holds only the shared search empty either panel's rows.
    m_search = std::make_unique<SharedSearch>();
    m_search->debounce = new Debounce(this);
    m_productSearch = new ProductSearchPanel(*m_state, *m_search, *m_itemBloc, m_panels);
    m_catalogue = new CataloguePanel(*m_state, m_panels);
    m_memberSearch = new MemberSearchPanel(*m_state, *m_search, *m_memberBloc, m_panels);
    m_search->clearProducts = [this] { m_productSearch->clearRows(); };
    m_search->clearMembers = [this] { m_memberSearch->clearRows(); };
    // Choosing a member sends the tablet back to its first tab. The rebuild is queued for the next
    // event-loop pass so it does not run inside the panel's own signal.
    connect(m_memberSearch, &MemberSearchPanel::chosen, this, [this] {
        m_tabletTab = 0;
        QTimer::singleShot(0, this, [this] { rebuildBody(); });
    });
    // The stack order is fixed: 0 number pad, 1 product search, 2 catalogue, 3 member search, 4
    // placeholder. The page tables in rebuildBody and the panel indexes in buttonRow rely on this
    // order.
    m_panels->addWidget(m_productSearch);
    m_panels->addWidget(m_catalogue);
    m_panels->addWidget(m_memberSearch);
    auto *placeholder = new QLabel(QStringLiteral("xxx"), m_panels);
    placeholder->setAlignment(Qt::AlignCenter);
    m_panels->addWidget(placeholder);
    // Only a successful category load acts. It loads the selected category's products, processes
    // the active hold again, redraws the catalogue, and then calls finish on the holder.
    connect(m_categoryBloc.get(), &LoadHolder::stateChanged, this, [this](LoadState loaded) {
        if (loaded != LoadState::success)
            return;
        (void)catalogue().loadProductByCategory(catalogue().selectedCategoryGuid());
        m_state->processEvent(QString(), appState().activeHoldCode);
        m_catalogue->refresh();
        m_categoryBloc->finish();
    });

    m_commandBar = new CommandBar(this, true, 40); // keys a finger hits, however many rows
    QList<CommandBar::Command> commands;
    // Hold bill exists only in sale mode, so a return screen's bar starts with the cash drawer.
    if (mode == PosScreenModeEnum::posSale)
        commands.append({QStringLiteral("hold_bill"), [this] { holdBill(1); }});
    commands.append({QStringLiteral("open_cash_drawer"), [this] { m_state->openCashDrawer(); }});
    commands.append({QStringLiteral("select_employee"), [this] { findEmployee(*m_state, this); }});
    commands.append({QStringLiteral("restart"), [this] { restart(); }});
    commands.append({QStringLiteral("reprint_bill"), [this] { openBillHistory(int(BillAction::reprint)); }});
    commands.append({QStringLiteral("full_bill_vat"), [this] { openBillHistory(int(BillAction::fullTaxInvoice)); }});
    commands.append({QStringLiteral("cancel_bill"), [this] { openBillHistory(int(BillAction::cancel)); }});
    commands.append({QStringLiteral("main_screen"), [this] {
                         if (saleHooks().openMainMenu)
                             saleHooks().openMainMenu(this);
                         else
                             showMessage(notAvailableYet(language(QStringLiteral("main_screen"))).message);
                     }});
    m_commandBar->setCommands(commands);

    m_body = new QWidget(this);
    column->addWidget(m_body, 1);
    m_toast = new QLabel(this);
    m_toast->setObjectName(QStringLiteral("toast"));
    m_toast->setStyleSheet(QStringLiteral("background: rgba(33,33,33,220); color: white; padding: 10px; border-radius: 6px; font-size: 14pt;"));
    m_toast->setWordWrap(true); // a long message takes more lines, never more than the screen's width
    m_toast->hide();

    connect(m_state.get(), &PosScreenState::changed, this, [this] { refresh(); });
    connect(m_state.get(), &PosScreenState::sound, this,
            [](SaleSound sound) { playSound(sound == SaleSound::beep ? SoundEnum::beep : SoundEnum::fail); });
    connect(m_state.get(), &PosScreenState::message, this, [this](const QString &text) { showMessage(text); });
    connect(m_state.get(), &PosScreenState::scrollToLine, this, [this](int index) {
        // Once the list has taken the new line.
        QTimer::singleShot(50, this, [this, index] { m_orderList->scrollToLine(index); });
    });
    // Several product pages of one pull redraw the catalogue once.
    connect(&catalogueEvents(), &CatalogueEvents::productsChanged, this, [this] {
        if (m_catalogueReloadPending)
            return;
        // The flag drops every later notice until the queued reload runs and clears it. A burst of
        // any number of notices in one pass therefore costs a single reload.
        m_catalogueReloadPending = true;
        QTimer::singleShot(0, this, [this] {
            m_catalogueReloadPending = false;
            reloadCatalogue();
        });
    });
    // Category changes are merged the same way, with their own flag, so a pending product reload
    // never suppresses a category reload or the reverse.
    connect(&catalogueEvents(), &CatalogueEvents::categoriesChanged, this, [this] {
        if (m_categoryReloadPending)
            return;
        m_categoryReloadPending = true;
        QTimer::singleShot(0, this, [this] {
            m_categoryReloadPending = false;
            reloadCategoryTree();
        });
    });
    connect(m_totals, &TotalsBar::payRequested, this, [this](int tab) { payScreen(tab); });
    connect(m_totals, &TotalsBar::billDiscountRequested, this, [this] { billDiscountDialog(); });
    // The tables key opens the hold page with kind 2, the table picker.
    connect(m_totals, &TotalsBar::tablesRequested, this, [this] { holdBill(2); });
    connect(m_totals, &TotalsBar::printRequested, this, [this] {
        if (saleHooks().printHoldBill)
            saleHooks().printHoldBill(this, appState().activeHoldCode);
        else
            showMessage(notAvailableYet(language(QStringLiteral("print"))).message);
    });

    m_scanner = new ScannerListener(this, *m_state);
    // Desktop systems, and a device mode of none, start in the tablet arrangement; every other
    // device starts in phone. The desktop arrangement is reached only through the switch-layout
    // key or setArrangement.
    m_arrangement = appState().deviceMode == DeviceModeEnum::windowsDesktop || appState().deviceMode == DeviceModeEnum::linuxDesktop ||
                            appState().deviceMode == DeviceModeEnum::macosDesktop || appState().deviceMode == DeviceModeEnum::none
                        ? Arrangement::tablet
                        : Arrangement::phone;
    catalogue().clearPath();
    // What master-data pulls changed while no sale screen was open: the products the grid kept are
    // read again here; the categories, by the category loader, which reads the top level afresh at
    // every start, and the sub-categories the lower row kept.
    if (takeProductsChanged()) {
        if (const VoidResult reloaded = catalogue().reloadProducts(); !reloaded)
            qCWarning(lcOrder) << "catalogue not reloaded:" << reloaded.error().toString();
        m_catalogue->model()->reload();
    }
    if (takeCategoriesChanged()) {
        if (const VoidResult reloaded = catalogue().reloadCategories(); !reloaded)
            qCWarning(lcOrder) << "categories not reloaded:" << reloaded.error().toString();
    }
    // The state opens before the category load starts, because that load's success handler
    // processes the active hold.
    m_state->open();
    m_categoryBloc->start();
    checkOnline();
    QPointer<PosScreen> self(this);
    // The global refresh hook holds a guarded pointer, so a call made after the screen is gone
    // does nothing. The destructor also resets the hook.
    posScreenRefresh() = [self](const QString &) {
        if (self)
            self->m_state->processEventRefresh();
    };
    // The first layout is built last, once every part it places exists.
    rebuildBody();
}

PosScreen::~PosScreen()
{
    // The hook is cleared first so nothing reaches this screen while it is being torn down. After
    // that, the customer display is sent the process once more.
    posScreenRefresh() = nullptr;
    if (saleHooks().sendProcessToCustomerDisplay)
        saleHooks().sendProcessToCustomerDisplay();
}

void PosScreen::buildTitleBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setFixedHeight(48);
    const bool sale = m_state->mode() == PosScreenModeEnum::posSale;
    // Sale mode and return mode get different bar colours, so the cashier can see the mode at a
    // glance.
    bar->setStyleSheet(QStringLiteral("QWidget#titleBar { background: %1; }").arg(sale ? QStringLiteral("#90caf9") : QStringLiteral("#ef9a9a")));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(5, 0, 5, 0);
    QString title = posConfig().code + QLatin1Char(' ') + language(sale ? QStringLiteral("pos_screen_sale") : QStringLiteral("pos_screen_return"));
    if (userLogin())
        title += QLatin1Char(' ') + userLogin()->name + QStringLiteral(" (") + userLogin()->code + QLatin1Char(')');
    m_title = new QLabel(title, bar);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setStyleSheet(QStringLiteral("font-size: 20pt; font-weight: bold;"));
    row->addWidget(m_title, 1);
    // Off until the presence check says otherwise: never "online" on a guess.
    m_network = new IconStatus(QStringLiteral("internet_connect"), false, bar);
    row->addWidget(m_network);
    // The printer icon is added only when the hook exists and returns a value. An empty optional
    // leaves the icon out.
    if (saleHooks().cashierPrinterReady) {
        if (const std::optional<bool> ready = saleHooks().cashierPrinterReady()) {
            m_printer = new IconStatus(QStringLiteral("thermal_printer"), *ready, bar);
            row->addSpacing(5);
            row->addWidget(m_printer);
        }
    }
    // The bar is appended to the screen's main column. The constructor therefore calls this after
    // creating that column and before adding the banners, which keeps the title on top.
    static_cast<QVBoxLayout *>(layout())->addWidget(bar);
}

void PosScreen::checkOnline()
{
    hasNetwork(this, [this](Result<bool> online) {
        // A failed check counts as offline. The options panel is then refreshed with the new
        // availability.
        appState().networkAvailable = online.ok() && *online;
        m_network->setOn(appState().networkAvailable);
        m_options->refresh();
    });
}

QWidget *PosScreen::infoRows(bool customerFirst)
{
    // The rows are filled again at every refresh, so they always show the order on screen.
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("infoRows"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    // Only the latest box is remembered. fillInfoRows refills it on each refresh, keeping the
    // order chosen here.
    m_infoRows = box;
    m_infoCustomerFirst = customerFirst;
    fillInfoRows();
    return box;
}

void PosScreen::fillInfoRows()
{
    if (!m_infoRows)
        return;
    QWidget *box = m_infoRows;
    auto *column = static_cast<QVBoxLayout *>(box->layout());
    // Old rows are hidden before their deferred deletion so they do not show beside the new rows
    // for a paint.
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    PosHoldProcessModel *hold = m_state->activeHold();
    // With no active hold, the box stays empty.
    if (!hold)
        return;
    auto makeRow = [&](const QString &name, const QString &text, std::function<void()> clear) {
        auto *row = new QWidget(box);
        row->setObjectName(name);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(4, 0, 4, 0);
        auto *label = new QLabel(text, row);
        label->setObjectName(name + QStringLiteral("Text"));
        label->setStyleSheet(QStringLiteral("font-size: 14pt; color: black;"));
        auto *x = new QPushButton(QStringLiteral("✕"), row);
        x->setObjectName(name + QStringLiteral("Clear"));
        x->setFlat(true);
        x->setFocusPolicy(Qt::NoFocus);
        // The clear runs at once, but the refresh waits a pass, because that refresh deletes the
        // row that owns this button.
        connect(x, &QPushButton::clicked, this, [this, clear] {
            clear();
            QTimer::singleShot(0, this, [this] { refresh(); });
        });
        line->addWidget(label, 1);
        line->addWidget(x);
        return row;
    };
    QWidget *customer = nullptr;
    // A customer row appears when there is a code or a phone. Its text is the name, followed by
    // the code and phone joined with " : ". If the name is empty, the text is empty but the row
    // and its clear key still show.
    if (!hold->customerCode.isEmpty() || !hold->customerPhone.isEmpty()) {
        QString text = hold->customerName;
        if (!text.isEmpty()) {
            if (!hold->customerCode.isEmpty())
                text += QStringLiteral(" : ") + hold->customerCode;
            if (!hold->customerPhone.isEmpty())
                text += QStringLiteral(" : ") + hold->customerPhone;
        }
        customer = makeRow(QStringLiteral("customerRow"), text, [this] {
            if (PosHoldProcessModel *h = m_state->activeHold()) {
                h->customerCode.clear();
                h->customerName.clear();
                h->customerPhone.clear();
            }
        });
    }
    QWidget *sale = nullptr;
    // A salesperson code made only of blanks counts as none, and the name and code are trimmed for
    // display.
    if (!hold->saleCode.trimmed().isEmpty()) {
        sale = makeRow(QStringLiteral("salespersonRow"),
                       language(QStringLiteral("sale")) + QStringLiteral(" : ") + hold->saleName.trimmed() + QStringLiteral(" : ") +
                           hold->saleCode.trimmed(),
                       [this] {
                           if (PosHoldProcessModel *h = m_state->activeHold()) {
                               h->saleCode.clear();
                               h->saleName.clear();
                           }
                       });
    }
    // Desktop passes customerFirst as true, while tablet and phone pass false. Rows that were not
    // made are skipped.
    for (QWidget *w :
         m_infoCustomerFirst ? QList<QWidget *>{customer, sale} : QList<QWidget *>{sale, customer})
        if (w)
            column->addWidget(w);
}

QWidget *PosScreen::buttonRow()
{
    // One row while every label fits the width; a second one when they would be cut.
    auto *row = new CommandBar(nullptr, false, 40);
    row->setObjectName(QStringLiteral("buttonRow"));
    QList<CommandBar::Command> keys;
    // Each key runs its action and then rebuilds the body, so the row itself is drawn again with
    // the new current key and labels.
    auto add = [&](const QString &name, const QString &text, bool current, std::function<void()> action) {
        keys.append({name,
                     [this, action] {
                         action();
                         rebuildBody();
                     },
                     text, rowButtonStyle(current)});
    };
    if (m_arrangement == Arrangement::desktop) {
        add(QStringLiteral("panelNumbers"), QStringLiteral("123"), m_desktopPanel == 0, [this] { m_desktopPanel = 0; });
        add(QStringLiteral("panelSearch"), language(QStringLiteral("search")), m_desktopPanel == 1, [this] { m_desktopPanel = 1; });
        add(QStringLiteral("panelGrid"), QStringLiteral("▦"), m_desktopPanel == 2, [this] { m_desktopPanel = 2; });
        add(QStringLiteral("panelMembers"), language(QStringLiteral("member")), m_desktopPanel == 3, [this] { m_desktopPanel = 3; });
    } else if (m_arrangement == Arrangement::tablet) {
        add(QStringLiteral("tabGrid"), QStringLiteral("▦"), m_tabletTab == 0, [this] { m_tabletTab = 0; });
        add(QStringLiteral("tabSearch"), language(QStringLiteral("search")), m_tabletTab == 1, [this] { m_tabletTab = 1; });
        add(QStringLiteral("tabMembers"), language(QStringLiteral("member")), m_tabletTab == 2, [this] { m_tabletTab = 2; });
    } else {
        // On phone only the member key is offered. It points both the desktop panel and the phone
        // tab at members.
        add(QStringLiteral("phoneMembers"), language(QStringLiteral("member")), false, [this] {
            m_desktopPanel = 3;
            m_phoneTab = 3;
        });
    }
    add(QStringLiteral("showMenu"), m_showMenu ? QStringLiteral("▼") : QStringLiteral("▲"), false, [this] { m_showMenu = !m_showMenu; });
    if (m_arrangement != Arrangement::phone)
        add(QStringLiteral("rotate"), QStringLiteral("⟳"), false, [this] { m_splitOrder = m_splitOrder == 1 ? 2 : 1; });
    // The card scale steps by 0.2 from 1.0: 1.2, 1.4, 1.6, then about 1.8, which passes 1.75 and
    // wraps back to 1.0.
    add(QStringLiteral("gridSize"), QStringLiteral("⊞"), false, [this] {
        m_productCardScale += 0.2;
        if (m_productCardScale > 1.75)
            m_productCardScale = 1.0;
        m_catalogue->setCardScale(m_productCardScale);
    });
    add(QStringLiteral("listTextHeight"), QStringLiteral("↕"), false, [this] { bumpListTextHeight(); });
    if (m_arrangement != Arrangement::phone)
        add(QStringLiteral("switchLayout"), m_arrangement == Arrangement::desktop ? QStringLiteral("▭") : QStringLiteral("◧"), false,
            [this] { m_arrangement = m_arrangement == Arrangement::desktop ? Arrangement::tablet : Arrangement::desktop; });
    add(QStringLiteral("showDetail"), (m_showDetail ? QStringLiteral("◉") : QStringLiteral("○")), m_showDetail, [this] {
        m_showDetail = !m_showDetail;
        m_orderList->setShowDetail(m_showDetail);
    });
    row->setCommands(keys);
    return row;
}

void PosScreen::bumpListTextHeight()
{
    // The scale climbs in steps of 0.1 and wraps to 0.5 once it passes 2.0. It is stored before
    // the list takes it; a failed store only logs, and the list still changes.
    m_listTextHeight += 0.1;
    if (m_listTextHeight > 2.0)
        m_listTextHeight = 0.5;
    if (appState().appStorage) {
        const VoidResult stored = appState().appStorage->setValue(QString::fromLatin1(listHeightKey), Json(m_listTextHeight));
        if (!stored)
            qWarning("list text height not stored: %s", qPrintable(stored.error().toString()));
    }
    m_orderList->setTextScale(m_listTextHeight);
}

QSplitter *PosScreen::twoSides(QWidget *besideOptions, QWidget *betweenInfo, bool customerFirst)
{
    // The splitter is parented to the current body, so it goes away when rebuildBody next replaces
    // that body.
    auto *split = new QSplitter(Qt::Horizontal, m_body);
    split->setHandleWidth(12);
    auto *first = new QWidget(split);
    auto *row = new QHBoxLayout(first);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(besideOptions, 1);
    // The options panel always sits to the right of the first pane's main widget.
    row->addWidget(m_options);
    auto *second = new QWidget(split);
    auto *column = new QVBoxLayout(second);
    column->setContentsMargins(4, 0, 4, 0);
    column->addWidget(infoRows(customerFirst));
    column->addWidget(betweenInfo, 1);
    column->addWidget(bottomBlock());
    // With order 2 the second pane moves to the front, and splitWeights then still gives the pane
    // that started on the left its 60 %.
    if (m_splitOrder == 2)
        split->insertWidget(0, second);
    splitWeights(split, width(), m_splitOrder);
    return split;
}

QWidget *PosScreen::bottomBlock()
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    // Phone leaves out the top margin and the totals, because phone places the totals at the top
    // of its body itself.
    column->setContentsMargins(0, m_arrangement == Arrangement::phone ? 0 : 5, 0, 4);
    column->setSpacing(4);
    if (m_arrangement != Arrangement::phone)
        column->addWidget(m_totals);
    column->addWidget(buttonRow());
    // The command bar stays a child of the screen between rebuilds, so it is hidden explicitly
    // when the menu is off.
    if (m_showMenu) {
        column->addWidget(m_commandBar);
        m_commandBar->show();
    } else {
        m_commandBar->hide();
    }
    return block;
}

void PosScreen::setArrangement(Arrangement arrangement)
{
    m_arrangement = arrangement;
    rebuildBody();
}

void PosScreen::setDesktopPanel(int panel)
{
    m_desktopPanel = panel;
    rebuildBody();
}

void PosScreen::setPanelPage(int panel, QWidget *page)
{
    // The new page is inserted at the old page's index, which pushes the old page up by one.
    // Removing the old page then leaves the new one at that index, so the page tables keep their
    // meaning.
    QWidget *old = m_panels->widget(panel);
    m_panels->insertWidget(panel, page);
    if (old) {
        m_panels->removeWidget(old);
        old->deleteLater();
    }
}

void PosScreen::rebuildBody()
{
    // The shared parts outlive the arrangement that shows them.
    for (QWidget *part : QList<QWidget *>{m_orderList, m_options, m_totals, m_panels, m_commandBar}) {
        part->hide();
        // The parts are re-parented to the screen before the old body is deleted, so that deletion
        // does not take them with it.
        part->setParent(this);
    }
    QWidget *old = m_body;
    m_body = new QWidget(this);
    static_cast<QVBoxLayout *>(layout())->replaceWidget(old, m_body);
    // Hidden at once: until it is deleted it would lie over the new body.
    old->hide();
    old->deleteLater();
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    int page = 0;
    if (m_arrangement == Arrangement::desktop) {
        page = m_desktopPanel;
        m_body->setStyleSheet(QString());
        column->addWidget(twoSides(m_orderList, m_panels, true));
    } else if (m_arrangement == Arrangement::tablet) {
        // Tablet tabs 0, 1 and 2 show stack pages 2 (catalogue), 1 (product search) and 3
        // (members). A tab out of range is clamped.
        static const int tabPages[] = {2, 1, 3};
        page = tabPages[std::clamp(m_tabletTab, 0, 2)];
        column->addWidget(twoSides(m_panels, m_orderList, false));
    } else {
        column->addWidget(m_totals);
        m_totals->show();
        column->addWidget(infoRows(false));
        auto *tabs = new QTabBar(m_body);
        tabs->setObjectName(QStringLiteral("phoneTabs"));
        // The phone tabs, in order, are: order list, catalogue, search, members.
        for (const QString &t : {QStringLiteral("☰"), QStringLiteral("▦"), language(QStringLiteral("search")), language(QStringLiteral("member"))})
            tabs->addTab(t);
        tabs->setCurrentIndex(m_phoneTab);
        tabs->setExpanding(true);
        connect(tabs, &QTabBar::currentChanged, this, [this](int index) {
            m_phoneTab = index;
            QTimer::singleShot(0, this, [this] { rebuildBody(); });
        });
        column->addWidget(tabs);
        // Tab 0 maps to -1, which shows the order list in place of the stack; the others map as on
        // tablet. Tab 2, search, gets no bottom block.
        static const int phonePages[] = {-1, 2, 1, 3};
        page = phonePages[std::clamp(m_phoneTab, 0, 3)];
        if (page < 0)
            column->addWidget(m_orderList, 1);
        else
            column->addWidget(m_panels, 1);
        if (m_phoneTab != 2)
            column->addWidget(bottomBlock());
    }
    if (page >= 0)
        m_panels->setCurrentIndex(page);
    // The state treats the number pad as present only on desktop with panel 0 showing.
    m_state->setNumPadPresent(m_arrangement == Arrangement::desktop && m_desktopPanel == 0);
    m_catalogue->setProductLinesAllowed(m_arrangement != Arrangement::desktop);
    // Parts still parented to the screen were not placed in this arrangement, so they stay hidden.
    for (QWidget *part : QList<QWidget *>{m_orderList, m_totals, m_panels})
        if (part->parentWidget() != this)
            part->show();
    if (m_arrangement == Arrangement::phone)
        m_options->hide();
    m_body->show();
    refresh();
}

void PosScreen::refresh()
{
    fillInfoRows();
    m_orderList->refresh();
    m_catalogue->refresh();
    m_productSearch->syncText();
    m_memberSearch->syncText();
    m_totals->refresh();
    // The options panel refreshes only when it has been placed in the body. On phone, or while it
    // is still parented to the screen, it is skipped.
    if (m_arrangement != Arrangement::phone && m_options->parentWidget() != this)
        m_options->refresh();
    QStringList html;
    // Each last-item line becomes an escaped HTML block styled by its kind: the name large and
    // bold, the barcode small, not-found centred in red, and any other line at a middle size.
    for (const LastItemLine &line : m_state->lastItemInfo()) {
        switch (line.kind) {
        case LastItemLine::Kind::name:
            html.append(QStringLiteral("<div style='font-size:20pt;font-weight:bold'>") + line.text.toHtmlEscaped() + QStringLiteral("</div>"));
            break;
        case LastItemLine::Kind::barcode:
            html.append(QStringLiteral("<div style='font-size:9pt'>") + line.text.toHtmlEscaped() + QStringLiteral("</div>"));
            break;
        case LastItemLine::Kind::notFound:
            html.append(QStringLiteral("<div align='center' style='font-size:20pt;color:#d32f2f'>") + line.text.toHtmlEscaped() +
                        QStringLiteral("</div>"));
            break;
        default:
            html.append(QStringLiteral("<div style='font-size:13pt'>") + line.text.toHtmlEscaped() + QStringLiteral("</div>"));
        }
    }
    m_lastItem->setText(html.join(QString()));
    const QString url = m_state->lastItemImageUrl();
    // The label is cleared first so the previous item's picture never stays up while the new one
    // loads. It is hidden when there is no URL.
    m_lastItemPicture->clear();
    m_lastItemPicture->setVisible(!url.isEmpty());
    if (!url.isEmpty()) {
        QPointer<QLabel> picture = m_lastItemPicture;
        // A late callback sets the picture only if the label still exists and the last item still
        // has the same URL. This way a slow download cannot overwrite a newer item's picture.
        const QPixmap cached = ImageCache::instance().request(url, m_lastItemPicture, [picture, url, this](const QPixmap &p) {
            if (picture && m_state->lastItemImageUrl() == url)
                picture->setPixmap(p.scaled(picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        });
        // A non-null result is set straight away, scaled to the label with its aspect ratio kept.
        if (!cached.isNull())
            m_lastItemPicture->setPixmap(cached.scaled(m_lastItemPicture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

void PosScreen::showMessage(const QString &text)
{
    m_toast->setText(text);
    // The toast is kept 20 pixels inside each side edge, centred across the screen, and placed 80
    // pixels above the bottom.
    m_toast->setMaximumWidth(qMax(0, width() - 40));
    m_toast->adjustSize();
    m_toast->move((width() - m_toast->width()) / 2, height() - m_toast->height() - 80);
    m_toast->show();
    m_toast->raise();
    // After three seconds the toast hides only if it still shows this text, so a newer message
    // keeps its full time.
    QTimer::singleShot(3000, m_toast, [toast = m_toast, text] {
        if (toast->text() == text)
            toast->hide();
    });
}

void PosScreen::reloadCategoryTree()
{
    (void)takeCategoriesChanged();
    if (const VoidResult reloaded = catalogue().reloadCategories(); !reloaded)
        qCWarning(lcOrder) << "categories not reloaded:" << reloaded.error().toString();
    m_catalogue->model()->reload();
    // The top level read afresh; its success redraws the rows, the open page and the badges.
    m_categoryBloc->start();
}

void PosScreen::reloadCatalogue()
{
    (void)takeProductsChanged();
    if (const VoidResult reloaded = catalogue().reloadProducts(); !reloaded)
        qCWarning(lcOrder) << "catalogue not reloaded:" << reloaded.error().toString();
    m_catalogue->model()->reload();
    refresh();
}

QString PosScreen::lastMessage() const { return m_toast->text(); }

void PosScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void PosScreen::closeEvent(QCloseEvent *event)
{
    Q_EMIT closed();
    QWidget::closeEvent(event);
}

void PosScreen::payScreen(int tab)
{
    if (!m_state->activeHold())
        return;
    // The order is paid as it is stored now, and nothing else changes it until the page closes.
    if (!m_state->beginPayment())
        return;
    // The hold is looked up again after beginPayment. If it is gone, the payment is ended right
    // away so the state does not stay in payment.
    PosHoldProcessModel *hold = m_state->activeHold();
    if (!hold) {
        m_state->endPayment();
        return;
    }
    // The hold is marked as in payment, and the customer display is updated, before the payment
    // page opens.
    hold->payScreenActive = 1;
    if (saleHooks().sendProcessToCustomerDisplay)
        saleHooks().sendProcessToCustomerDisplay();
    const QString code = hold->code;
    const QString table = m_state->activeTableNumber();
    // This runs when payment closes, whether paid or not. The state leaves payment, a paid order
    // is completed, and the mark is cleared by looking up the code in the hold results instead of
    // going through the earlier pointer.
    auto finished = [this, code, table](bool paid) {
        m_state->endPayment();
        if (paid) {
            const VoidResult cleaned = m_state->paymentCompleted(code, table);
            if (!cleaned)
                showMessage(cashierMessage(cleaned.error(), QStringLiteral("fail")));
        }
        const int index = findPosHoldProcessResultIndex(code);
        if (index >= 0)
            posHoldProcessResult()[std::size_t(index)].payScreenActive = 0;
        refresh();
        if (saleHooks().sendProcessToCustomerDisplay)
            saleHooks().sendProcessToCustomerDisplay();
    };
    // Without a payment hook, the same closing path runs as unpaid, so the payment begun above is
    // ended.
    if (!saleHooks().openPayment) {
        showMessage(notAvailableYet(language(QStringLiteral("pay"))).message);
        finished(false);
        return;
    }
    saleHooks().openPayment(m_state->mode(), *hold, tab, m_state->docMode(), this, finished);
}

void PosScreen::billDiscountDialog()
{
    DiscountPad::exec(this, language(QStringLiteral("discount")), language(QStringLiteral("ส่วนลดท้ายบิล")),
                      [this](const QString &formula) { m_state->setBillDiscountFormula(formula); });
}

void PosScreen::holdBill(int kind)
{
    // Kind 2 is the table picker. With no tables, a notice box shows and the picker never opens.
    if (kind == 2 && !m_state->hasTables()) {
        QMessageBox box(QMessageBox::Information, language(QStringLiteral("ไม่พบโต๊ะ")),
                        language(QStringLiteral("กรุณาเพิ่มโต๊ะก่อน")), QMessageBox::NoButton, this);
        box.addButton(language(QStringLiteral("ok")), QMessageBox::AcceptRole);
        box.setObjectName(QStringLiteral("noTableDialog"));
        box.exec();
        return;
    }
    HoldBillPage page(*m_state, kind, this);
    if (page.exec() != QDialog::Accepted || !page.chosen())
        return;
    const PosHoldProcessModel chosen = *page.chosen();
    // For a table, the number passed is the code without "T-"; for example, "T-12" gives "12". The
    // table's detail discount formula goes along with it.
    if (kind == 2)
        m_state->selectTable(chosen.code, QString(chosen.code).remove(QStringLiteral("T-")), chosen.detailDiscountFormula);
    else
        m_state->selectHold(chosen.code);
}

void PosScreen::restart()
{
    QMessageBox box(QMessageBox::Question, language(QStringLiteral("restart")), language(QStringLiteral("restart")), QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("restartDialog"));
    QPushButton *yes = box.addButton(language(QStringLiteral("restart")), QMessageBox::AcceptRole);
    box.addButton(language(QStringLiteral("cancel")), QMessageBox::RejectRole);
    box.exec();
    if (box.clickedButton() != yes)
        return;
    // Money already taken for the order is never left to the next one: the cashier gives it back
    // or keeps the order.
    const QStringList taken = m_state->takenTenders();
    // The value stays at ask when no money was taken. Only an explicit give-back choice changes
    // it.
    PosScreenState::TakenMoney money = PosScreenState::TakenMoney::ask;
    if (!taken.isEmpty()) {
        QMessageBox ask(QMessageBox::Warning, language(QStringLiteral("restart")),
                        language(QStringLiteral("restart_order_holds_tenders")).arg(taken.join(u'\n')),
                        QMessageBox::NoButton, this);
        ask.setObjectName(QStringLiteral("restartTendersDialog"));
        QPushButton *giveBack =
            ask.addButton(language(QStringLiteral("give_back_and_restart")), QMessageBox::DestructiveRole);
        QPushButton *keep = ask.addButton(language(QStringLiteral("keep_order")), QMessageBox::RejectRole);
        ask.setDefaultButton(keep);
        ask.exec();
        // Any answer other than give-back, including closing the box, keeps the order.
        if (ask.clickedButton() != giveBack)
            return;
        money = PosScreenState::TakenMoney::giveBack;
    }
    // A failed restart shows its message, and the screen refreshes in either case.
    if (const VoidResult cleared = m_state->restart(money); !cleared)
        showMessage(cleared.error().message);
    refresh();
}

void PosScreen::openBillHistory(int action)
{
    // The int is cast back to BillAction. The list runs as a modal dialog, and the screen
    // refreshes after it closes.
    BillListScreen list(BillAction(action), m_state->mode(), this);
    list.exec();
    refresh();
}

QWidget *createSaleScreen(PosScreenModeEnum mode, QWidget *parent) { return new PosScreen(mode, parent); }

} // namespace zelu::ui
