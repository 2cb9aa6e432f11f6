/*
 * Drives the customer-facing second screen from messages. Each message goes to a
 * CustomerDisplayState, and when it is handled the window redraws from that state alone. A stacked
 * widget holds five pages: title, information, order, payment and empty. redraw picks one of them
 * from the state's view and its guards. The order page shows the active line, the totals and a
 * list of every line with its options and discounts that glides to the active line. The payment
 * page shows either the running summary, with an optional QR code, or the final result. Pages and
 * labels are built once; later only texts and list rows change.
 */
#include "possecondaryscreen.h"

#include "common/appstate.h"
#include "common/numberformat.h"
#include "common/translation.h"
#include "platform/displaymanager.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zelu::ui
{

namespace
{

// Amounts of money use moneyFormatAndDot, quantities moneyFormat.
QString money(double v)
{
    return moneyFormatAndDot().format(v);
}
QString qty(double v)
{
    return moneyFormat().format(v);
}
// Names are stored per language as JSON; the one in the user's language is picked.
QString nameOf(const QString &jsonNames)
{
    return getNameFromJsonLanguage(jsonNames, appState().userLanguage);
}

// The style sheet is set only when given, so other labels keep the inherited look.
QLabel *label(const QString &text, int points, bool bold, QWidget *parent, const QString &style = QString())
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPointSize(points);
    f.setBold(bold);
    l->setFont(f);
    if (!style.isEmpty())
        l->setStyleSheet(style);
    return l;
}

// The labelled number box: label on the left, the number on the right.
QWidget *numberBox(const QString &caption, QLabel **number, QWidget *parent)
{
    // The number label comes back through `number` so the caller can update it later; the box
    // itself goes into the layout.
    auto *box = new QWidget(parent);
    box->setStyleSheet(QStringLiteral("background: white; border-radius: 4px;"));
    auto *row = new QHBoxLayout(box);
    row->addWidget(label(caption, 12, true, box));
    *number = label(QString(), 32, true, box);
    (*number)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(*number, 1);
    return box;
}

QString boxNumber(double v)
{
    // Whole values use moneyFormat and fractional ones moneyFormatAndDot, so 3 pieces and 2.5
    // pieces each take their own format.
    return v != double(qint64(v)) ? moneyFormatAndDot().format(v) : moneyFormat().format(v);
}

// One entry of a line row: text, quantity with unit, comparison and own price, amount.
struct Entry {
    QString text;
    // A qty of 0 makes a text-only entry with no quantity or price part.
    double qty = 0;
    QString unit;
    double price = 0;
    double comparePrice = 0;
    // An amount of 0 leaves the amount column blank.
    double amount = 0;
    QString colour; // "" plain
};

QString entryHtml(const Entry &e)
{
    QString html =
        e.colour.isEmpty()
            ? e.text.toHtmlEscaped()
            : QStringLiteral("<span style='color:%1'>%2</span>").arg(e.colour, e.text.toHtmlEscaped());
    // Entries without a quantity, such as subtotals and discounts, skip the quantity and price
    // spans entirely.
    if (e.qty != 0) {
        html +=
            QStringLiteral(" <span style='color:green'>%1 %2</span>").arg(qty(e.qty), e.unit.toHtmlEscaped());
        if (e.price != e.comparePrice)
            html += QStringLiteral(" <span style='color:red; text-decoration:line-through'> @%1</span>")
                        .arg(qty(e.comparePrice));
        // Example: qty 2 at 10, compare price 10, amount 20 shows "@10" because qty is not 1. Qty
        // 1 at 10, compare 10, amount 10 shows no price. Qty 1 at 8, compare 10 shows a struck
        // "@10" and "@8".
        if (e.amount != e.price * e.qty || e.qty != 1 || e.price != e.comparePrice)
            html += QStringLiteral(" <span style='color:orange'> @%1</span>").arg(qty(e.price));
    }
    const QString amount = e.amount != 0 ? QStringLiteral("<b>%1</b>").arg(money(e.amount)) : QString();
    // Each entry is its own table: 78% for the text and the rest for the right-aligned amount.
    return QStringLiteral(
               "<table width='100%'><tr><td width='78%'>%1</td><td align='right'>%2</td></tr></table>")
        .arg(html, amount);
}

} // namespace

