/*
 * Shows one tappable card per choice the screen state offers for the given kind, and closes with
 * the tapped one. The constructor copies the choices once and builds a five-column grid of cards
 * through layOutCardList, each card wired to choose with its index; choose copies that choice into
 * m_chosen and accepts. A card's title comes from cardTitle. Its body comes from cardBody: for
 * kind 1 it replays the held order to count its lines and total, and for any other kind it reads
 * the table rows for service, guests and opening time.
 */
#include "holdbillpage.h"

#include "sale/posscreenstate.h"

#include "common/log.h"
#include "common/numberformat.h"
#include "common/translation.h"
#include "order/holdresults.h"
#include "order/posprocess.h"
#include "store/helpers/tablehelpers.h"
#include "ui/common/cardlist.h"

#include <algorithm>

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelu::ui
{

HoldBillPage::HoldBillPage(PosScreenState &state, int kind, QWidget *parent)
    : TouchDialog(parent), m_state(state), m_kind(kind), m_choices(state.holdChoices(kind))
{
    setObjectName(QStringLiteral("holdBillPage"));
    setWindowTitle(language(kind == 1 ? QStringLiteral("pos_hold_bill") : QStringLiteral("pos_hold_table")));
    setPanelSize({960, 640});
    layOutCardList(body(), windowTitle(), [this](QWidget *panel, QGridLayout *cards) {
        cards->setSpacing(10);
        const int perRow = 5;
        for (int i = 0; i < int(m_choices.size()); ++i) {
            auto *card = new QPushButton(panel);
            // The object name carries the hold's code, so each card can be found by its code.
            card->setObjectName(QStringLiteral("hold_") + m_choices[std::size_t(i)].code);
            card->setMinimumSize(150, 100);
            card->setMaximumWidth(300);
            auto *inner = new QVBoxLayout(card);
            inner->setContentsMargins(0, 0, 0, 0);
            auto *head = new QLabel(cardTitle(m_choices[std::size_t(i)]), card);
            head->setStyleSheet(
                QStringLiteral("background: #1976d2; color: white; font-weight: bold; padding: 4px;"));
            auto *body = new QLabel(cardBody(m_choices[std::size_t(i)]), card);
            body->setObjectName(QStringLiteral("cardBody"));
            body->setAlignment(Qt::AlignCenter);
            body->setWordWrap(true);
            // The card is one button: a tap anywhere on it, its texts included, chooses it.
            head->setAttribute(Qt::WA_TransparentForMouseEvents);
            body->setAttribute(Qt::WA_TransparentForMouseEvents);
            inner->addWidget(head);
            inner->addWidget(body, 1);
            // A button's own size ignores the labels laid on it: the card is made as tall as
            // its lines need at its narrowest, or a table's last lines (Thai letters are taller,
            // a table may hold three kinds of guest) fall off its bottom edge.
            head->ensurePolished();
            body->ensurePolished();
            // Example: a title 24 pixels high and a body needing 90 at the 150-pixel minimum width
            // give a minimum height of 114; shorter texts keep the 100-pixel floor.
            card->setMinimumHeight(
                std::max(100, head->sizeHint().height() + body->heightForWidth(card->minimumWidth())));
            // The index is captured by value and checked again in choose.
            connect(card, &QPushButton::clicked, this, [this, i] { choose(i); });
            cards->addWidget(card, i / perRow, i % perRow);
        }
    });
}

void HoldBillPage::choose(int index)
{
    // An index out of range leaves m_chosen as it was and the dialog open.
    if (index < 0 || index >= int(m_choices.size()))
        return;
    m_chosen = m_choices[std::size_t(index)];
    accept();
}

QString HoldBillPage::cardTitle(const PosHoldProcessModel &hold) const
{
    // A delivery is titled by its delivery number alone; a code holding T- is a table and shows
    // its number without the prefix; any other code is titled as a held bill.
    if (hold.isDelivery)
        return hold.deliveryNumber;
    if (hold.code.contains(QStringLiteral("T-")))
        return language(QStringLiteral("โต๊ะ")) + QStringLiteral(" : ") +
               QString(hold.code).remove(QStringLiteral("T-"));
    return language(QStringLiteral("พักบิล")) + QStringLiteral(" : ") + hold.code;
}

QString HoldBillPage::cardBody(const PosHoldProcessModel &hold) const
{
    if (m_kind == 1) {
        // A slot with no result entry, or with a log count of zero, shows the blank text without
        // any replay.
        const int index = findPosHoldProcessResultIndex(hold.code);
        const std::int64_t rows = index >= 0 ? posHoldProcessResult()[std::size_t(index)].logCount : 0;
        if (rows == 0)
            return language(QStringLiteral("blank"));
        // The log counts every command (a quantity change too); the card tells the lines the
        // bill holds and its amount, from a replay of the held order as the screen replays it.
        ProcessArgs args = m_state.processArgs(hold.code);
        auto order = PosProcess().process(args);
        // A failed replay is logged and the card shows the blank text, so one bad slot does not
        // stop the dialog.
        if (!order) {
            qCWarning(lcOrder) << "held bill" << hold.code << "not replayed:" << order.error().toString();
            return language(QStringLiteral("blank"));
        }
        // Voided lines are not counted.
        auto linesOf = [](const PosProcessModel &o) {
            return std::count_if(o.details.begin(), o.details.end(),
                                 [](const PosProcessDetailModel &line) { return !line.is_void; });
        };
        QString heading;
        if (linesOf(*order) == 0) {
            // A slot holds the rows of one mode or of both: one that holds only the other
            // mode's (a return held while selling) is taken, and says so, rather than "empty".
            args.docMode = args.docMode == 2 ? 1 : 2;
            auto other = PosProcess().process(args);
            if (!other || linesOf(*other) == 0)
                return language(QStringLiteral("blank"));
            heading = QStringLiteral("<b>") +
                      language(args.docMode == 2 ? QStringLiteral("pos_screen_return")
                                                 : QStringLiteral("pos_screen_sale"))
                          .toHtmlEscaped() +
                      QStringLiteral("</b><br>");
            order = std::move(other);
        }
        // Example: a held order with three unvoided lines totalling 250 gives the qty text, 3 and
        // a line-count word, then 250 in bold with the money symbol.
        return heading + language(QStringLiteral("qty")) + QLatin1Char(' ') +
               QString::number(linesOf(*order)) + QLatin1Char(' ') + language(QStringLiteral("รายการ")) +
               QStringLiteral("<br><b>") + moneyFormatAndDot().format(order->total_amount) +
               QLatin1Char(' ') + language(QStringLiteral("money_symbol")) + QStringLiteral("</b>");
    }
    // For tables, the hold's row is found by number among all table rows; a failed read gives an
    // empty body.
    auto tables = TableProcessHelper().getAll();
    if (!tables)
        return {};
    const QString number = QString(hold.code).remove(QStringLiteral("T-"));
    for (const TableProcessObjectBoxStruct &row : *tables) {
        if (row.number != number)
            continue;
        QStringList lines;
        if (row.is_delivery)
            lines.append(QStringLiteral("<b>") + language(QStringLiteral("สั่งกลับบ้าน")) +
                         QStringLiteral("</b>"));
        QString service;
        // In à la carte mode the service is named by one translation key; otherwise by the first
        // name of the table's buffet mode, left empty when the mode is not found or has no name.
        if (row.table_al_la_crate_mode) {
            service = language(QStringLiteral("อาราคัส"));
        } else {
            const int buffet = findBuffetModeIndex(row.buffet_code);
            if (buffet >= 0 && !buffetModeLists()[std::size_t(buffet)].names.isEmpty())
                service = buffetModeLists()[std::size_t(buffet)].names.first();
        }
        lines.append(language(QStringLiteral("ประเภท")) + QStringLiteral(" : ") + service);
        const QList<std::pair<QString, std::int64_t>> guests{{QStringLiteral("ผู้ชาย"), row.man_count},
                                                             {QStringLiteral("ผู้หญิง"), row.woman_count},
                                                             {QStringLiteral("เด็ก"), row.child_count}};
        // A guest kind with a count of zero gets no line.
        for (const auto &[key, count] : guests)
            if (count != 0)
                lines.append(language(key) + QStringLiteral(" : ") + moneyFormat().format(double(count)));
        // The opening time is shown in local time as day and hour:minute, with no month.
        lines.append(language(QStringLiteral("เวลาเปิดโต๊ะ")) + QStringLiteral(" : ") +
                     row.table_open_datetime.toLocal().toString(QStringLiteral("dd-HH:mm")));
        return lines.join(QStringLiteral("<br>"));
    }
    // A code that matches no table row gives an empty body.
    return {};
}

} // namespace zelu::ui
