/*
 * Tests the translation table. parseLanguageTable reads JSON keys with per-language texts, and the
 * result is stored in languageSystemCode. languageSelect builds from that and the user language a
 * flat sorted list, languageSystemData, which language() searches. These lists are global, so
 * tests install a table through useTable and cleanup empties it and resets Thai after each slot.
 * linearLookup is the plain reference that language() must match. Other slots cover refusal
 * messages, names read from a JSON text by language code, the shipped asset file and which
 * languages are offered.
 */
#include "common/appstate.h"
#include "common/translation.h"

#include <QFile>
#include <QSet>
#include <QTest>

using namespace zelu;
using namespace Qt::StringLiterals;

namespace
{

// A small table with the awkward entries: capitals in a key, blanks around keys and texts, a
// key without a Thai text, a key given twice.
const QByteArray fixture = R"([
  {"code":"select_language","langs":[{"code":"th","text":"เลือกภาษา"},{"code":"en","text":"Select language"}]},
  {"code":"Title_Key","langs":[{"code":"th","text":"หัวเรื่อง"},{"code":"en","text":"Title"}]},
  {"code":"  padded  ","langs":[{"code":"th","text":"  มีช่องว่าง  "},{"code":"en","text":" Padded "}]},
  {"code":"english_only","langs":[{"code":"en","text":"English only"}]},
  {"code":"twice","langs":[{"code":"th","text":"ครั้งแรก"},{"code":"th","text":"ครั้งที่สอง"}]},
  {"code":"twice","langs":[{"code":"th","text":"รายการที่สอง"},{"code":"en","text":"Second entry"}]},
  {"code":"a_first","langs":[{"code":"th","text":"ก"},{"code":"TH","text":"not thai"}]}
])";

// Parse, store, set the language, then languageSelect; the flat list reflects the new table and
// language only after that last call.
void useTable(const QByteArray &text, const QString &lang)
{
    auto table = parseLanguageTable(text);
    // error() is read only when parsing failed, so the message is built only for a failure.
    QVERIFY2(table.ok(), table.ok() ? "" : qPrintable(table.error().message));
    languageSystemCode() = table.value();
    appState().userLanguage = lang;
    languageSelect();
}

// The lookup as the flat list defines it: the first row with the key, searched from the start.
QString linearLookup(const QString &key)
{
    // The request is trimmed and lowercased before the search. When no row matches, the normalized
    // key itself comes back, so " Nothing_Here " gives "nothing_here".
    const QString k = key.trimmed().toLower();
    for (const auto &row : languageSystemData())
        if (row.code == k)
            return row.text;
    return k;
}

} // namespace

class TestTranslation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void lookup_data();
    void lookup();
    void flatListIsSortedAndKeepsEveryRow();
    void emptyTableGivesTheKeys();
    void switchingBackGivesTheSameList();
    void malformedTableIsRefusedWhole_data();
    void malformedTableIsRefusedWhole();
    void refusalNamesTheFault_data();
    void refusalNamesTheFault();
    void nameFromJsonText_data();
    void nameFromJsonText();
    void shippedTableIsComplete();
    void offeredLanguages_data();
    void offeredLanguages();
};

// Runs after every slot, so no table or language leaks into the next one.
void TestTranslation::cleanup()
{
    languageSystemCode().clear();
    appState().userLanguage = QStringLiteral("th");
    languageSelect();
}

