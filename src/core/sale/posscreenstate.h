#pragma once

#include "numpadstate.h"

#include "common/appstate.h"
#include "common/result.h"
#include "order/posholdprocessmodel.h"
#include "order/productoptionmodel.h"
#include "order/tablebilling.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/entities/productbarcodeobjectboxstruct.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

namespace zelu
{

struct ProcessArgs;

enum class SaleSound { beep, fail };

// Command codes the sale screen writes to an open order's log.
namespace salecommand
{
inline constexpr int addItem = 1;
inline constexpr int qtyPlusOne = 2;
inline constexpr int qtyMinusOne = 3;
inline constexpr int setQty = 4;
inline constexpr int setPrice = 5;
inline constexpr int lineDiscount = 6;
inline constexpr int remark = 8;
inline constexpr int voidLine = 9;
inline constexpr int openCashDrawer = 98;
inline constexpr int clearOrder = 99;
inline constexpr int addOption = 101;
} // namespace salecommand

// What a command carries besides its code and line; each member holds its default.
struct LogInsertArgs {
    QString barcode{};
    QString discount{};
    QString guidCodeRef{};
    QString guidRef{};
    QString name{};
    double price = 0.0;
    QString qty{};
    QString remark{};
    bool selected = false;
};

// One line of the last-item panel.
struct LastItemLine {
    enum class Kind { name, detail, barcode, notFound };
    Kind kind = Kind::detail;
    QString text;
    bool operator==(const LastItemLine &) const = default;
};

// A product record with nothing known: where the screen needs a product and none is found.
ProductBarcodeObjectBoxStruct blankProductRecord();

// The sale screen without its widgets: the order on screen, the commands the cashier gives it
// and what the screen shows beside the order (the last-item panel, the option groups of the
// product last touched, the number-pad text). Every command is one row in the open order's
// command log followed by a recompute; the widgets only show this state and forward taps.
// One instance per open sale screen.
class PosScreenState : public QObject
{
    Q_OBJECT
public:
    explicit PosScreenState(PosScreenModeEnum mode, QObject *parent = nullptr);
    ~PosScreenState() override;

    PosScreenModeEnum mode() const { return m_mode; }
    int docMode() const { return docModeOf(m_mode); }

    // Starts on the plain-sale slot "0" and recomputes it; rows already logged there stay.
    void open();

    // Writes one command of the active order and recomputes it. Refused commands (unknown
    // product, quantity that is not a number, a line that is gone, a quantity that would drop
    // below 1, a line or bill that would pass the bounds) play the failure sound, say why
    // through `message` and answer the reason.
    VoidResult logInsert(int commandCode, const QString &lineGuid, const LogInsertArgs &args = {});
    // Loads the option groups of the product (when a barcode is given) and recomputes the hold.
    void processEvent(const QString &barcode, const QString &holdCode);
    // Brings the active line into view and redraws.
    void processEventRefresh();
    // The number pad's check key: "3X885" or "3*885" adds 3 of 885, a bare code adds 1.
    void onSubmit(const QString &text);
    // A finished scan from the scanner listener.
    void onScan(const QString &text);
    void openCashDrawer();
    // A fresh order: the plain-sale slot "0", no table, no bill discount, empty panels.
    void restartClearData();

    // The payments already taken for the order on screen (a card approved, a QR confirmed, a
    // transfer recorded), one text each ("200.00 by PromptPay"): what the cashier is asked about
    // before the order is cleared.
    QStringList takenTenders();
    // What becomes of the money taken when the cashier clears an order that holds some.
    enum class TakenMoney {
        ask,      // nothing chosen yet: the clear is refused with "tenders_taken" and the list
        keep,     // the cashier keeps the order: nothing changes
        giveBack, // each payment is voided or refunded: recorded in the shift, then the order clears
    };
    // The confirmed "restart": clears the order on screen and starts a fresh one. An order that
    // holds payments taken is cleared only once the cashier chose to give them back; they never
    // pass to the next order. A give-back that cannot be recorded clears nothing.
    VoidResult restart(TakenMoney money = TakenMoney::ask);

    // The bill discount of the order on screen; it belongs to that order, so switching orders
    // shows each order's own formula. A formula that would take the bill past the bounds (a
    // discount taken off a bill whose VAT then passes 9,999,999.99) is refused and told.
    QString billDiscountFormula() const;
    void setBillDiscountFormula(const QString &formula);
    // How this screen replays an open order into its totals: the order's own bill discount,
    // taken from its food only. Everything that shows an order's total (the screen itself, a
    // held bill's card) replays it with these, so the figures agree.
    ProcessArgs processArgs(const QString &holdCode) const;

    // The open order on screen (the entry of the active hold code).
    PosHoldProcessModel *activeHold();
    const PosHoldProcessModel *activeHold() const;
    // Makes another open order the one on screen (a held bill, or a table with its number).
    void selectHold(const QString &holdCode, bool tableMode = false, const QString &tableNumber = {});

