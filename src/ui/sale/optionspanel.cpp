/*
 * On every refresh, builds a new column from the option groups the screen state returns with their
 * ticks, and swaps it into a scroll area fixed at 200 pixels wide. While there is an active line,
 * the product's picture and name head the column. Each group then gets a title row with its limit
 * and one checkable button per choice; a click on a choice asks the state to toggle that group and
 * choice by index. The panel hides itself when there are no groups. A click changes no tick on
 * screen by itself; the new ticks show once refresh runs again.
 */
#include "optionspanel.h"

#include "sale/posscreenstate.h"
#include "ui/common/imagecache.h"

#include "common/appstate.h"
#include "common/entrybounds.h"
#include "common/translation.h"
#include "model/languagedatamodel.h"
#include "order/holdresults.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zelu::ui
{

namespace
{

// The text broken at blanks into lines no wider than `width` as `metrics` draws it; a word wider
// than a line stays whole on its own line.
QString wrapped(const QString &text, const QFontMetrics &metrics, int width)
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '))) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // An empty line always takes the word, so a first word wider than the width starts the
        // first line rather than leaving an empty line before it.
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines.append(line);
            line = word;
        } else {
            // Example: "Extra cheese +10" where only "Extra cheese" fits gives "Extra cheese" and
            // "+10" on two lines.
            line = longer;
        }
    }
    // The last line is always added, so empty text gives one empty line.
    lines.append(line);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

OptionsPanel::OptionsPanel(PosScreenState &state, QWidget *parent) : QScrollArea(parent), m_state(state)
{
    setObjectName(QStringLiteral("optionsPanel"));
    // The choices' text room in refresh is worked out from this fixed width.
    setFixedWidth(200);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    refresh();
}

void OptionsPanel::refresh()
{
    const QList<ProductOptionModel> groups = m_state.optionGroupsWithTicks();
    // With no groups the panel is hidden; the column is still rebuilt, then empty.
    setVisible(!groups.isEmpty());
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);
    const QString lang = appState().userLanguage;
    const ProductBarcodeObjectBoxStruct &product = m_state.optionProduct();
    // The product's picture and name head the column only while the active hold has an active
    // line.
    if (findActiveLineIndex(appState().activeHoldCode) >= 0) {
        if (!product.images_url.isEmpty() && appState().networkAvailable) {
            auto *picture = new QLabel(content);
            picture->setFixedSize(80, 60);
            picture->setStyleSheet(QStringLiteral("border: 1px solid #1976d2; border-radius: 4px;"));
            // A picture already in the cache is set at once below; the callback sets one that
            // arrives later on this label.
            const QPixmap cached =
                ImageCache::instance().request(product.images_url, picture, [picture](const QPixmap &p) {
                    picture->setPixmap(
                        p.scaled(80, 60, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
                });
            if (!cached.isNull())
                picture->setPixmap(
                    cached.scaled(80, 60, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
            column->addWidget(picture);
        }
        auto *name = new QLabel(getNameFromJsonLanguage(product.names, lang) + QLatin1Char('/') +
                                    getNameFromJsonLanguage(product.unit_names, lang),
                                content);
        name->setStyleSheet(QStringLiteral("font-weight: bold;"));
        name->setWordWrap(true);
        column->addWidget(name);
    }
    for (int g = 0; g < groups.size(); ++g) {
        const ProductOptionModel &group = groups[g];
        auto *title = new QWidget(content);
        auto *titleRow = new QHBoxLayout(title);
        titleRow->setContentsMargins(0, 6, 0, 0);
        auto *groupName = new QLabel(getNameFromLanguage(group.names, lang), title);
        groupName->setStyleSheet(QStringLiteral("color: #1976d2; font-weight: bold;"));
        // A maxselect under 2 reads as choose one; otherwise, e.g. maxselect 3, the hint is the
        // max text, 3, then the list text.
        const QString hint = group.maxselect < 2 ? language(QStringLiteral("choose_one_option"))
                                                 : language(QStringLiteral("max")) + QLatin1Char(' ') +
                                                       QString::number(group.maxselect) + QLatin1Char(' ') +
                                                       language(QStringLiteral("list"));
        auto *hintLabel = new QLabel(hint, title);
        hintLabel->setObjectName(QStringLiteral("optionHint"));
        hintLabel->setStyleSheet(QStringLiteral("color: #d32f2f; font-size: 8pt;"));
        // A long name or limit wraps inside the narrow column instead of widening it past its edge.
        groupName->setWordWrap(true);
        hintLabel->setWordWrap(true);
        hintLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        titleRow->addWidget(groupName, 1);
        titleRow->addWidget(hintLabel);
        column->addWidget(title);
        for (int c = 0; c < group.choices.size(); ++c) {
            const ProductChoiceModel &choice = group.choices[c];
            // A choice with no selected value counts as unticked.
            const bool ticked = choice.selected.value_or(false);
            QString text = (ticked ? QStringLiteral("☑ ") : QStringLiteral("☐ ")) +
                           getNameFromLanguage(choice.names, lang);
            // Read as the tick bills it: "+10" for 10 and " 10 ", "-5" for "no egg -5".
            const double price = optionPriceFromText(choice.price).valueOr(0.0);
            // A choice priced zero shows no price; a positive one gets a plus before its price
            // text, and a negative one keeps its own minus.
            if (price != 0.0)
                text += (price > 0 ? QStringLiteral("  +") : QStringLiteral("  ")) + choice.price.trimmed();
            // Each choice keeps its whole frame in the column: its text takes more lines instead.
            const int room = width() - 2 * frameWidth() - verticalScrollBar()->sizeHint().width() - 8 - 16;
            auto *row = new QPushButton(content);
            // The room is the panel width less both frames, the scroll bar's width, 8 for the
            // column margins and 16 for the button padding; with 1-pixel frames and a 12-pixel bar
            // that leaves 200-2-12-8-16 = 162 pixels.
            row->setText(wrapped(text, row->fontMetrics(), room));
            // An ignored horizontal policy lets the layout give each button the column's width,
            // whatever its text asks.
            row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            row->setObjectName(QStringLiteral("choice_%1_%2").arg(g).arg(c));
            row->setCheckable(true);
            row->setChecked(ticked);
            row->setStyleSheet(QStringLiteral("text-align: left; padding: 4px;"));
            // The indices are those of the groups and choices this refresh read.
            connect(row, &QPushButton::clicked, this, [this, g, c] { (void)m_state.toggleOption(g, c); });
            column->addWidget(row);
        }
    }
    // The stretch keeps the rows at the top when they do not fill the height.
    column->addStretch(1);
    // The old rows may be in the middle of their own click: they go once it has returned.
    if (QWidget *old = takeWidget())
        old->deleteLater();
    setWidget(content);
}

} // namespace zelu::ui