// Qt::Window makes this a top-level window even with a parent, so it can go on another screen.
PosSecondaryScreen::PosSecondaryScreen(QWidget *parent, int informationMs) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Zelu POS"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    root->addWidget(m_stack);

    auto *title = new QWidget(m_stack);
    title->setObjectName(QStringLiteral("title"));
    title->setAutoFillBackground(true);
    title->setStyleSheet(QStringLiteral("QWidget#title { background: black; }"));
    auto *titleLayout = new QVBoxLayout(title);
    auto *titleText = label(QStringLiteral("Zelu POS"), 48, true, title, QStringLiteral("color: white;"));
    titleText->setAlignment(Qt::AlignCenter);
    titleLayout->addWidget(titleText);
    // Pages go in at indices 0 title, 1 information, 2 order, 3 payment, 4 empty; redraw selects
    // them by these numbers.
    m_stack->addWidget(title);
    m_stack->addWidget(new QWidget(m_stack)); // information: nothing to show yet
    m_stack->addWidget(buildOrderPage());
    m_stack->addWidget(buildPaymentPage());
    m_stack->addWidget(new QWidget(m_stack)); // an empty view
    // The first draw shows the state's initial view before any message arrives.
    redraw();

    // Information media would rotate here; the terminal has none, so the tick only keeps time.
    m_informationTimer.start(informationMs);
    // The receiver drops handleMessage's result; only direct callers see it.
    displayManager().setReceiver(this, [this](const Json &message) { (void)handleMessage(message); });
}

QWidget *PosSecondaryScreen::buildOrderPage()
{
    auto *page = new QWidget(m_stack);
    auto *row = new QHBoxLayout(page);
    auto *left = new QWidget(page);
    left->setObjectName(QStringLiteral("active"));
    // The object-name selector keeps the border on this container and off its child labels.
    left->setStyleSheet(QStringLiteral("QWidget#active { border: 2px solid #00bcd4; }"));
    auto *leftLayout = new QVBoxLayout(left);
    m_activeName = label(QString(), 22, true, left);
    m_activeName->setWordWrap(true);
    m_activeQty = label(QString(), 18, false, left);
    m_activePrice = label(QString(), 18, false, left);
    m_activeTotal = label(QString(), 18, false, left);
    for (QLabel *l : {m_activeName, m_activeQty, m_activePrice, m_activeTotal})
        leftLayout->addWidget(l);
    leftLayout->addStretch(1);
    row->addWidget(left, 1);

    auto *right = new QWidget(page);
    auto *rightLayout = new QVBoxLayout(right);
    auto *summary = new QWidget(right);
    summary->setObjectName(QStringLiteral("summery"));
    summary->setStyleSheet(QStringLiteral("QWidget#summery { background: #00bcd4; }"));
    summary->setFixedHeight(60);
    auto *summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(4, 2, 4, 2);
    // The piece count and the total sit side by side with stretch 2 to 3.
    summaryRow->addWidget(numberBox(language(QStringLiteral("unit_pc")), &m_pieces, summary), 2);
    summaryRow->addWidget(numberBox(language(QStringLiteral("money_symbol")), &m_total, summary), 3);
    rightLayout->addWidget(summary);
    auto *header = new QHBoxLayout();
    header->addWidget(label(language(QStringLiteral("product_description")), 14, true, right), 5);
    auto *qtyHeader = label(language(QStringLiteral("product_qty")), 14, true, right);
    auto *amountHeader = label(language(QStringLiteral("product_amount")), 14, true, right);
    qtyHeader->setAlignment(Qt::AlignRight);
    amountHeader->setAlignment(Qt::AlignRight);
    header->addWidget(qtyHeader, 1);
    header->addWidget(amountHeader, 1);
    rightLayout->addLayout(header);
    m_lines = new QListWidget(right);
    m_lines->setObjectName(QStringLiteral("detailList"));
    m_lines->setStyleSheet(QStringLiteral("QListWidget { border: 2px solid #00bcd4; }"));
    // Rows are of different heights; the active line glides to the top, pixel by pixel.
    m_lines->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Animates the scroll bar's value property; scrollToActiveLine sets and starts it, and
    // drawOrder stops it before refilling the list.
    m_lineScroll = new QPropertyAnimation(m_lines->verticalScrollBar(), "value", this);
    m_lineScroll->setDuration(500);
    m_lineScroll->setEasingCurve(QEasingCurve::InOutQuad);
    rightLayout->addWidget(m_lines, 1);
    // Shown only while the order carries a total discount.
    m_discount = label(QString(), 16, true, right);
    rightLayout->addWidget(m_discount);
    row->addWidget(right, 2);
    return page;
}

