/*
 * Builds the signed-in home screen: a title bar with logo, company and branch, full-screen,
 * language and popup buttons; an employee bar with sign-out; a scrollable area of tile rows; and a
 * version label. The constructor lays these out and then calls rebuildScreen, which fills m_items
 * with three rows of keyed tiles and their actions; layoutRows turns those into buttons sized to
 * the window, and retitle refreshes the texts and the popup menu. layoutRows runs again on every
 * resize but rebuilds only when the column count or tile side changes. Tiles and popup entries
 * open pages through push, which hands them to the navigator or deletes them when there is none.
 */
#include "menuscreen.h"

#include "screenhooks.h"
#include "shiftdialog.h"
#include "ui/common/cashiertext.h"

#include "cloud/shopconfig.h"
#include "common/appstate.h"
#include "common/log.h"
#include "common/translation.h"
#include "order/holdresults.h"
#include "session/sessionhooks.h"
#include "session/sessionstate.h"
#include "session/shiftentry.h"
#include "store/entities/userlogin.h"
#include "store/helpers/cataloguehelpers.h"
#include "ui/common/fullscreen.h"
#include "ui/common/uploadrefusals.h"
#include "ui/signin/employeechangepasswordpage.h"
#include "ui/signin/navigator.h"
#include "ui/signin/pagebits.h"
#include "ui/signin/selectlanguagescreen.h"
#include "ui/signin/shopname.h"

