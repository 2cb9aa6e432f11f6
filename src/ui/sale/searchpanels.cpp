#include "searchpanels.h"

#include "sale/posscreenstate.h"
#include "ui/common/imagecache.h"
#include "ui/common/numberpad.h"

#include "common/appstate.h"
#include "common/debounce.h"
#include "common/numberformat.h"
#include "common/numberinput.h"
#include "common/translation.h"
#include "model/languagedatamodel.h"
#include "order/posprocess.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zelu::ui
{

namespace
{

QWidget *scrollingList(QWidget *owner, QVBoxLayout *column)
{
    auto *scroll = new QScrollArea(owner);
    scroll->setWidgetResizable(true);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    return list;
}

void clearList(QWidget *list)
{
    auto *rows = static_cast<QVBoxLayout *>(list->layout());
    while (rows->count() > 1) {
        QLayoutItem *item = rows->takeAt(0);
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
}

} // namespace

QString memberPhones(const MemberModel &member)
{
    QString phones = member.addressforbilling.phoneprimary;
    if (!member.addressforbilling.phonesecondary.isEmpty())
        phones += QLatin1Char(',') + member.addressforbilling.phonesecondary;
    return phones;
}

// ---- product search

ProductSearchPanel::ProductSearchPanel(PosScreenState &state, SharedSearch &shared, QWidget *parent)
    : QWidget(parent), m_state(state), m_shared(shared), m_field(new QLineEdit(this))
{
    setObjectName(QStringLiteral("productSearch"));
    auto *column = new QVBoxLayout(this);
    m_field->setObjectName(QStringLiteral("findText"));
    m_field->setPlaceholderText(QStringLiteral("ข้อความบางส่วน (ชื่อ,รหัส)"));
    m_field->setClearButtonEnabled(true);
    column->addWidget(m_field);
    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(4, 0, 4, 0);
    const QList<std::pair<QString, int>> heads{{QStringLiteral("item_name"), 3}, {QStringLiteral("price"), 2}, {QStringLiteral("minus"), 1},
                                               {QStringLiteral("qty"), 1},       {QStringLiteral("plus"), 1},  {QStringLiteral("save"), 1}};
    for (const auto &[key, weight] : heads) {
        auto *label = new QLabel(language(key), header);
        label->setStyleSheet(QStringLiteral("font-weight: bold;"));
        headerRow->addWidget(label, weight);
    }
    column->addWidget(header);
    m_list = scrollingList(this, column);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty() && m_shared.text.isEmpty())
            return;
        m_shared.text = text;
        m_shared.debounce->run([this] { search(); });
    });
    connect(&m_bloc, &LoadHolder::stateChanged, this, [this](LoadState s) {
        if (s != LoadState::success)
            return;
        m_rows.append(m_bloc.results());
        m_bloc.finish();
        redraw();
    });
}

void ProductSearchPanel::syncText()
{
    if (m_field->text() != m_shared.text) {
        const QSignalBlocker block(m_field);
        m_field->setText(m_shared.text);
    }
}

void ProductSearchPanel::search()
{
    m_rows.clear();
    if (m_shared.clearMembers)
        m_shared.clearMembers();
    m_bloc.start(m_shared.text);
    // A search that answered has drawn its rows already; one that failed shows the empty list.
    if (m_bloc.state() != LoadState::stop)
        redraw();
}

void ProductSearchPanel::clearRows()
{
    m_rows.clear();
    redraw();
}

void ProductSearchPanel::changeQty(int row, double delta)
{
    if (row < 0 || row >= m_rows.size())
        return;
    if (delta < 0 && m_rows[row].qty <= 0)
        return;
    m_rows[row].qty = std::max(0.0, m_rows[row].qty + delta);
    redraw();
}

void ProductSearchPanel::setQty(int row, const QString &typed)
{
    if (row < 0 || row >= m_rows.size() || typed.isEmpty())
        return;
    const Result<double> qty = calcTextToNumber(typed);
    if (!qty || *qty <= 0)
        return;
    m_rows[row].qty = *qty;
    redraw();
}

void ProductSearchPanel::save(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    FindItemModel &item = m_rows[row];
    (void)m_state.logInsert(salecommand::addItem, QString(), {.barcode = item.barcode, .qty = QString::number(item.qty, 'f', 1)});
    m_state.processEvent(item.barcode, appState().activeHoldCode);
    item.qty = 1.0;
    redraw();
}

