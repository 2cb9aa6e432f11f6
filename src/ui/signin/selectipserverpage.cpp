/*
 * Server address page: after scanDelayMs it lists the network interfaces through
 * session::networkLister. With exactly one address it starts the local server there and opens
 * employee sign-in at once; with several it offers one button per address; with none the scanning
 * text stays and nothing further happens. Choosing a button stores the address as serverIp, starts
 * the server and opens sign-in.
 */
#include "selectipserverpage.h"

#include "navigator.h"
#include "pagebits.h"

#include "common/log.h"
#include "common/translation.h"
#include "session/networkaddress.h"
#include "session/sessionhooks.h"
#include "session/sessionstate.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zelu::ui
{

// Shared by all pages and read in the constructor, so a change applies only to pages built
// afterwards.
int &SelectIpServerPage::scanDelayMs()
{
    static int ms = 2000;
    return ms;
}

namespace
{
void startServer(const QString &address)
{
    // A failure to start is only logged; sign-in opens either way.
    if (auto started = session::startLocalServer(address); !started.ok())
        qCWarning(lcStartup).noquote() << "local server:" << started.error().message;
}

void openSignIn()
{
    // Replacing every page means "back" cannot return to the address choice.
    if (Navigator *n = navigator())
        n->replaceAllWithRoute(QStringLiteral("login_by_employee_page"));
}
} // namespace

SelectIpServerPage::SelectIpServerPage(QWidget *parent)
    : QWidget(parent), m_title(new TitleBar(this)),
      m_scanning(new QLabel(language(QStringLiteral("scan_network")), this)), m_buttons(new QVBoxLayout)
{
    setObjectName(QStringLiteral("SelectIpServerPage"));
    m_title->setTitle(language(QStringLiteral("select_pos_machine_ip")));
    m_scanning->setObjectName(QStringLiteral("scanning"));
    m_scanning->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_title);
    layout->addStretch();
    layout->addWidget(m_scanning);
    m_buttons->setAlignment(Qt::AlignHCenter);
    m_buttons->setSpacing(12);
    layout->addLayout(m_buttons);
    layout->addStretch();
    // With the page as the timer's context, the listing is dropped if the page is destroyed before
    // the delay ends.
    QTimer::singleShot(scanDelayMs(), this, [this] { listed(); });
}

void SelectIpServerPage::listed()
{
    // networkLister() yields a callable, invoked here to get the current choices.
    const QList<session::NetworkChoice> choices = session::networkLister()();
    if (choices.size() == 1) {
        // The only address there is: the server listens on it; serverIp stays as it is.
        startServer(choices.first().address);
        return openSignIn();
    }
    if (choices.isEmpty())
        return; // nothing to offer: "Scan Network ..." stays
    m_scanning->hide();
    for (const session::NetworkChoice &choice : choices) {
        auto *button = new QPushButton(choice.address, this);
        button->setObjectName(QStringLiteral("address"));
        button->setToolTip(choice.name);
        button->setMinimumSize(360, 64);
        QFont f = button->font();
        f.setPointSize(20);
        button->setFont(f);
        // The address is copied into the handler, so it outlives the loop variable.
        const QString address = choice.address;
        connect(button, &QPushButton::clicked, this, [this, address] { choose(address); });
        m_buttons->addWidget(button);
    }
}

void SelectIpServerPage::choose(const QString &address)
{
    session::sessionState().serverIp = address;
    startServer(address);
    openSignIn();
}

} // namespace zelu::ui
