// The terminal's style draws a button face from one palette per set of colours: the buttons that
// each sale makes again find the face drawn for the sale before instead of adding a new one to
// the picture cache, and every button looks as Fusion draws it.

#include "ui/common/terminalstyle.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPointer>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>

#include <memory>

using namespace zelu::ui;

namespace
{

// Fusion, noting the palette of every button face it is asked to draw.
class FaceRecorder : public QProxyStyle
{
public:
    FaceRecorder() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_PanelButtonCommand)
            faces.append(option->palette.cacheKey());
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    mutable QList<qint64> faces;
};

const QString kBlueKey = QStringLiteral("QPushButton{background:#1565c0;color:white;font-weight:bold;"
                                        "font-size:22pt;border-radius:4px;margin:2px}");
const QString kRedBack =
    QStringLiteral("QPushButton{background:#c62828;color:white;font-size:20pt;font-weight:bold}");
const QString kGreenOk =
    QStringLiteral("QPushButton{background:#2e7d32;color:white;font-size:20pt;font-weight:bold}");

// A button as a payment page makes it, drawn once, and the palettes its face was drawn with.
QImage drawnButton(const QString &sheet, FaceRecorder *recorder = nullptr, QList<qint64> *faces = nullptr)
{
    QWidget page;
    auto *button = new QPushButton(QStringLiteral("7"), &page);
    button->setStyleSheet(sheet);
    button->resize(180, 90);
    if (recorder)
        recorder->faces.clear();
    const QImage image = button->grab().toImage();
    if (faces)
        *faces = recorder->faces;
    return image;
}

} // namespace

class TestTerminalStyle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buttonsMadeAgainShareTheirFace_data();
    void buttonsMadeAgainShareTheirFace();
    void facesLookAsFusionDrawsThem_data();
    void facesLookAsFusionDrawsThem();
    void paletteOfMoreThanColoursIsLeftAlone();
};

void TestTerminalStyle::buttonsMadeAgainShareTheirFace_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("shared");
    QTest::newRow("the payment page's back, sale after sale") << kRedBack << kRedBack << true;
    QTest::newRow("the success dialog's ok, sale after sale") << kGreenOk << kGreenOk << true;
    QTest::newRow("a button without a sheet") << QString() << QString() << true;
    QTest::newRow("another colour") << kRedBack << kGreenOk << false;
}

void TestTerminalStyle::buttonsMadeAgainShareTheirFace()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, shared);
    auto *recorder = new FaceRecorder;
    QPointer<QStyle> style = new TerminalStyle(recorder);
    QApplication::setStyle(style);

    QList<qint64> firstFaces;
    QList<qint64> secondFaces;
    drawnButton(first, recorder, &firstFaces);
    drawnButton(second, recorder, &secondFaces);
    QVERIFY(!firstFaces.isEmpty());
    QVERIFY(!secondFaces.isEmpty());
    QCOMPARE(firstFaces.constLast() == secondFaces.constLast(), shared);
}

void TestTerminalStyle::facesLookAsFusionDrawsThem_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::newRow("cash key, drawn by its sheet") << kBlueKey;
    QTest::newRow("back") << kRedBack;
    QTest::newRow("ok") << kGreenOk;
    QTest::newRow("font only") << QStringLiteral("font-size:22pt;font-weight:bold");
    QTest::newRow("no sheet") << QString();
}

void TestTerminalStyle::facesLookAsFusionDrawsThem()
{
    QFETCH(QString, sheet);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QImage fusion = drawnButton(sheet);
    QApplication::setStyle(new TerminalStyle);
    drawnButton(sheet); // the face is kept from here
    const QImage terminal = drawnButton(sheet);
    QCOMPARE(terminal, fusion);
}

void TestTerminalStyle::paletteOfMoreThanColoursIsLeftAlone()
{
    TerminalStyle style;
    QPalette plain;
    plain.setColor(QPalette::Button, QColor(0x15, 0x65, 0xc0));
    QPalette same; // the same colours, set apart: a palette of its own
    same.setColor(QPalette::Button, QColor(0x15, 0x65, 0xc0));
    QVERIFY(same.cacheKey() != plain.cacheKey());
    QCOMPARE(style.shared(same).cacheKey(), style.shared(plain).cacheKey());

    QLinearGradient gradient(0, 0, 0, 10);
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, Qt::blue);
    QPalette shaded = plain;
    shaded.setBrush(QPalette::Button, gradient);
    QCOMPARE(style.shared(shaded).cacheKey(), shaded.cacheKey());
}

QTEST_MAIN(TestTerminalStyle)
#include "tst_terminalstyle.moc"
