/*
 * Shows a two-line notice of the documents an UploadPass set aside, with the back office's
 * reasons, and a button that opens the full list in a TouchDialog. The constructor builds both
 * rows and connects the pass's two change signals, and the parent's Show event, to refresh.
 * refresh rebuilds m_all and m_lines from the pass and hides the notice when there is nothing to
 * say. elide fits m_lines onto the two labels at the current width and runs again on each resize.
 */
#include "uploadrefusals.h"

#include "touchdialog.h"

#include "cloud/uploadpass.h"
#include "common/translation.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zelu::ui
{

namespace
{

QString documentLine(const QString &key, const QString &reason)
{
    // The key is split at its first blank, so "bill 42" gives kind "bill" and id "42". Any other
    // kind takes the shift wording, which uses only the reason.
    const QString kind = key.section(QLatin1Char(' '), 0, 0);
    const QString id = key.section(QLatin1Char(' '), 1);
    return kind == QLatin1String("bill") ? language(QStringLiteral("upload_refused_bill")).arg(id, reason)
                                         : language(QStringLiteral("upload_refused_shift")).arg(reason);
}

} // namespace

UploadRefusalsNotice::UploadRefusalsNotice(QWidget *parent, cloud::UploadPass *pass)
    : QFrame(parent), m_pass(pass ? pass : &cloud::UploadPass::instance()), m_showAll(new QPushButton(this))
{
    setObjectName(QStringLiteral("uploadRefusals"));
    setStyleSheet(
        QStringLiteral("QFrame#uploadRefusals { background: #fff3e0; border-bottom: 2px solid #ef6c00; }"
                       "QLabel { color: #bf360c; font-size: 12pt; }"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 2, 10, 2);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    // Exactly two labels are made; elide reads them by index 0 and 1.
    for (int i = 0; i < 2; ++i) { // the title; the documents named and "and N more"
        auto *line = new QLabel(this);
        line->setObjectName(QStringLiteral("uploadRefusalsLine%1").arg(i));
        line->setTextFormat(Qt::PlainText); // the reasons are the back office's words
        // One line each, whatever its length: the width never follows the text.
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        column->addWidget(line);
        m_rows.append(line);
    }
    row->addLayout(column, 1);
    m_showAll->setObjectName(QStringLiteral("uploadRefusalsAll"));
    m_showAll->setMinimumHeight(44);
    m_showAll->setFocusPolicy(Qt::NoFocus);
    m_showAll->setAutoDefault(false);
    row->addWidget(m_showAll, 0, Qt::AlignVCenter);
    connect(m_showAll, &QPushButton::clicked, this, [this] { showAll(); });
    connect(m_pass, &cloud::UploadPass::setAsideChanged, this, [this] { refresh(); });
    connect(m_pass, &cloud::UploadPass::marksFailingChanged, this, [this] { refresh(); });
    // With no parent there is no Show to follow, and only the pass's signals refresh the notice.
    if (parent)
        parent->installEventFilter(this);
    refresh();
}

bool UploadRefusalsNotice::eventFilter(QObject *watched, QEvent *event)
{
    // Only watches; the event is never consumed.
    if (watched == parentWidget() && event->type() == QEvent::Show)
        refresh();
    return QFrame::eventFilter(watched, event);
}

void UploadRefusalsNotice::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Elision depends on the labels' width, so every resize shortens the texts again.
    elide();
}

void UploadRefusalsNotice::refresh()
{
    // Both lists are rebuilt from scratch. setAside is a QMap, so documents come in key order.
    m_lines.clear();
    m_all.clear();
    const QMap<QString, QString> &setAside = m_pass->setAside();
    for (auto it = setAside.cbegin(); it != setAside.cend(); ++it)
        m_all << documentLine(it.key(), it.value());
    const bool cannotMark = m_pass->marksFailing();
    // With nothing set aside and a store that writes, m_lines stays empty, so lines() is empty
    // while the notice is hidden.
    if (m_all.isEmpty() && !cannotMark) {
        for (QLabel *row : std::as_const(m_rows))
            row->clear();
        hide();
        return;
    }
    // A store that cannot write outweighs the refusals: it takes the title line, and the list
    // behind the button says both whole.
    m_lines << language(cannotMark ? QStringLiteral("upload_store_cannot_mark")
                                   : QStringLiteral("upload_refused_title"));
    // Example with three documents and kMaxShown 1: the title, the first document, then the "more"
    // line with 2. If only the store cannot write, m_lines holds the title alone.
    m_lines << m_all.mid(0, kMaxShown);
    if (m_all.size() > kMaxShown)
        m_lines << language(QStringLiteral("upload_refused_more")).arg(m_all.size() - kMaxShown);
    // The button text is set on every refresh, so a refresh after a language change rewords it
    // too.
    m_showAll->setText(language(QStringLiteral("upload_refused_show_all")));
    elide();
    show();
}

void UploadRefusalsNotice::elide()
{
    // The title on the first line; on the second the documents named, shortened, and "and N
    // more" whole after them.
    const qsizetype named = std::min<qsizetype>(m_all.size(), kMaxShown);
    const QString documents = m_lines.mid(1, named).join(QStringLiteral(" · "));
    // The "more" text exists only when m_lines runs past the title and the named documents, and it
    // is then always the last entry.
    const QString more = m_lines.size() > 1 + named ? QStringLiteral(" · ") + m_lines.last() : QString();
    // Line breaks in reasons are flattened so each label stays one line. The tooltips keep the
    // original text.
    auto flat = [](QString text) { return text.replace(QLatin1Char('\n'), QLatin1Char(' ')); };
    QLabel *title = m_rows.value(0);
    QLabel *second = m_rows.value(1);
    title->setText(title->fontMetrics().elidedText(flat(m_lines.value(0)), Qt::ElideRight, title->width()));
    title->setToolTip(m_lines.value(0));
    // Also runs from resizeEvent while the notice is hidden and m_lines is empty; the title then
    // stays hidden.
    title->setVisible(!m_lines.isEmpty());
    const QFontMetrics fm = second->fontMetrics();
    // The width of the "more" text is kept back so it is never cut. Only the documents are
    // shortened, down to nothing when "more" alone fills the label.
    const int room = std::max(0, second->width() - fm.horizontalAdvance(more));
    second->setText(fm.elidedText(flat(documents), Qt::ElideRight, room) + more);
    second->setToolTip(documents + more);
    // The second line is hidden when no document is named, as when only the store cannot write.
    second->setVisible(!documents.isEmpty());
}

TouchDialog *UploadRefusalsNotice::showAll()
{
    // Parented to the window so the veil covers all of it; WA_DeleteOnClose frees the dialog once
    // it closes.
    auto *dialog = new TouchDialog(window());
    dialog->setObjectName(QStringLiteral("uploadRefusalsList"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setPanelSize({900, 600});
    auto *column = new QVBoxLayout(dialog->body());
    column->setContentsMargins(0, 0, 0, 0);
    QStringList titles;
    // Both titles may show, the store's first.
    if (m_pass->marksFailing())
        titles << language(QStringLiteral("upload_store_cannot_mark"));
    if (!m_all.isEmpty())
        titles << language(QStringLiteral("upload_refused_title"));
    for (const QString &text : std::as_const(titles)) {
        auto *title = new QLabel(text, dialog->body());
        title->setWordWrap(true);
        title->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold; color: #bf360c;"));
        column->addWidget(title);
    }
    auto *scroll = new QScrollArea(dialog->body());
    scroll->setWidgetResizable(true);
    // With no horizontal scrolling and Ignored width policies, each entry wraps to the panel's
    // width.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    for (const QString &line : std::as_const(m_all)) {
        auto *text = new QLabel(line, list);
        text->setObjectName(QStringLiteral("refusedDocument"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        // The panel's width, never the text's: a reason without blanks wraps anywhere.
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        text->setStyleSheet(
            QStringLiteral("font-size: 13pt; padding: 4px; border-bottom: 1px solid #ffe0b2;"));
        rows->addWidget(text);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    // open() shows the dialog window-modal and returns at once; the dialog is handed back to the
    // caller.
    dialog->open();
    return dialog;
}

} // namespace zelu::ui
