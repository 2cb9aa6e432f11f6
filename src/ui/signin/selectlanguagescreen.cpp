/*
 * Language chooser: a title bar with a back button above a scrollable list of flag buttons, one
 * per offered language. Clicking a language hands its code to session::chooseLanguage, emits
 * languageChosen and pops the screen; a failure to keep the choice is only logged and the signal
 * is still emitted. Back pops without emitting, so openers do not redraw.
 */
#include "selectlanguagescreen.h"

#include "navigator.h"
#include "pagebits.h"

#include "common/log.h"
#include "common/translation.h"
#include "session/shiftentry.h"

#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace zelu::ui
{

SelectLanguageScreen::SelectLanguageScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SelectLanguageScreen"));
    auto *title = new TitleBar(this);
    title->setTitle(language(QStringLiteral("select_language")));
    auto *back = iconButton(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("back"), this);
    title->setLeading(back);
    connect(back, &QToolButton::clicked, this, [] {
        if (Navigator *n = navigator())
            n->pop();
    });

    auto *list = new QWidget(this);
    auto *column = new QVBoxLayout(list);
    column->setSpacing(8);
    // Only the languages the shipped table fills are offered.
    for (const QString &code : offeredLanguages()) {
        // The name stands 10 pixels right of the flag.
        auto *button = new QPushButton(QStringLiteral("  ") + countryName(code), list);
        // Each button is named by its code, for example "language_th".
        button->setObjectName(QStringLiteral("language_") + code);
        // A missing flag file shows a drawn box with the upper-cased code instead.
        button->setIcon(QIcon(flagPicture(code, QSize(100, 100))));
        button->setIconSize(QSize(100, 100));
        button->setStyleSheet(QStringLiteral("text-align: left; padding: 6px 6px 6px 6px; font-size: 20px;"));
        connect(button, &QPushButton::clicked, this, [this, code] {
            if (auto written = session::chooseLanguage(code); !written.ok())
                qCWarning(lcStartup).noquote() << "language not kept:" << written.error().message;
            // Emitted before the pop, while the screen still exists, so an opener handles it
            // before the screen goes.
            Q_EMIT languageChosen();
            if (Navigator *n = navigator())
                n->pop();
        });
        column->addWidget(button);
    }
    column->addStretch();
    auto *scroll = new QScrollArea(this);
    // A resizable widget tracks the scroll area's width, which is why the horizontal bar can stay
    // off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title);
    layout->addWidget(scroll);
}

} // namespace zelu::ui