void TestTranslation::lookup_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("capitals and blanks in the request")
        << u"th"_s << u"  Select_LANGUAGE "_s << u"เลือกภาษา"_s;
    QTest::newRow("english") << u"en"_s << u"select_language"_s << u"Select language"_s;
    // Requests are lowercased but table keys are only trimmed, so "Title_Key" is never reached
    // while "  padded  " is.
    QTest::newRow("table key with capitals is never found") << u"th"_s << u"Title_Key"_s << u"title_key"_s;
    QTest::newRow("blanks of table keys and texts are trimmed") << u"th"_s << u"padded"_s << u"มีช่องว่าง"_s;
    // The key has no Thai text, so its English text stands in.
    QTest::newRow("no thai text shows the english") << u"th"_s << u"English_Only"_s << u"English only"_s;
    // The first entry holds two Thai texts and a second entry a third; the earliest in table order
    // wins.
    QTest::newRow("first row of a key given twice") << u"th"_s << u"twice"_s << u"ครั้งแรก"_s;
    // The text under the upper-case code "TH" is not taken as Thai.
    QTest::newRow("language code is exact") << u"th"_s << u"a_first"_s << u"ก"_s;
    QTest::newRow("unknown key") << u"en"_s << u" Nothing_Here "_s << u"nothing_here"_s;
    // With no text at all in "jp", keys fall back to English, and a key without English gives back
    // the key itself.
    QTest::newRow("language without texts shows english")
        << u"jp"_s << u"select_language"_s << u"Select language"_s;
    QTest::newRow("neither the language nor english") << u"jp"_s << u"a_first"_s << u"a_first"_s;
}

void TestTranslation::lookup()
{
    QFETCH(QString, lang);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    useTable(fixture, lang);
    QCOMPARE(language(key), expected);
    // The lookup must match the linear search on every row, not only on the expected text.
    QCOMPARE(language(key), linearLookup(key));
}

void TestTranslation::flatListIsSortedAndKeepsEveryRow()
{
    useTable(fixture, QStringLiteral("th"));
    QStringList codes;
    for (const auto &row : languageSystemData())
        codes << row.code;
    // Code-unit order puts "Title_Key" (capital T) before the small letters; "twice" has three
    // Thai rows, in table order.
    // The key without a Thai text takes its English one.
    QCOMPARE(codes, (QStringList{u"Title_Key"_s, u"a_first"_s, u"english_only"_s, u"padded"_s,
                                 u"select_language"_s, u"twice"_s, u"twice"_s, u"twice"_s}));
    QCOMPARE(languageSystemData().at(2).text, QStringLiteral("English only"));
    QCOMPARE(languageSystemData().at(6).text, QStringLiteral("ครั้งที่สอง"));
    QCOMPARE(languageSystemData().at(7).text, QStringLiteral("รายการที่สอง"));
}

void TestTranslation::emptyTableGivesTheKeys()
{
    languageSystemCode().clear();
    languageSelect();
    QVERIFY(languageSystemData().isEmpty());
    // Even with no table, lookups work and return the normalized key.
    QCOMPARE(language(QStringLiteral(" Pos_Screen ")), QStringLiteral("pos_screen"));
    // Loading a missing file fails and leaves the empty table as it was.
    QVERIFY(!loadLanguageTable(QStringLiteral("/nonexistent/language.json")).ok());
    QVERIFY(languageSystemCode().isEmpty());
}

void TestTranslation::switchingBackGivesTheSameList()
{
    useTable(fixture, QStringLiteral("th"));
    // A copy taken before switching, compared row by row after switching back.
    const QList<LanguageSystemModel> atStart = languageSystemData();
    appState().userLanguage = QStringLiteral("en");
    languageSelect();
    // The first twice entry has no English text, so the English comes from the second entry.
    QCOMPARE(language(QStringLiteral("twice")), QStringLiteral("Second entry"));
    appState().userLanguage = QStringLiteral("th");
    languageSelect();
    QCOMPARE(languageSystemData().size(), atStart.size());
    for (qsizetype i = 0; i < atStart.size(); ++i) {
        QCOMPARE(languageSystemData().at(i).code, atStart.at(i).code);
        QCOMPARE(languageSystemData().at(i).text, atStart.at(i).text);
    }
    // Back in Thai, the first Thai row of twice wins again.
    QCOMPARE(language(QStringLiteral("twice")), QStringLiteral("ครั้งแรก"));
}