QWidget *PosSecondaryScreen::buildPaymentPage()
{
    auto *page = new QWidget(m_stack);
    auto *layout = new QVBoxLayout(page);
    m_summaryPanel = new QWidget(page);
    auto *summaryLayout = new QVBoxLayout(m_summaryPanel);
    summaryLayout->addWidget(label(language(QStringLiteral("pay_channel")), 20, true, m_summaryPanel));
    // Emptied and refilled on each drawPayment, so only the rows of the current payment remain.
    m_summaryRows = new QVBoxLayout();
    summaryLayout->addLayout(m_summaryRows);
    auto *qrRow = new QHBoxLayout();
    m_qrText = label(QString(), 18, true, m_summaryPanel);
    m_qrText->setWordWrap(true);
    m_qrPicture = new QLabel(m_summaryPanel);
    m_qrPicture->setStyleSheet(QStringLiteral("background: white;"));
    qrRow->addWidget(m_qrText, 1);
    qrRow->addWidget(m_qrPicture);
    summaryLayout->addLayout(qrRow);
    summaryLayout->addStretch(1);
    layout->addWidget(m_summaryPanel);

    m_resultPanel = new QWidget(page);
    auto *centre = new QHBoxLayout(m_resultPanel);
    auto *box = new QWidget(m_resultPanel);
    box->setObjectName(QStringLiteral("result"));
    box->setFixedSize(800, 500);
    box->setStyleSheet(QStringLiteral("QWidget#result { background: #0d2a6b; border-radius: 16px; }"));
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(32, 16, 32, 16);
    const QStringList keys{QStringLiteral("total_amount_product_service"),
                           QStringLiteral("total_payment_amount"), QStringLiteral("money_change")};
    // Pointers to the members let one loop create the three values. Label i goes in grid row 2i
    // and its value in row 2i+1.
    QLabel **values[] = {&m_resultTotal, &m_resultPaid, &m_resultChange};
    // Each amount goes under its label: both at full size do not fit side by side.
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(label(language(keys[i]), 40, false, box, QStringLiteral("color: white;")), 2 * i, 0);
        *values[i] = label(QString(), 40, true, box, QStringLiteral("color: white;"));
        (*values[i])->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(*values[i], 2 * i + 1, 0);
    }
    centre->addWidget(box, 0, Qt::AlignCenter);
    layout->addWidget(m_resultPanel);
    return page;
}

VoidResult PosSecondaryScreen::handleMessage(const Json &message)
{
    // Only a handled message redraws; any other leaves the screen as it was, and its result goes
    // back to the caller.
    VoidResult handled = m_state.handle(message);
    if (handled)
        redraw();
    return handled;
}

void PosSecondaryScreen::showOnSecondScreen()
{
    // Without a second screen the window shows as a normal window wherever the system places it.
    if (QScreen *screen = DisplayManager::secondScreen()) {
        setScreen(screen);
        setGeometry(screen->geometry());
        showFullScreen();
    } else {
        show();
    }
}

