#pragma once

// Finds what a screen shows that is not in the cashier's language: a raw translation key, a
// developer's English sentence on a Thai screen, or Thai on an English screen. Data the test put
// on the screen (names, codes) is given and allowed; so is every word of the translation table's
// texts in the language shown.

#include "common/translation.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <QWidget>

namespace zelu::testsupport
{

// The languages every screen is checked in, as the rows of a data function: column "lang".
inline void languageRows()
{
    QTest::addColumn<QString>("lang");
    QTest::newRow("th") << QStringLiteral("th");
    QTest::newRow("en") << QStringLiteral("en");
}

// The texts a cashier sees in and under `root`: labels, buttons, placeholders, tab texts and
// window titles of the shown widgets.
inline QStringList shownTexts(QWidget *root)
{
    QCoreApplication::sendPostedEvents();
    QStringList texts;
    auto add = [&texts](QString text) {
        if (Qt::mightBeRichText(text)) {
            QTextDocument doc;
            doc.setHtml(text);
            text = doc.toPlainText();
        }
        text = text.trimmed();
        if (!text.isEmpty())
            texts.append(text);
    };
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        if (!w->isVisibleTo(root) && w != root)
            continue;
        if (w->isWindow())
            add(w->windowTitle());
        if (auto *label = qobject_cast<QLabel *>(w))
            add(label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            add(button->text());
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            add(edit->placeholderText());
        else if (auto *tabs = qobject_cast<QTabBar *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                add(tabs->tabText(i));
        else if (auto *group = qobject_cast<QGroupBox *>(w))
            add(group->title());
    }
    return texts;
}

// The shown texts that are not in language `lang` ("th" or "en"); `data` holds the texts the
// test itself put on the screen.
inline QStringList untranslated(const QStringList &texts, const QString &lang, const QStringList &data)
{
    static const QRegularExpression asciiWord(QStringLiteral("[A-Za-z][A-Za-z_]+"));
    static const QRegularExpression thaiRun(QStringLiteral("[\\x{0E00}-\\x{0E7F}]+"));
    static const QRegularExpression rawKey(QStringLiteral("^[a-z][a-z0-9]*(_[a-z0-9]+)+$"));
    QSet<QString> allowedWords;
    QStringList allowedThai;
    auto learn = [&](const QString &text) {
        for (auto it = asciiWord.globalMatch(text); it.hasNext();)
            allowedWords.insert(it.next().captured().toLower());
        allowedThai.append(text);
    };
    for (const LanguageSystemModel &row : languageSystemData())
        learn(row.text);
    for (const QString &d : data)
        learn(d);
    QSet<QString> keys;
    for (const LanguageSystemCodeModel &entry : languageSystemCode())
        keys.insert(entry.code);

    QStringList out;
    for (const QString &text : texts) {
        if (data.contains(text))
            continue;
        QString why;
        for (auto it = asciiWord.globalMatch(text); it.hasNext() && why.isEmpty();) {
            const QString word = it.next().captured();
            if (rawKey.match(word).hasMatch() ||
                (keys.contains(word) && !allowedWords.contains(word.toLower())))
                why = QStringLiteral("raw key ") + word;
            else if (lang == QLatin1String("th") && word.size() >= 3 &&
                     !allowedWords.contains(word.toLower()))
                why = QStringLiteral("English word ") + word;
        }
        if (why.isEmpty() && lang != QLatin1String("th")) {
            for (auto it = thaiRun.globalMatch(text); it.hasNext() && why.isEmpty();) {
                const QString run = it.next().captured();
                const bool known = std::any_of(allowedThai.begin(), allowedThai.end(),
                                               [&run](const QString &t) { return t.contains(run); });
                if (!known)
                    why = QStringLiteral("Thai ") + run;
            }
        }
        // A key shown as it stands, unless it is also a text of the table ("Sale" is the English
        // of one key and, lower-cased, another key).
        if (why.isEmpty() && keys.contains(text.toLower()) && language(text) != text && !isTableText(text))
            why = QStringLiteral("raw key");
        if (!why.isEmpty())
            out.append(QStringLiteral("\"%1\" (%2)").arg(text, why));
    }
    out.removeDuplicates();
    return out;
}

} // namespace zelu::testsupport
