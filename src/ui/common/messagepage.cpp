/*
 * Shows one centred text in a plain widget; the label is created in the initialiser list, and
 * text() reads the text back from it.
 */
#include "messagepage.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zelu::ui {

MessagePage::MessagePage(const QString &text, QWidget *parent) : QWidget(parent), m_label(new QLabel(text, this))
{
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setObjectName(QStringLiteral("messageText"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
}

QString MessagePage::text() const { return m_label->text(); }

} // namespace zelu::ui