    // A table order chosen from the table list: its own bill discount comes from its table row.
    void selectTable(const QString &holdCode, const QString &tableNumber, const QString &discountFormula);

    // The held-bill slots (kind 1) or the tables waiting for payment (kind 2) to choose from.
    std::vector<PosHoldProcessModel> holdChoices(int kind) const;
    // Whether any table-state row exists; the table list is refused without one.
    bool hasTables() const;

    // The cashier presses pay: the order on screen is read again from the store (a device may
    // have moved, merged, split or cancelled its table since it was shown), so the payment page
    // bills the order as it is stored, and from then until endPayment nothing else may change it
    // (a device's command is refused). Refused, with the reason told, while a device's close is
    // billing that order or when it cannot be read again.
    VoidResult beginPayment();
    // The payment page closed, paid or not: the order may change again.
    void endPayment();

    // After the payment screen closed with the order paid: the paid order's command rows of this
    // screen's document mode go, its table row is emptied, and a fresh order starts on slot "0".
    VoidResult paymentCompleted(const QString &holdCode, const QString &tableNumber);

    // The option groups with each choice ticked when the active line carries it.
    QList<ProductOptionModel> optionGroupsWithTicks() const;
    // Ticks a choice (within its group's limit) or unticks it, on the active line only.
    VoidResult toggleOption(int group, int choice);

    bool tableMode() const { return m_tableMode; }
    const QString &activeTableNumber() const { return m_activeTableNumber; }

    NumPadState &numPad() { return m_numPad; }
    // The pad is on screen only in the desktop arrangement's number-pad panel.
    void setNumPadPresent(bool present) { m_numPadPresent = present; }
    bool numPadPresent() const { return m_numPadPresent; }
    const QString &numPadText() const { return m_numPadText; }

    const QList<LastItemLine> &lastItemInfo() const { return m_lastItemInfo; }
    const QString &lastItemImageUrl() const { return m_lastItemImageUrl; }
    const ProductBarcodeObjectBoxStruct &optionProduct() const { return m_optionProduct; }
    const QList<ProductOptionModel> &optionGroups() const { return m_optionGroups; }
    void clearOptionGroups();
    // A tap on a line: its product's option groups show; nothing is logged or recomputed.
    void showOptionsOf(const QString &barcode);

Q_SIGNALS:
    void changed();
    void sound(zelu::SaleSound sound);
    // A short text for the cashier about a refused command.
    void message(const QString &text);
    // The position of the active line in the computed order, 0 when none is active.
    void scrollToLine(int index);

private:
    VoidResult refuse(const QString &code, const QString &text);
    // Stores one command row; a failure is told to the cashier and returned.
    VoidResult storeRow(PosLogObjectBoxStruct &row);
    // Whether the row leaves its order within the bounds (checkRowKeepsBounds); a refusal is
    // told to the cashier and returned.
    VoidResult keepsBounds(const QString &holdCode, const PosLogObjectBoxStruct &row);
    // A bounds check's answer, a refusal told to the cashier.
    VoidResult boundsTold(const VoidResult &kept);
    VoidResult addItem(int holdIndex, double qty, const LogInsertArgs &args);
    Result<bool> lineExists(const QString &guid) const;
    Result<double> storedLineQty(const QString &holdCode, const QString &guid) const;
    void commonTail(int holdIndex, const QString &barcode);
    void updateLogCount(int holdIndex);
    void loadOptions(const QString &barcode);
    void showLastItem(const ProductBarcodeObjectBoxStruct &product, double qty, double price);
    void showNotFound(const QString &barcode);

    // When a device billed, freed, moved or merged the order on screen since the screen showed
    // it, the screen goes where the order went (its new table) or to a fresh sale, and the
    // cashier is told why: the text told, none when the order is still where it was shown.
    std::optional<QString> followShownOrder();
    // Where the screen went when the order it showed ended: the slot it shows now, and whether
    // that slot already holds an order (which may be another customer's).
    QString whereTheScreenWent() const;

    // Whether the active order may change now: refused, with the reason told, while its bill is
    // being made elsewhere (a device's close) or on this screen's payment page.
    VoidResult refuseWhileBilled();

    PosScreenModeEnum m_mode;
    std::unique_ptr<BillingMark> m_payment; // the order on the payment page
    NumPadState m_numPad;
    bool m_numPadPresent = false;
    QString m_numPadText;
    bool m_tableMode = false;
    // The last departure of any order (holdresults.h) when the screen began to show the active
    // one: a later departure of it is one the screen has not followed.
    std::uint64_t m_shownSince = 0;
    QString m_activeTableNumber;
    QList<LastItemLine> m_lastItemInfo;
    QString m_lastItemImageUrl;
    ProductBarcodeObjectBoxStruct m_optionProduct;
    QList<ProductOptionModel> m_optionGroups;
};

} // namespace zelu
