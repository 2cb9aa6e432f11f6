/*
 * Turns errors and standard dialog buttons into texts from the translation table.
 */
#include "cashiertext.h"

#include "common/translation.h"

#include <QAbstractButton>
#include <QLoggingCategory>
#include <QMessageBox>

namespace zelu::ui
{

namespace
{
Q_LOGGING_CATEGORY(lcScreens, "zelu.screens")
}

QString cashierMessage(const Error &error, const QString &key)
{
    // The key and the full error are logged before any text is chosen.
    qCWarning(lcScreens).noquote() << key << error.toString();
    // Only a message that is itself a table text is shown; an empty or technical message falls
    // back to the key's translation.
    if (!error.message.isEmpty() && isTableText(error.message))
        return error.message;
    return language(key);
}

void translateButtons(QMessageBox *box)
{
    const std::pair<QMessageBox::StandardButton, const char *> keys[] = {{QMessageBox::Ok, "ok"},
                                                                         {QMessageBox::Cancel, "cancel"},
                                                                         {QMessageBox::Close, "close"},
                                                                         {QMessageBox::Yes, "yes"},
                                                                         {QMessageBox::No, "no"}};
    // Buttons the box does not have come back null and are skipped.
    for (const auto &[which, key] : keys)
        if (QAbstractButton *button = box->button(which))
            button->setText(language(QString::fromLatin1(key)));
}

} // namespace zelu::ui