void TestTranslation::malformedTableIsRefusedWhole_data()
{
    QTest::addColumn<QByteArray>("text");

    // Each row breaks one rule, and a single bad element refuses the whole table.
    QTest::newRow("not JSON") << QByteArray("[{");
    QTest::newRow("not a list") << QByteArray(R"({"code":"a","langs":[]})");
    QTest::newRow("element not an object") << QByteArray(R"([{"code":"a","langs":[]},5])");
    QTest::newRow("code not a text") << QByteArray(R"([{"code":1,"langs":[]}])");
    QTest::newRow("langs missing") << QByteArray(R"([{"code":"a"}])");
    QTest::newRow("langs not a list") << QByteArray(R"([{"code":"a","langs":{}}])");
    QTest::newRow("text missing") << QByteArray(R"([{"code":"a","langs":[{"code":"th"}]}])");
    // A null text counts as missing, not as an empty text.
    QTest::newRow("text null") << QByteArray(R"([{"code":"a","langs":[{"code":"th","text":null}]}])");
    QTest::newRow("language code a number")
        << QByteArray(R"([{"code":"a","langs":[{"code":7,"text":"x"}]}])");
}

void TestTranslation::malformedTableIsRefusedWhole()
{
    QFETCH(QByteArray, text);
    QVERIFY(!parseLanguageTable(text).ok());
}

// What the start-up log shows of a broken table: the failed record, key and value.
void TestTranslation::refusalNamesTheFault_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");

    // Messages name the record types from the outside in, each followed by a colon, and end with
    // the key at fault.
    QTest::newRow("langs missing") << QByteArray(R"([{"code":"a"}])")
                                   << QStringLiteral("LanguageSystemCodeModel: key \"langs\" is missing");
    QTest::newRow("langs not a list")
        << QByteArray(R"([{"code":"a","langs":{}}])")
        << QStringLiteral("LanguageSystemCodeModel: key \"langs\" is not a list");
    QTest::newRow("entry without text")
        << QByteArray(R"([{"code":"a","langs":[{"code":"th","text":"x"},{"code":"en"}]}])")
        << QStringLiteral("LanguageSystemCodeModel: LanguageSystemModel: key \"text\" is missing");
    // An element of langs that is not an object names the inner record twice: once in the path,
    // once as the subject.
    QTest::newRow("entry not an object")
        << QByteArray(R"([{"code":"a","langs":[7]}])")
        << QStringLiteral(
               "LanguageSystemCodeModel: LanguageSystemModel: LanguageSystemModel is not a JSON object");
    QTest::newRow("code missing") << QByteArray(R"([{"langs":[]}])")
                                  << QStringLiteral("LanguageSystemCodeModel: key \"code\" is missing");
}

void TestTranslation::refusalNamesTheFault()
{
    QFETCH(QByteArray, text);
    const auto table = parseLanguageTable(text);
    QVERIFY(!table.ok());
    // QTEST compares against the message column of the current row.
    QTEST(table.error().message, "message");
}

void TestTranslation::nameFromJsonText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");

    // Thai appears twice so that the first entry in list order is seen to win.
    const QString names = QStringLiteral(R"([{"code":"th","name":"ชาเย็น"},{"code":"en","name":"Iced tea"},)"
                                         R"({"code":"th","name":"ชา"}])");
    QTest::newRow("first in the language") << names << u"th"_s << u"ชาเย็น"_s;
    QTest::newRow("other language") << names << u"en"_s << u"Iced tea"_s;
    QTest::newRow("no entry") << names << u"lo"_s << u""_s;
    QTest::newRow("empty text") << u""_s << u"th"_s << u""_s;
    // Malformed input gives an empty name rather than an error: text that is not JSON, a JSON
    // null, or a lone object.
    QTest::newRow("not JSON") << u"ชาเย็น"_s << u"th"_s << u""_s;
    QTest::newRow("JSON null") << u"null"_s << u"th"_s << u""_s;
    QTest::newRow("an object") << uR"({"code":"th","name":"x"})"_s << u"th"_s << u""_s;
    QTest::newRow("element without name") << uR"([{"code":"th"}])"_s << u"th"_s << u""_s;
    QTest::newRow("name not a text") << uR"([{"code":"th","name":5}])"_s << u"th"_s << u""_s;
    // One badly shaped element spoils the whole list, even when it comes after a matching entry.
    QTest::newRow("a later element of another shape")
        << uR"([{"code":"th","name":"ชา"},{"code":"en"}])"_s << u"th"_s << u""_s;
}

void TestTranslation::nameFromJsonText()
{
    QFETCH(QString, text);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QCOMPARE(getNameFromJsonLanguage(text, code), expected);
}