void ProductSearchPanel::redraw()
{
    clearList(m_list);
    auto *rows = static_cast<QVBoxLayout *>(m_list->layout());
    const QString lang = appState().userLanguage;
    for (int i = 0; i < m_rows.size(); ++i) {
        const FindItemModel &item = m_rows[i];
        auto *row = new QWidget(m_list);
        row->setObjectName(QStringLiteral("searchRow_%1").arg(i));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(4, 2, 4, 2);
        auto *name = new QLabel(getNameFromJsonLanguage(item.item_names, lang) + QLatin1Char('/') +
                                    getNameFromJsonLanguage(item.unit_names, lang) + QLatin1Char('/') + item.item_code +
                                    QLatin1Char('/') + item.barcode,
                                row);
        name->setWordWrap(true);
        double price = 0;
        if (auto read = getProductPrice(item.prices))
            price = *read;
        auto *priceLabel = new QLabel(moneyFormat().format(price), row);
        priceLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto button = [&](const QString &objectName, const QString &text, std::function<void()> action) {
            auto *b = new QPushButton(text, row);
            b->setObjectName(objectName);
            b->setMinimumWidth(10);
            connect(b, &QPushButton::clicked, this, [this, action] {
                // The rows are rebuilt by the action; let the click finish first.
                QMetaObject::invokeMethod(this, action, Qt::QueuedConnection);
            });
            return b;
        };
        line->addWidget(name, 3);
        line->addWidget(priceLabel, 2);
        line->addWidget(button(QStringLiteral("minus"), QStringLiteral("-"), [this, i] { changeQty(i, -1); }), 1);
        line->addWidget(button(QStringLiteral("qty"), qtyShortFormat().format(item.qty), [this, i] {
                            const FindItemModel &it = m_rows.value(i);
                            auto *header = new QLabel(getNameFromJsonLanguage(it.item_names, appState().userLanguage) + QLatin1Char(' ') +
                                                      language(QStringLiteral("qty")) + QLatin1Char(' ') + moneyFormat().format(it.qty) +
                                                      QLatin1Char(' ') + getNameFromJsonLanguage(it.unit_names, appState().userLanguage));
                            header->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 20pt;"));
                            NumberPad::exec(this, {.title = language(QStringLiteral("qty")), .header = header},
                                            [this, i](const QString &text, const std::optional<QString> &) { setQty(i, text); });
                        }),
                        1);
        line->addWidget(button(QStringLiteral("plus"), QStringLiteral("+"), [this, i] { changeQty(i, 1); }), 1);
        line->addWidget(button(QStringLiteral("save"), language(QStringLiteral("save")), [this, i] { save(i); }), 1);
        rows->insertWidget(rows->count() - 1, row);
    }
}

// ---- member search

MemberSearchPanel::MemberSearchPanel(PosScreenState &state, SharedSearch &shared, FindMemberByTelNameBloc &bloc, QWidget *parent)
    : QWidget(parent), m_state(state), m_shared(shared), m_bloc(bloc), m_field(new QLineEdit(this))
{
    setObjectName(QStringLiteral("memberSearch"));
    auto *column = new QVBoxLayout(this);
    m_field->setObjectName(QStringLiteral("findMemberText"));
    m_field->setPlaceholderText(QStringLiteral("ข้อความบางส่วน (ชื่อ,รหัส,หมายเลขโทรศัพท์)"));
    m_field->setClearButtonEnabled(true);
    column->addWidget(m_field);
    m_list = scrollingList(this, column);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty() && m_shared.text.isEmpty())
            return;
        m_shared.text = text;
        m_shared.debounce->run([this] {
            if (m_shared.clearProducts)
                m_shared.clearProducts();
            m_bloc.start(m_shared.text);
        });
    });
    connect(&m_bloc, &LoadHolder::stateChanged, this, [this](LoadState s) {
        if (s != LoadState::success)
            return;
        m_rows = m_bloc.results();
        m_bloc.finish();
        redraw();
    });
}

void MemberSearchPanel::syncText()
{
    if (m_field->text() != m_shared.text) {
        const QSignalBlocker block(m_field);
        m_field->setText(m_shared.text);
    }
}

