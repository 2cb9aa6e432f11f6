// The data folder is the owner's only: what an earlier run left there is brought to 0700/0600 at
// start, and what the terminal writes afterwards (the store, its note, settings, print pictures,
// pay-slip folders) is made that way.

#include "lan/getcommands.h"

#include "common/appstate.h"
#include "common/keyvaluestore.h"
#include "common/paths.h"
#include "printing/queuefiles.h"
#include "store/entities/terminalmodel.h"
#include "store/storeopen.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace zelu;

namespace
{

constexpr QFile::Permissions kOwnerFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kOwnerFile = QFile::ReadOwner | QFile::WriteOwner;

// Every entry under `root` whose mode is not the owner's only, with its mode.
QStringList openToOthers(const QString &root)
{
    QStringList wrong;
    const auto check = [&](const QFileInfo &info) {
        const QFile::Permissions mode =
            info.permissions() &
            ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser); // the user bits repeat the owner's
        const QFile::Permissions expected = info.isDir() ? kOwnerFolder : kOwnerFile;
        if (mode != expected)
            wrong.append(info.filePath() + QStringLiteral(" %1").arg(int(mode), 0, 16));
    };
    check(QFileInfo(root));
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        check(it.nextFileInfo());
    return wrong;
}

} // namespace

class TestDataFolder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everythingInTheDataFolderIsTheOwnersOnly();
};

void TestDataFolder::everythingInTheDataFolderIsTheOwnersOnly()
{
    QTemporaryDir data;
    QVERIFY(data.isValid());
    qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(data.path()));
    // What an earlier run left, readable by everyone.
    QVERIFY(QDir(data.path()).mkpath(QStringLiteral("payslip/20260101")));
    QFile old(data.path() + QStringLiteral("/payslip/20260101/POS-1.jpg"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("jpg");
    old.close();
    QVERIFY(old.setPermissions(old.permissions() | QFile::ReadGroup | QFile::ReadOther));
    QFile::setPermissions(data.path() + QStringLiteral("/payslip"), kOwnerFolder | QFile::ReadOther |
                                                                        QFile::ExeOther | QFile::ReadGroup |
                                                                        QFile::ExeGroup);
    QVERIFY(!openToOthers(data.path()).isEmpty());

    paths::protectDataFolder();
    QCOMPARE(openToOthers(data.path()), QStringList());

    // What the terminal writes from now on.
    appState().shopId = QStringLiteral("folder");
    QVERIFY(objectBoxInit(terminalModel()).ok());
    KeyValueStore settings(data.path() + QStringLiteral("/settings.json"));
    QVERIFY(settings.load().ok());
    QVERIFY(settings.setText(QStringLiteral("language"), QStringLiteral("th")).ok());
    QVERIFY(lan::createPath(QStringLiteral("payslip"), QDate(2026, 12, 15)).ok());
    QVERIFY(printing::savePrintQueueToFile(QStringLiteral("ticket"), QByteArray("png")).ok());

    QDirIterator stores(data.path(), {QStringLiteral("data.mdb"), QStringLiteral("lock.mdb")}, QDir::Files,
                        QDirIterator::Subdirectories);
    int storeFiles = 0;
    while (stores.hasNext()) {
        stores.next();
        ++storeFiles;
    }
    QCOMPARE(storeFiles, 2);
    QCOMPARE(openToOthers(data.path()), QStringList());
    objectBoxCloseForTests();
}

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