void PosSecondaryScreen::redraw()
{
    using View = lan::CustomerDisplayState::View;
    switch (m_state.view()) {
    case View::title:
        m_stack->setCurrentIndex(0);
        break;
    case View::information:
        m_stack->setCurrentIndex(1);
        break;
    case View::order:
        // This guard keeps drawOrder from indexing an empty list or using a negative index.
        if (m_state.order().posProcess.details.empty() || m_state.activeLineIndex() < 0) {
            m_stack->setCurrentIndex(4);
        } else {
            // Shown first, so that the line list has its size when it scrolls.
            m_stack->setCurrentIndex(2);
            drawOrder();
        }
        break;
    case View::payment:
        // The summary shows only while payScreenActive is 1; otherwise the empty page is shown.
        if (m_state.showsPaySummary() && m_state.order().payScreenActive != 1) {
            m_stack->setCurrentIndex(4);
        } else if (!m_state.showsPaySummary() && !m_state.paySuccess()) {
            m_stack->setCurrentIndex(4);
        } else {
            // Reached only when the summary shows or a success result is present, which
            // drawPayment relies on when it reads paySuccess.
            drawPayment();
            m_stack->setCurrentIndex(3);
        }
        break;
    }
}

void PosSecondaryScreen::drawOrder()
{
    const PosHoldProcessModel &order = m_state.order();
    const PosProcessModel &p = order.posProcess;
    // The index has passed redraw's guard.
    const PosProcessDetailModel &active = p.details[std::size_t(m_state.activeLineIndex())];
    const QString symbol = language(QStringLiteral("money_symbol"));
    m_activeName->setText(nameOf(active.item_name));
    m_activeQty->setText(QStringLiteral("จำนวน : ") + qty(active.qty) + QLatin1Char(' ') +
                         nameOf(active.unit_name));
    m_activePrice->setText(QStringLiteral("ราคา : ") + money(active.price) + QLatin1Char(' ') + symbol);
    m_activeTotal->setText(QStringLiteral("รวม : ") + money(active.total_amount) + QLatin1Char(' ') + symbol);
    // boxNumber shows whole piece counts without decimals.
    m_pieces->setText(boxNumber(p.total_piece));
    m_total->setText(boxNumber(p.total_amount));

    // The list is filled anew; it scrolls on from where the last order left it.
    m_lineScroll->stop();
    const int scrolledTo = m_lines->verticalScrollBar()->value();
    m_lines->clear();
    for (std::size_t i = 0; i < p.details.size(); ++i) {
        const PosProcessDetailModel &line = p.details[i];
        const QString name = nameOf(line.item_name);
        const QString unit = nameOf(line.unit_name);
        std::vector<Entry> entries;
        // Lines are numbered from 1.
        QString text = QString::number(i + 1) + QLatin1Char('.') + name;
        if (!line.remark.isEmpty())
            text += QStringLiteral(" (") + line.remark + QLatin1Char(')');
        if (line.is_except_vat)
            text += QStringLiteral(" (ยกเว้นภาษี)");
        entries.push_back(
            {text, line.qty, unit, line.price, line.price_original, line.total_amount, QString()});
        double optionSum = 0;
        for (const auto &option : line.extra) {
            // Options are compared against the main line's original price and shown grey. An
            // option with price 0 shows no amount, yet its total still enters optionSum.
            entries.push_back({nameOf(option.item_name), option.qty, QString(), option.price,
                               line.price_original, option.price != 0 ? option.total_amount : 0.0,
                               QStringLiteral("grey")});
            optionSum += option.total_amount;
        }
        // Example: a line total of 50 with options of 10 and 5 adds a subtotal entry of 65 without
        // quantity or price.
        if (optionSum != 0)
            entries.push_back({QLatin1Char(' ') + language(QStringLiteral("total")) + QStringLiteral(" : ") +
                                   name + QLatin1Char('/') + unit,
                               0, QString(), 0, 0, line.total_amount + optionSum, QString()});
        // Continuing the example, a discount of 5 adds a red −5 and a blue 60, that is 65 − 5.
        if (line.discount != 0) {
            entries.push_back(
                {language(QStringLiteral("discount")) + QStringLiteral(" : ") + line.discount_text, 0,
                 QString(), 0, 0, -line.discount, QStringLiteral("red")});
            entries.push_back(
                {language(QStringLiteral("after_discount")) + QStringLiteral(" : ") + line.discount_text, 0,
                 QString(), 0, 0, line.total_amount + optionSum - line.discount, QStringLiteral("blue")});
        }
        QString html;
        for (const Entry &e : entries)
            html += entryHtml(e);
        html += QStringLiteral("<div style='font-size:9pt; color:#555'>%1</div>")
                    .arg(line.barcode.toHtmlEscaped());
        // Each row is a QLabel placed as the item's widget. The item takes the label's size hint,
        // so rows differ in height.
        auto *item = new QListWidgetItem(m_lines);
        auto *row = new QLabel(html, m_lines);
        row->setTextFormat(Qt::RichText);
        // The active line, matched by guid, is highlighted. The others alternate: even indices
        // grey, starting with the first row, and odd ones white.
        const QString background = line.guid == order.activeLineGuid ? QStringLiteral("#b2ebf2")
                                   : i % 2 == 1                      ? QStringLiteral("white")
                                                                     : QStringLiteral("#eeeeee");
        row->setStyleSheet(
            QStringLiteral("background: %1; border-bottom: 1px solid #bbbbbb; font-size: 14pt; padding: 4px;")
                .arg(background));
        item->setSizeHint(row->sizeHint());
        m_lines->setItemWidget(item, row);
    }
    scrollToActiveLine(scrolledTo);
    if (p.detail_total_discount != 0) {
        m_discount->setText(QStringLiteral("รวมทั้งสิ้น %1    ส่วนลด : %2  %3")
                                .arg(money(p.detail_total_amount_before_discount), p.detail_discount_formula,
                                     money(p.detail_total_discount)));
        m_discount->show();
    } else {
        m_discount->hide();
    }
}