void MemberSearchPanel::clearRows()
{
    m_rows.clear();
    redraw();
}

void MemberSearchPanel::choose(const MemberModel &member)
{
    PosHoldProcessModel *hold = m_state.activeHold();
    if (!hold)
        return;
    hold->customerCode = member.code;
    hold->customerName = getNameFromLanguage(member.names, appState().userLanguage);
    hold->customerPhone = memberPhones(member);
    Q_EMIT chosen();
}

void MemberSearchPanel::redraw()
{
    clearList(m_list);
    auto *rows = static_cast<QVBoxLayout *>(m_list->layout());
    for (const MemberModel &member : m_rows) {
        auto *row = new QWidget(m_list);
        auto *line = new QHBoxLayout(row);
        line->addWidget(new QLabel(getNameFromLanguage(member.names, appState().userLanguage) + QStringLiteral(" (") + member.code +
                                       QLatin1Char(')'),
                                   row),
                        5);
        line->addWidget(new QLabel(memberPhones(member), row), 1);
        auto *select = new QPushButton(language(QStringLiteral("select")), row);
        select->setObjectName(QStringLiteral("selectMember_") + member.code);
        connect(select, &QPushButton::clicked, this, [this, member] { choose(member); });
        line->addWidget(select, 1);
        rows->insertWidget(rows->count() - 1, row);
    }
}

// ---- employee picker

FindEmployeeDialog::FindEmployeeDialog(QWidget *parent)
    : QDialog(parent), m_debounce(new Debounce(this)), m_field(new QLineEdit(this)), m_grid(new QWidget(this))
{
    setObjectName(QStringLiteral("findEmployee"));
    setWindowTitle(language(QStringLiteral("find_employee")));
    resize(900, 600);
    auto *column = new QVBoxLayout(this);
    m_field->setPlaceholderText(QStringLiteral("ข้อความบางส่วน (ชื่อ)"));
    m_field->setClearButtonEnabled(true);
    column->addWidget(m_field);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    new QGridLayout(m_grid);
    scroll->setWidget(m_grid);
    column->addWidget(scroll, 1);
    connect(&m_bloc, &LoadHolder::stateChanged, this, [this](LoadState s) {
        if (s != LoadState::success)
            return;
        m_shown.append(m_bloc.results());
        m_bloc.finish();
        redraw();
    });
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty()) { // the clear button: an empty grid until the text changes again
            m_shown.clear();
            redraw();
            return;
        }
        m_debounce->run([this] {
            m_shown.clear();
            m_bloc.start(m_field->text());
        });
    });
    m_bloc.start(QString());
}

void FindEmployeeDialog::choose(int index)
{
    if (index < 0 || index >= m_shown.size())
        return;
    m_chosen = std::make_pair(m_shown[index].code, m_shown[index].name);
    accept();
}

void FindEmployeeDialog::redraw()
{
    auto *grid = static_cast<QGridLayout *>(m_grid->layout());
    while (QLayoutItem *item = grid->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    for (int i = 0; i < m_shown.size(); ++i) {
        auto *button = new QPushButton(m_shown[i].name, m_grid);
        button->setObjectName(QStringLiteral("employee_") + m_shown[i].code);
        button->setMinimumSize(150, 100);
        button->setMaximumWidth(200);
        if (!m_shown[i].profile_picture.trimmed().isEmpty()) {
            QPointer<QPushButton> target = button;
            const QPixmap cached = ImageCache::instance().request(m_shown[i].profile_picture, button, [target](const QPixmap &p) {
                if (target) {
                    target->setIcon(QIcon(p));
                    target->setIconSize(QSize(100, 60));
                }
            });
            if (!cached.isNull()) {
                button->setIcon(QIcon(cached));
                button->setIconSize(QSize(100, 60));
            }
        }
        connect(button, &QPushButton::clicked, this, [this, i] { choose(i); });
        grid->addWidget(button, i / 4, i % 4);
    }
}

void findEmployee(PosScreenState &state, QWidget *parent)
{
    FindEmployeeDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted || !dialog.chosen())
        return;
    if (PosHoldProcessModel *hold = state.activeHold()) {
        hold->saleCode = dialog.chosen()->first;
        hold->saleName = dialog.chosen()->second;
    }
    state.processEventRefresh();
}

} // namespace zelu::ui
