/*
 * The four sign-in page factories are registered with the route table, and the application's
 * style, palette, font and Qt's own translations are set. startProgram calls both before the root
 * window pushes the splash, so the first page is built with the theme in place and its route
 * installed.
 */
#include "signinscreens.h"

#include "routes.h"

#include "ui/common/terminalstyle.h"
#include "ui/signin/loginbyemployeepage.h"
#include "ui/signin/registerposterminalpage.h"
#include "ui/signin/selectipserverpage.h"
#include "ui/signin/splashscreen.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QTranslator>

namespace zelu::app
{

void installSignInRoutes()
{
    // registerRoute's result is ignored; all four names are in isKnownRoute's list, so each one is
    // installed.
    registerRoute(routes::splash, [](QWidget *parent) { return new ui::SplashScreen(parent); });
    registerRoute(routes::registerPage, [](QWidget *parent) { return new ui::RegisterPosTerminalPage(parent); });
    registerRoute(routes::selectIpServer, [](QWidget *parent) { return new ui::SelectIpServerPage(parent); });
    registerRoute(routes::loginByEmployee, [](QWidget *parent) { return new ui::LoginByEmployeePage(parent); });
}

void applyTheme(QApplication &application)
{
    // The application takes ownership of the style object.
    application.setStyle(new ui::TerminalStyle);
    QPalette palette = application.palette();
    palette.setColor(QPalette::Highlight, QColor(QStringLiteral("#1565c0")));
    palette.setColor(QPalette::Button, QColor(QStringLiteral("#e3f2fd")));
    palette.setColor(QPalette::Link, QColor(QStringLiteral("#1565c0")));
    application.setPalette(palette);

    QFont font = application.font();
    // The families are fallbacks in order: a glyph missing from one is looked for in the next.
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"), QStringLiteral("Loma"),
                      QStringLiteral("Garuda"), QStringLiteral("Umpush")});
    font.setPointSize(11);
    application.setFont(font);

    // The standard controls' own texts (dialog buttons, context menus) follow the system locale
    // when it is one of these.
    static const char *const locales[] = {"en_US", "th_TH", "lo_LA", "vi_VN", "my_MM", "km_KH", "ja_JP", "zh_CN",
                                          "ko_KR", "ms_MY", "id_ID", "en_SG", "en_PH", "en_IN", "zh_HK", "zh_TW"};
    // The system locale name must equal an entry exactly; any other locale leaves the standard
    // controls with Qt's built-in texts.
    const QString system = QLocale::system().name();
    for (const char *locale : locales) {
        if (system != QLatin1String(locale))
            continue;
        // Parenting the translator to the application keeps an installed one alive as long as the
        // application; a failed load is deleted at once.
        auto *translator = new QTranslator(&application);
        if (translator->load(QLocale(system), QStringLiteral("qtbase"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QApplication::installTranslator(translator);
        else
            delete translator;
        // The search stops at the first match, so at most one translator is added.
        break;
    }
}

} // namespace zelu::app