// Brings the active line to the top of the list over half a second, easing in and out, starting
// from `from`. A list that cannot scroll that far stops at its end; without an active line the
// list stays where it is.
void PosSecondaryScreen::scrollToActiveLine(int from)
{
    QScrollBar *bar = m_lines->verticalScrollBar();
    // item() returns null for an index out of range, negative included, which the check below
    // catches.
    QListWidgetItem *active = m_lines->item(m_state.activeLineIndex());
    if (m_state.order().activeLineGuid.isEmpty() || !active)
        return;
    // The rows and the page must be laid out before the target can be measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    m_lines->doItemsLayout();
    // scrollToItem jumps to the target only to read it; the bar is then put back to `from`, and
    // the animation covers the distance. setValue clamps, so a `from` past the new end starts at
    // the end.
    m_lines->scrollToItem(active, QAbstractItemView::PositionAtTop);
    const int target = bar->value();
    bar->setValue(from);
    if (bar->value() == target)
        return;
    m_lineScroll->setStartValue(bar->value());
    m_lineScroll->setEndValue(target);
    m_lineScroll->start();
}

void PosSecondaryScreen::drawPayment()
{
    const bool summary = m_state.showsPaySummary();
    // The summary and the result panels never show together.
    m_summaryPanel->setVisible(summary);
    m_resultPanel->setVisible(!summary);
    const QString symbol = language(QStringLiteral("money_symbol"));
    if (!summary) {
        // redraw reaches this branch only when paySuccess holds a value.
        const auto &r = *m_state.paySuccess();
        m_resultTotal->setText(money(r.totalamount) + QLatin1Char(' ') + r.moneysymbol);
        m_resultPaid->setText(money(r.totalpaymentamount) + QLatin1Char(' ') + r.moneysymbol);
        // Change is shown as an absolute value, whatever its sign.
        m_resultChange->setText(money(std::abs(r.moneychange)) + QLatin1Char(' ') + r.moneysymbol);
        return;
    }
    // takeAt returns null once the layout is empty, which ends the loop; each row's widget goes
    // with its item.
    while (QLayoutItem *item = m_summaryRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const PosPayModel &pay = m_state.order().payScreenData;
    const PosProcessModel &p = m_state.order().posProcess;
    const double paid = m_state.paidTotal();
    struct Row {
        QString caption;
        bool shown;
        double amount;
        QString colour;
    };
    const auto key = [](const char *k) { return language(QString::fromLatin1(k)); };
    // Rows appear in this order, each only while its flag holds. The total, cash and remaining
    // rows always show. Total paid shows only when it differs from cash: cash 100 of 100 paid
    // hides it, while card 50 plus cash 50 shows 100.
    const Row rows[] = {
        {key("total_amount"), true, p.total_amount, QString()},
        {key("total_pay_amount_discount") + QLatin1Char(' ') + pay.discount_formula, pay.discount_amount != 0,
         pay.discount_amount, QString()},
        {QStringLiteral("ยอดรวมหลังหักส่วนลด"), pay.discount_amount != 0, pay.total_after_discount, QString()},
        {QStringLiteral("ปัดเศษ"), pay.round_amount != 0, pay.round_amount, QString()},
        {QStringLiteral("ยอดรวมหลังปัดเศษ"), pay.round_amount != 0, pay.total_after_round, QString()},
        {key("total_pay_amount_coupon"), p.total_coupon_amount != 0, p.total_coupon_amount,
         QStringLiteral("green")},
        {key("total_pay_amount_card"), p.total_credit_card_amount != 0, p.total_credit_card_amount,
         QStringLiteral("green")},
        {key("total_pay_amount_transfer"), p.total_transfer_amount != 0, p.total_transfer_amount,
         QStringLiteral("green")},
        {key("total_pay_amount_cheque"), p.total_cheque_amount != 0, p.total_cheque_amount,
         QStringLiteral("green")},
        {key("total_pay_amount_wallet"), p.total_qr_code_amount != 0, p.total_qr_code_amount,
         QStringLiteral("green")},
        {key("total_pay_amount_cash"), true, pay.cash_amount, QStringLiteral("green")},
        {key("credit"), pay.credit_amount != 0, pay.credit_amount, QStringLiteral("green")},
        {key("total_pay_amount"), pay.cash_amount != paid, paid, QStringLiteral("blue")},
        {key("total_pay_amount_diff"), true, m_state.remaining(), QStringLiteral("red")},
    };
    for (const Row &row : rows) {
        if (!row.shown)
            continue;
        auto *line = new QWidget(m_summaryPanel);
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        // The row's colour applies to the caption, the amount and the symbol alike.
        const QString style = row.colour.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(row.colour);
        h->addWidget(label(row.caption, 18, false, line, style), 1);
        auto *amount = label(money(row.amount), 18, true, line, style);
        amount->setAlignment(Qt::AlignRight);
        h->addWidget(amount);
        h->addWidget(label(symbol, 18, false, line, style));
        m_summaryRows->addWidget(line);
    }
    // The QR shows only when the last received command is "qr" and QR data is present.
    const bool qr =
        m_state.received() && m_state.received()->command == QLatin1String("qr") && m_state.qrData();
    m_qrText->setVisible(qr);
    m_qrPicture->setVisible(qr);
    if (qr) {
        const auto &qrData = *m_state.qrData();
        // Without provider names the text starts empty, and the amount follows on the next line.
        QString text = qrData.provider.qrnames
                           ? getNameFromLanguage(*qrData.provider.qrnames, appState().userLanguage)
                           : QString();
        text += QStringLiteral("\n") + language(QStringLiteral("money_amount")) + QStringLiteral(" : ") +
                money(qrData.amount) + QLatin1Char(' ') + symbol;
        if (!qrData.provider.qrcode.isEmpty())
            text += QStringLiteral("\n") + qrData.provider.qrcode;
        m_qrText->setText(text);
        QPixmap picture;
        const auto bytes = QByteArray::fromBase64Encoding(qrData.qrcodeimage.toLatin1());
        // Text that does not decode, or bytes that load no picture, leave the picture null, and
        // the label is cleared.
        if (bytes)
            picture.loadFromData(*bytes);
        // Scaled to fit within 240×240 while keeping its proportions.
        m_qrPicture->setPixmap(picture.isNull() ? QPixmap() : picture.scaled(240, 240, Qt::KeepAspectRatio));
    }
}

} // namespace zelu::ui
