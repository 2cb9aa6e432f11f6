/*
 * Runs the first master-data pull after sign-in and decides when the menu opens. The constructor
 * builds a busy indicator, a failure text and two buttons, starts a repeating timer, then calls
 * pull. pull refuses to overlap itself; on failure it shows the error with retry and go-on, on
 * success it sets the session's syncMasterSuccess and, if rows were skipped, holds the screen
 * listing them. Each timer tick runs check, which opens the menu once sign-in and the pull have
 * both succeeded and nothing holds the screen; go-on opens it at once.
 */
#include "loadingscreen.h"

#include "navigator.h"
#include "ui/common/cashiertext.h"

#include "common/appstate.h"
#include "common/translation.h"
#include "session/sessionhooks.h"
#include "session/sessionstate.h"
#include "ui/menu/menuscreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelu::ui
{

// A function-local static so tests can change the interval before building a screen; it is read
// only when the constructor starts the timer, 1000 ms unless changed.
int &LoadingScreen::checkMs()
{
    static int ms = 1000;
    return ms;
}

namespace
{
void openMenu()
{
    if (Navigator *n = navigator())
        n->replaceAll(new MenuScreen);
}
} // namespace

LoadingScreen::LoadingScreen(QWidget *parent)
    : QWidget(parent), m_indicator(new QProgressBar(this)), m_text(new QLabel(this)), m_failure(new QLabel(this)),
      m_retry(new QPushButton(this)), m_goOn(new QPushButton(this))
{
    setObjectName(QStringLiteral("LoadingScreen"));
    appState().deviceMode = DeviceModeEnum::linuxDesktop;
    // A range of 0 to 0 turns the progress bar into a busy indicator with no percentage.
    m_indicator->setRange(0, 0);
    m_indicator->setTextVisible(false);
    m_indicator->setFixedSize(200, 12);
    m_text->setText(language(QStringLiteral("Data Synchronization")));
    m_text->setAlignment(Qt::AlignCenter);
    m_failure->setObjectName(QStringLiteral("failure"));
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setWordWrap(true);
    m_failure->setStyleSheet(QStringLiteral("color: #c62828;"));
    m_retry->setObjectName(QStringLiteral("retry"));
    m_retry->setText(language(QStringLiteral("retry")));
    m_goOn->setObjectName(QStringLiteral("goOn"));
    m_goOn->setText(language(QStringLiteral("continue_with_stored_data")));
    for (QPushButton *b : {m_retry, m_goOn}) {
        b->setMinimumSize(200, 48);
        b->setStyleSheet(QStringLiteral("padding: 8px 16px; font-size: 15px;"));
    }

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_indicator, 0, Qt::AlignCenter);
    layout->addSpacing(10);
    layout->addWidget(m_text);
    layout->addWidget(m_failure);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_retry);
    buttons->addWidget(m_goOn);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();

    connect(m_retry, &QPushButton::clicked, this, [this] { pull(); });
    connect(m_goOn, &QPushButton::clicked, this, [] { openMenu(); });
    // The timer repeats for the life of the screen, so check polls the flags every checkMs rather
    // than waiting for a signal.
    connect(&m_check, &QTimer::timeout, this, [this] { check(); });
    m_check.start(checkMs());
    pull(); // hides the failure and its buttons until a pull fails
}

QString LoadingScreen::failure() const { return m_failure->isHidden() ? QString() : m_failure->text(); }

void LoadingScreen::pull()
{
    // A pull already under way is ignored, so pressing retry twice starts only one request.
    if (m_pulling)
        return;
    m_pulling = true;
    m_failure->hide();
    m_retry->hide();
    m_goOn->hide();
    m_indicator->show();
    session::firstMasterDataPull(this, [this](VoidResult done) {
        m_pulling = false;
        if (done.ok()) {
            // Setting the flag does not open the menu; the next timer tick does, and only if login
            // success is also set.
            session::sessionState().syncMasterSuccess = true;
            showSkippedRows();
            return;
        }
        // On success the indicator keeps spinning until the menu opens, unless skipped rows
        // replace it below.
        m_indicator->hide();
        m_failure->setText(cashierMessage(done.error(), QStringLiteral("sync_failed")));
        m_failure->show();
        m_retry->show();
        m_goOn->show();
    });
}

// Rows of the back office that did not read are missing from the till until a later pull brings
// them; the cashier is told which, and goes on with the button.
void LoadingScreen::showSkippedRows()
{
    // Each entry maps a module key to the keys of its rows that did not read; a module with rows A
    // and B adds a line built from 2, the module's translated name and "A, B".
    const auto &skipped = session::sessionState().masterRowsSkipped;
    if (skipped.isEmpty())
        return;
    QStringList lines{language(QStringLiteral("master_rows_skipped"))};
    for (auto it = skipped.cbegin(); it != skipped.cend(); ++it)
        lines << language(QStringLiteral("master_rows_skipped_module"))
                     .arg(it->size())
                     .arg(language(QStringLiteral("master_module_") + it.key()),
                          it->join(QStringLiteral(", ")));
    // m_holding is never cleared, so from here the timer never opens the menu; only the go-on
    // button does. Retry stays hidden because the pull itself succeeded.
    m_holding = true;
    m_indicator->hide();
    m_failure->setText(lines.join(QLatin1Char('\n')));
    m_failure->show();
    m_goOn->show();
}

void LoadingScreen::check()
{
    // All three conditions are rechecked on each tick; sign-in success lives in appState and pull
    // success in the session state, so either may be set elsewhere.
    if (appState().loginSuccess && session::sessionState().syncMasterSuccess && !m_holding)
        openMenu();
}

} // namespace zelu::ui
