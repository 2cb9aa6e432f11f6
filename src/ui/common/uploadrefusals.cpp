#include "uploadrefusals.h"

#include "cloud/uploadpass.h"
#include "common/translation.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace zelu::ui
{

namespace
{
// At most this many documents are named; a line says how many more there are.
constexpr int kMaxShown = 5;
} // namespace

UploadRefusalsNotice::UploadRefusalsNotice(QWidget *parent, cloud::UploadPass *pass)
    : QFrame(parent), m_pass(pass ? pass : &cloud::UploadPass::instance()), m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("uploadRefusals"));
    setStyleSheet(
        QStringLiteral("QFrame#uploadRefusals { background: #fff3e0; border-bottom: 2px solid #ef6c00; }"
                       "QLabel { color: #bf360c; font-size: 13pt; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 4);
    m_text->setObjectName(QStringLiteral("uploadRefusalsText"));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText); // the reasons are the back office's words
    layout->addWidget(m_text);
    connect(m_pass, &cloud::UploadPass::setAsideChanged, this, [this] { refresh(); });
    connect(m_pass, &cloud::UploadPass::marksFailingChanged, this, [this] { refresh(); });
    if (parent)
        parent->installEventFilter(this);
    refresh();
}

bool UploadRefusalsNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Show)
        refresh();
    return QFrame::eventFilter(watched, event);
}

void UploadRefusalsNotice::refresh()
{
    m_lines.clear();
    const QMap<QString, QString> &setAside = m_pass->setAside();
    int shown = 0;
    for (auto it = setAside.cbegin(); it != setAside.cend() && shown < kMaxShown; ++it, ++shown) {
        const QString kind = it.key().section(QLatin1Char(' '), 0, 0);
        const QString id = it.key().section(QLatin1Char(' '), 1);
        m_lines << (kind == QLatin1String("bill")
                        ? language(QStringLiteral("upload_refused_bill")).arg(id, it.value())
                        : language(QStringLiteral("upload_refused_shift")).arg(it.value()));
    }
    if (setAside.size() > kMaxShown)
        m_lines << language(QStringLiteral("upload_refused_more")).arg(setAside.size() - kMaxShown);
    if (!m_lines.isEmpty())
        m_lines.prepend(language(QStringLiteral("upload_refused_title")));
    if (m_pass->marksFailing())
        m_lines.prepend(language(QStringLiteral("upload_store_cannot_mark")));
    if (m_lines.isEmpty()) {
        m_text->clear();
        hide();
        return;
    }
    m_text->setText(m_lines.join(QLatin1Char('\n')));
    show();
}

} // namespace zelu::ui