#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace zelu::ui
{

MenuScreen::MenuScreen(QWidget *parent)
    : QWidget(parent), m_title(new TitleBar(this)), m_employee(new QLabel(this)), m_version(new QLabel(this)),
      m_rows(new QWidget(this))
{
    setObjectName(QStringLiteral("MenuScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#MenuScreen { background: #eceff1; }"));

    // Title bar: logo, shop and branch, full screen, language, popup.
    QPixmap logo;
    // The logo appears only when its file exists and loads; otherwise the title bar gets no
    // leading picture. It is scaled to fit 44 by 44 pixels with its aspect ratio kept.
    if (QFile::exists(getShopLogoPathName()) && logo.load(getShopLogoPathName())) {
        auto *picture = new QLabel(this);
        picture->setObjectName(QStringLiteral("logo"));
        picture->setPixmap(logo.scaled(44, 44, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_title->setLeading(picture);
    }
    m_fullScreen = iconButton(lineIcon(LineIcon::FullScreen), QStringLiteral("fullScreen"), this);
    m_flag = pictureButton(flagPicture(appState().userLanguage, QSize(40, 28)), QStringLiteral("language"), this);
    m_flag->setStyleSheet(QStringLiteral("border: 2px solid #9e9e9e;"));
    m_popup = iconButton(lineIcon(LineIcon::More), QStringLiteral("popup"), this);
    m_popup->setPopupMode(QToolButton::InstantPopup);
    m_title->addButton(m_fullScreen);
    m_title->addButton(m_flag);
    m_title->addButton(m_popup);
    // The button never keeps the focus, so no focus frame covers its picture after a press; the
    // picture says which way the next press goes.
    m_fullScreen->setFocusPolicy(Qt::NoFocus);
    m_fullScreen->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"
                                               "QToolButton:hover, QToolButton:pressed { background: "
                                               "rgba(255, 255, 255, 60); border-radius: 4px; }"));
    // The icon is set after the switch because showFullScreenIcon reads appState().fullScreenMode
    // at the moment it runs.
    connect(m_fullScreen, &QToolButton::clicked, this, [this] {
        switchFullScreen(window());
        showFullScreenIcon();
    });
    // The first icon follows the full-screen state the screen is built in.
    showFullScreenIcon();
    connect(m_flag, &QToolButton::clicked, this, [this] {
        auto *screen = new SelectLanguageScreen;
        // After a language is chosen, the whole screen is rebuilt. This redraws the tile labels,
        // the title, the flag and the popup entries in that language.
        connect(screen, &SelectLanguageScreen::languageChosen, this, [this] { rebuildScreen(); });
        push(screen);
    });

    // Employee bar.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("employeeBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#employeeBar { background: white; }"));
    auto *barRow = new QHBoxLayout(bar);
    m_employee->setObjectName(QStringLiteral("employee"));
    barRow->addWidget(m_employee, 1);
    auto *signOutButton = iconButton(lineIcon(LineIcon::SignOut, QColor(QStringLiteral("#c62828"))), QStringLiteral("signOut"), bar);
    barRow->addWidget(signOutButton);
    connect(signOutButton, &QToolButton::clicked, this, [this] { signOut(); });

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_rows);
    // The layout is owned by m_rows. layoutRows fetches it again through m_rows->layout() and
    // casts it to QVBoxLayout, so it must stay a vertical box.
    new QVBoxLayout(m_rows);

    m_version->setObjectName(QStringLiteral("version"));
    m_version->setStyleSheet(QStringLiteral("color: #ef6c00; font-weight: bold; font-size: 10px;"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(m_title);
    layout->addWidget(bar);
    layout->addWidget(new UploadRefusalsNotice(this));
    layout->addWidget(scroll, 1);
    layout->addWidget(m_version, 0, Qt::AlignRight);

    // Opening: rows, upload, buffet packages, profile, version, second display.
    rebuildScreen();
    // A pass that fails to start is only logged; the screen opens anyway.
    if (auto started = session::startUploadPass(); !started.ok())
        qCInfo(lcStartup).noquote() << started.error().message;
    // The buffet lists are replaced only on success. On failure, whatever buffetModeLists held
    // before stays.
    if (auto buffets = BuffetModeHelper().getAll(); buffets.ok())
        buffetModeLists() = *buffets;
    // The profile loads asynchronously. On failure the title stays empty. On success
    // m_profileLoaded lets retitle add the company and branch names.
    cloud::getProfile(this, [this](VoidResult loaded) {
        if (!loaded.ok())
            return;
        m_profileLoaded = true;
        retitle();
    });
    m_version->setText(appState().appName + QLatin1Char(' ') + getAppVersion());
    // Puts the second display into information mode; the send's result is discarded.
    Json information = Json::object();
    information["mode"] = "information";
    (void)session::sendToSecondScreen(information);
}

void MenuScreen::showFullScreenIcon()
{
    m_fullScreen->setIcon(
        lineIcon(appState().fullScreenMode ? LineIcon::FullScreenExit : LineIcon::FullScreen));
}

// For example, a width of 500 gives 4 columns, and a width of 90 gives 0, which is raised to 1.
int MenuScreen::columnsFor(int width) { return std::max(1, width / 120); }

void MenuScreen::retitle()
{
    QString title;
    // Until the profile has loaded, the title is empty. The branch is appended after " : " only
    // when it is non-empty.
    if (m_profileLoaded) {
        title = companyName();
        const QString branch = branchName();
        if (!branch.isEmpty())
            title += QStringLiteral(" : ") + branch;
    }
    m_title->setTitle(title);
    m_flag->setIcon(QIcon(flagPicture(appState().userLanguage, QSize(40, 28))));
    const auto &employee = userLogin();
    // The employee line appears only when a login exists and has a non-empty code; otherwise the
    // bar shows the sign-in text.
    if (employee && !employee->code.isEmpty())
        m_employee->setText(language(QStringLiteral("ผู้ใช้งาน")) + QStringLiteral(" : ") + employee->name +
                            QStringLiteral(" (") + employee->code + QStringLiteral(") ") +
                            appState().deviceId);
    else
        m_employee->setText(language(QStringLiteral("sign_in")));

    // The popup menu is built anew on each retitle so its entries follow the current language. The
    // old menu is deleted before the new one is set, so menus do not pile up under m_popup; on the
    // first call there is none to delete.
    auto *menu = new QMenu(m_popup);
    menu->setObjectName(QStringLiteral("popupMenu"));
    // These values must match the cases in popupChosen.
    const std::pair<int, QString> entries[] = {{1, QStringLiteral("printer_config")},
                                              {3, QStringLiteral("change_password")},
                                              {9, QStringLiteral("logout")}};
    for (const auto &[value, key] : entries) {
        QAction *a = menu->addAction(language(key));
        a->setObjectName(key);
        const int v = value;
        connect(a, &QAction::triggered, this, [this, v] { popupChosen(v); });
    }
    delete m_popup->menu();
    m_popup->setMenu(menu);
}

void MenuScreen::rebuildScreen()
{
    // Three rows: sale and return; the four shift tiles with kinds 1, 3, 4 and 2; and pairing. The
    // sale tiles test saleScreen when clicked. If it is unset, makeScreen gets an empty function
    // and builds the not-available page. They pass true so the second display goes back to
    // information mode once the page is destroyed.
    m_items = {
        {{QStringLiteral("pos_screen"), QStringLiteral("assets/icons/point-of-sale.png"), QStringLiteral("฿"),
          [this] { push(makeScreen(screenHooks().saleScreen ? [] { return screenHooks().saleScreen(PosScreenModeEnum::posSale); }
                                                            : std::function<QWidget *()>{},
                                   language(QStringLiteral("pos_screen"))),
                        true); }},
         {QStringLiteral("pos_return_screen"), QStringLiteral("assets/icons/return-box.png"), QStringLiteral("↩"),
          [this] { push(makeScreen(screenHooks().saleScreen ? [] { return screenHooks().saleScreen(PosScreenModeEnum::posReturn); }
                                                            : std::function<QWidget *()>{},
                                   language(QStringLiteral("pos_return_screen"))),
                        true); }}},
        {{QStringLiteral("open_shift"), QStringLiteral("assets/icons/cashier.png"), QStringLiteral("▶"), [this] { showDialogShiftAndMoney(1); }},
         {QStringLiteral("add_change_money"), QStringLiteral("assets/icons/deposit.png"), QStringLiteral("+฿"), [this] { showDialogShiftAndMoney(3); }},
         {QStringLiteral("withdraw_money"), QStringLiteral("assets/icons/cash-withdrawal.png"), QStringLiteral("−฿"), [this] { showDialogShiftAndMoney(4); }},
         {QStringLiteral("close_shift"), QStringLiteral("assets/icons/safe.png"), QStringLiteral("■"), [this] { showDialogShiftAndMoney(2); }}},
        {{QStringLiteral("connect_staff_client"), QStringLiteral("assets/icons/smartphone.png"), QStringLiteral("☎"),
          [this] { push(makeScreen(screenHooks().staffPairing, language(QStringLiteral("connect_staff_client")))); }}},
    };
    // columnsFor never returns 0, so the early return in layoutRows cannot match. The tiles are
    // therefore rebuilt with their new labels.
    m_columns = 0; // forces a new layout
    layoutRows();
    retitle();
}

void MenuScreen::layoutRows()
{
    // Worked example: a window 500 wide gives 4 columns. The longest row has 4 tiles, so perRow is
    // 4, and the rows take 1, 1 and 1 grid lines, 3 in all. side is 480/4−5 = 115. With 470 free
    // pixels, 470/3−10 = 146, so side stays 115. At width 1200, perRow is still 4 and side becomes
    // 290.
    const int columns = columnsFor(width());
    // The tiles share the width of the longest row and grow with the screen, between 100 and
    // 360 pixels, so a large screen is used and not left half empty; on a low screen they also
    // shrink so that the rows fit its height.
    qsizetype longest = 1;
    for (const QList<Item> &row : m_items)
        longest = std::max(longest, row.size());
    const int perRow = std::max(1, std::min(columns, int(longest)));
    int rowCount = 0;
    for (const QList<Item> &row : m_items)
        rowCount += int((row.size() + perRow - 1) / perRow);
    // free is the height below the top of m_rows within this screen, less a 30-pixel margin.
    const int free = std::max(0, height() - m_rows->mapTo(this, QPoint(0, 0)).y() - 30);
    constexpr int smallest = 100;
    constexpr int largest = 360;
    int side = std::clamp((width() - 20) / perRow - 5, smallest, largest);
    if (rowCount > 0 && free > 0)
        side = std::clamp(std::min(side, free / rowCount - 10), smallest, largest);
    // Nothing is rebuilt unless the column count or side has changed, or no grids exist yet.
    if (columns == m_columns && side == m_side && !m_grids.isEmpty())
        return;
    m_columns = columns;
    m_side = side;
    auto *outer = static_cast<QVBoxLayout *>(m_rows->layout());
    // Takes every item out of the outer layout, including the trailing stretch. Each grid's
    // buttons are deleted, and then the item itself, which deletes the grid. Spacer items have no
    // widget, and deleting null does nothing.
    while (QLayoutItem *item = outer->takeAt(0)) {
        if (QLayout *l = item->layout()) {
            while (QLayoutItem *inner = l->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item;
    }
    m_grids.clear();
    for (const QList<Item> &row : m_items) {
        auto *grid = new QGridLayout;
        grid->setSpacing(5);
        for (int i = 0; i < row.size(); ++i) {
            auto *b = new QToolButton(m_rows);
            b->setObjectName(QStringLiteral("item_") + row[i].key);
            b->setText(language(row[i].key));
            // The icon takes 9/20 of the tile: a side of 115 gives a 51-pixel icon.
            const QSize iconSize(side * 9 / 20, side * 9 / 20);
            b->setIcon(QIcon(assetPicture(row[i].picture, iconSize, row[i].symbol)));
            b->setIconSize(iconSize);
            b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            b->setFixedSize(side, side);
            b->setStyleSheet(QStringLiteral("QToolButton { background: white; border-radius: 10px; }"));
            // The label shrinks from 18 down to 12 points until it fits on one line.
            QFont f = b->font();
            // If even 12 points does not fit within side − 12 pixels, the label stays at 12
            // points.
            for (int points = 18; points >= 12; --points) {
                f.setPointSize(points);
                if (QFontMetrics(f).horizontalAdvance(b->text()) <= side - 12)
                    break;
            }
            b->setFont(f);
            // The action is copied into the slot, so clicks do not depend on m_items, which
            // rebuildScreen replaces.
            const auto action = row[i].action;
            connect(b, &QToolButton::clicked, this, [action] { action(); });
            // Tiles wrap within a row. With perRow 3, a row of 4 puts its fourth tile at grid cell
            // (1, 0).
            grid->addWidget(b, i / perRow, i % perRow, Qt::AlignLeft);
        }
        // The column after the last tile takes the spare width, which keeps the tiles packed to
        // the left.
        grid->setColumnStretch(perRow, 1);
        outer->addLayout(grid);
        m_grids.append(grid);
    }
    // The final stretch keeps the grids at the top of the scroll area.
    outer->addStretch();
}

void MenuScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The base handler runs first, so layoutRows sees the new width and height.
    layoutRows();
}

QStringList MenuScreen::itemLabels() const
{
    QStringList out;
    for (const QList<Item> &row : m_items)
        for (const Item &item : row)
            out.append(language(item.key));
    return out;
}

void MenuScreen::push(QWidget *page, bool thenSecondScreen)
{
    // The connection fires on any destruction of the page, including the delete below when no
    // navigator exists.
    if (thenSecondScreen)
        connect(page, &QObject::destroyed, this, [] {
            Json information = Json::object();
            information["mode"] = "information";
            (void)session::sendToSecondScreen(information);
        });
    // Without a navigator, the page is deleted so it does not leak.
    if (Navigator *n = navigator())
        n->push(page);
    else
        delete page;
}

void MenuScreen::showDialogShiftAndMoney(int kind)
{
    // The dialog is parented to the screen and deletes itself when closed.
    auto *dialog = new ShiftDialog(kind, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // On confirm, the typed text and remark are saved under the dialog's kind. Success shows
    // nothing. Failure opens a warning that deletes itself when closed.
    connect(dialog, &ShiftDialog::confirmed, this, [this, kind](const QString &typed, const QString &remark) {
        session::saveShift(kind, typed, remark, this, [this](Result<std::optional<ShiftObjectBoxStruct>> saved) {
            if (saved.ok())
                return;
            auto *box = new QMessageBox(QMessageBox::Warning, language(QStringLiteral("fail")),
                                        cashierMessage(saved.error(), QStringLiteral("shift_save_failed")),
                                        QMessageBox::Ok, this);
            translateButtons(box);
            box->setObjectName(QStringLiteral("shiftFailed"));
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        });
    });
    dialog->open();
}

void MenuScreen::popupChosen(int value)
{
    switch (value) {
    case 1: {
        // Each time the printer page is destroyed, the printer settings are reloaded through the
        // hook with the session context and an empty callback.
        auto open = [this] {
            QWidget *page = makeScreen(screenHooks().printerSettings, language(QStringLiteral("printer_config")));
            connect(page, &QObject::destroyed, this, [] {
                if (const auto &reload = cloud::shopConfigHooks().loadPrinter)
                    reload(session::sessionContext(), [] {});
            });
            push(page);
        };
        // When a reload hook exists, the page opens only from its callback. Otherwise it opens at
        // once.
        if (const auto &reload = cloud::shopConfigHooks().loadPrinter)
            reload(this, open);
        else
            open();
        return;
    }
    case 3:
        push(new EmployeeChangePasswordPage);
        return;
    case 9:
        // Entry 9 ends the program with exit code 0 through processExit.
        processExit()(0);
        return;
    // Values other than 1, 3 and 9 do nothing.
    default:
        return;
    }
}

void MenuScreen::signOut()
{
    // The login flag and the user are cleared even when no navigator exists. With a navigator, the
    // whole stack is replaced by the employee sign-in route.
    appState().loginSuccess = false;
    userLogin().reset();
    if (Navigator *n = navigator())
        n->replaceAllWithRoute(QStringLiteral("login_by_employee_page"));
}

} // namespace zelu::ui