// The table that ships: it loads, its keys are written as lookups find them, and every key has
// one Thai and one English text.
void TestTranslation::shippedTableIsComplete()
{
    // The path is built from ZELU_SOURCE_DIR, so the asset file is read where that macro points.
    QVERIFY(loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json")).ok());
    QVERIFY(languageSystemCode().size() > 100);
    QSet<QString> seen;
    for (const auto &entry : languageSystemCode()) {
        // Stored keys must already be trimmed and lower case, because lookups normalize the
        // request but not the table key.
        QVERIFY2(entry.code == entry.code.trimmed().toLower(), qPrintable(entry.code));
        QVERIFY2(!seen.contains(entry.code), qPrintable(u"twice: "_s + entry.code));
        seen.insert(entry.code);
        for (const char *lang : {"th", "en"}) {
            int count = 0;
            for (const auto &l : entry.langs)
                if (l.code == QLatin1String(lang) && !l.text.trimmed().isEmpty())
                    ++count;
            // Exactly one non-blank text per language; a blank text does not count towards the
            // one.
            QVERIFY2(count == 1, qPrintable(entry.code + u" / "_s + QLatin1String(lang)));
        }
    }
    // Every key is looked up in both languages and must agree with the linear search each time.
    for (const char *lang : {"th", "en"}) {
        appState().userLanguage = QLatin1String(lang);
        languageSelect();
        for (const QString &key : seen)
            QCOMPARE(language(key), linearLookup(key));
    }
    appState().userLanguage = QStringLiteral("th");
    languageSelect();
    QCOMPARE(language(QStringLiteral("select_language")), QStringLiteral("เลือกภาษา"));
    // The request is lowercased first, so this key with capitals and a space still finds its Thai
    // text.
    QCOMPARE(language(QStringLiteral("Data Synchronization")), QStringLiteral("กำลังซิงค์ข้อมูล"));
}

// Only a language the table fills is offered: the shipped table offers English and Thai.
void TestTranslation::offeredLanguages_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QStringList>("offered");
    // A language is offered only when every key has a non-blank text in it; English comes first in
    // the expected list.
    QTest::newRow("two keys in three languages")
        << QByteArray(
               R"([{"code":"a","langs":[{"code":"th","text":"ก"},{"code":"en","text":"A"},{"code":"lo","text":"ກ"}]},
                          {"code":"b","langs":[{"code":"th","text":"ข"},{"code":"en","text":"B"},{"code":"lo","text":"ຂ"}]}])")
        << QStringList{u"en"_s, u"th"_s, u"lo"_s};
    QTest::newRow("one key lacks laos")
        << QByteArray(
               R"([{"code":"a","langs":[{"code":"th","text":"ก"},{"code":"en","text":"A"},{"code":"lo","text":"ກ"}]},
                          {"code":"b","langs":[{"code":"th","text":"ข"},{"code":"en","text":"B"}]}])")
        << QStringList{u"en"_s, u"th"_s};
    // A text of a single blank does not fill Thai, so only English is offered.
    QTest::newRow("a blank text does not fill")
        << QByteArray(R"([{"code":"a","langs":[{"code":"th","text":" "},{"code":"en","text":"A"}]}])")
        << QStringList{u"en"_s};
    QTest::newRow("empty table offers none") << QByteArray("[]") << QStringList{};
}

void TestTranslation::offeredLanguages()
{
    QFETCH(QByteArray, table);
    QFETCH(QStringList, offered);
    useTable(table, QStringLiteral("th"));
    QCOMPARE(zelu::offeredLanguages(), offered);
    // Loading the shipped table replaces the one from useTable, and offeredLanguages follows it at
    // once.
    QVERIFY(loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json")).ok());
    QCOMPARE(zelu::offeredLanguages(), (QStringList{u"en"_s, u"th"_s}));
    // Each offered language must have a flag image named by its code.
    for (const QString &code : zelu::offeredLanguages())
        QVERIFY2(QFile::exists(QStringLiteral(ZELU_SOURCE_DIR "/assets/flags/") + code + u".png"_s),
                 qPrintable(code));
    QCOMPARE(countryName(u"th"_s), u"Thai"_s);
}

QTEST_GUILESS_MAIN(TestTranslation)
#include "tst_translation.moc"
