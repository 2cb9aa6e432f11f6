// The samples hold raw string literals that moc need not read.
#ifndef Q_MOC_RUN
#include "recordsamples.h"
#endif

#include <QTest>

using namespace zelu;
using namespace Qt::StringLiterals;

// Registering the Json type lets it serve as a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(zelu::Json)

class TestProfileSettingModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTripKeepsNullLogoAndEmptyLists();
    void emptyFormsAreTheDefaultRecords();
    void branchDefaults_data();
    void branchDefaults();
    void configSystemReceiptTextsDefault();
    void brokenProfileFailsWhole_data();
    void brokenProfileFailsWhole();
    void unsetUntilLoaded();
};

// The profile is stored under "profile" in our own writer's form and read back from there: what
// is written must read back to the same record, null logo and empty lists included.
void TestProfileSettingModel::roundTripKeepsNullLogoAndEmptyLists()
{
    // The sample is altered to the edge forms: no logo key, and empty lists for emailStaffs,
    // languagelist and branch.
    Json doc = samples::profile();
    doc["company"].erase("logo");
    doc["company"]["emailStaffs"] = Json::array();
    doc["languagelist"] = Json::array();
    doc["branch"] = Json::array();

    const auto read = ProfileSettingModel::fromJson(doc);
    QVERIFY2(read.ok(), read.ok() ? "" : qPrintable(read.error().message));
    // An absent logo reads as an empty optional; a default-made company instead holds the empty
    // text.
    QVERIFY(!read->company.logo.has_value());
    QVERIFY(read->branch.isEmpty());
    const Json written = read->toJson();
    // The empty optional is written as JSON null, so the key stays in the output.
    QVERIFY(written.at("company").at("logo").is_null());
    const auto back = ProfileSettingModel::fromJson(written);
    QVERIFY(back.ok());
    QVERIFY(*back == *read);
    // A second write gives exactly the same text as the first, so the form is stable after one
    // round.
    QCOMPARE(QString::fromStdString(back->toJson().dump()), QString::fromStdString(written.dump()));
    QCOMPARE(read->configsystem.vatrate, 7.0);
}

void TestProfileSettingModel::emptyFormsAreTheDefaultRecords()
{
    // A default-made company: empty logo text, both flags off and no names or phones.
    const ProfileSettingCompanyModel company;
    QCOMPARE(company.logo, std::optional<QString>(QString())); // the empty text, not null
    QVERIFY(!company.usebranch && !company.usedepartment && company.names.isEmpty() &&
            company.phones.isEmpty());
    const Json j = company.toJson();
    // The empty logo text is written as a string, unlike the null written for an absent logo
    // above.
    QVERIFY(j.at("logo").is_string());

    const ProfileSettingConfigSystemModel system;
    // The default system settings are written with their keys in this fixed order, vatrate as a
    // real and the four type codes as integers.
    QCOMPARE(QString::fromStdString(system.toJson().dump()),
             QStringLiteral(R"({"vatrate":0.0,"vattypesale":0,"vattypepurchase":0,"inquirytypesale":0,)"
                            R"("inquirytypepurchase":0,"headerreceiptpos":"","footerreciptpos":""})"));
}

void TestProfileSettingModel::branchDefaults_data()
{
    QTest::addColumn<Json>("document");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("names");

    // An empty object reads with an empty code and no names; null names reads as an empty list;
    // the complete sample has one name.
    QTest::newRow("empty object") << Json::object() << u""_s << 0;
    QTest::newRow("null names") << samples::doc(R"({"guidfixed":"g","code":"B01","names":null})") << u"B01"_s
                                << 0;
    QTest::newRow("complete") << samples::profileBranch() << u"B01"_s << 1;
}

void TestProfileSettingModel::branchDefaults()
{
    QFETCH(Json, document);
    QFETCH(QString, code);
    QFETCH(int, names);

    const auto read = ProfileSettingBranchModel::fromJson(document);
    QVERIFY(read.ok());
    QCOMPARE(read->code, code);
    QCOMPARE(read->names.size(), names);
    // The reader and a default-made record agree on the defaults.
    if (document.empty())
        QVERIFY(*read == ProfileSettingBranchModel{});
}

void TestProfileSettingModel::configSystemReceiptTextsDefault()
{
    Json doc = samples::configSystem();
    // Removing both receipt texts must still read, and each becomes the empty text.
    doc.erase("headerreceiptpos");
    doc.erase("footerreciptpos");
    doc["vatrate"] = 7;
    const auto read = ProfileSettingConfigSystemModel::fromJson(doc);
    QVERIFY(read.ok());
    QCOMPARE(read->headerreceiptpos, QString());
    QCOMPARE(read->footerreciptpos, QString());
    QCOMPARE(QString::fromStdString(read->toJson().at("vatrate").dump()), QStringLiteral("7.0"));
}

void TestProfileSettingModel::brokenProfileFailsWhole_data()
{
    // Each row breaks one part of the complete profile sample, and the whole profile read must
    // fail.
    QTest::addColumn<Json>("document");

    Json noConfig = samples::profile();
    // Unlike the nested records of the POS config, configsystem cannot be left out of a stored
    // profile.
    noConfig.erase("configsystem");
    QTest::newRow("stored profile without configsystem") << noConfig;

    Json noImages = samples::profile();
    noImages["company"].erase("images");
    QTest::newRow("company without images") << noImages;

    Json numericPhone = samples::profile();
    // A phone must be text; the number 812345678 in the list fails the read.
    numericPhone["company"]["phones"][1] = 812345678;
    QTest::newRow("phone given as a number") << numericPhone;

    Json imageWithoutUri = samples::profile();
    imageWithoutUri["company"]["images"][0].erase("uri");
    QTest::newRow("image without uri") << imageWithoutUri;

    Json fractionalOrder = samples::profile();
    // xorder must be an integer, so 1.5 fails, even though the image is otherwise complete.
    fractionalOrder["company"]["images"][1]["xorder"] = 1.5;
    QTest::newRow("xorder of 1.5") << fractionalOrder;

    Json noInquiry = samples::profile();
    noInquiry["configsystem"].erase("inquirytypesale");
    QTest::newRow("system settings without inquirytypesale") << noInquiry;

    Json badBranch = samples::profile();
    // A branch name object with neither code nor name fails the whole profile, not only that
    // branch.
    badBranch["branch"][1]["names"] = Json::array({Json::object()});
    QTest::newRow("branch name without code and name") << badBranch;
}

void TestProfileSettingModel::brokenProfileFailsWhole()
{
    QFETCH(Json, document);
    QVERIFY(!ProfileSettingModel::fromJson(document).ok());
}

void TestProfileSettingModel::unsetUntilLoaded()
{
    // profileSetting() is an optional that stays empty until a profile has been read and assigned.
    QVERIFY(!profileSetting().has_value());
    auto read = ProfileSettingModel::fromJson(samples::profile());
    QVERIFY(read.ok());
    profileSetting() = std::move(read).value();
    // After assignment, the shared profile's company names are read in English through
    // getNameFromLanguage.
    QCOMPARE(getNameFromLanguage(profileSetting()->company.names, QStringLiteral("en")),
             QStringLiteral("Good Tea"));
    // Clearing the optional returns the shared profile to the unset state the first check expects.
    profileSetting().reset();
}

QTEST_GUILESS_MAIN(TestProfileSettingModel)
#include "tst_profilesettingmodel.moc"
