#include "ui/common/commandbutton.h"
#include "ui/common/discountpad.h"
#include "ui/common/iconstatus.h"
#include "ui/common/numberpad.h"
#include "ui/common/numpadbutton.h"
#include "ui/common/scanburst.h"
#include "ui/menu/shiftdialog.h"
#include "ui/payment/paywidgets.h"

#include "support/screenshot.h"

#include "common/appstate.h"
#include "common/paths.h"
#include "common/translation.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using namespace zelu;
using namespace zelu::ui;
using namespace Qt::StringLiterals;

namespace
{

void pressAll(QWidget *pad, const QStringList &keys)
{
    for (const QString &key : keys) {
        auto *button = pad->findChild<NumPadButton *>(QStringLiteral("key_") + key);
        QVERIFY2(button, qPrintable(key));
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

} // namespace

class TestKeypads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(loadLanguageTable(paths::assetPath(QStringLiteral("language.json"))).ok());
        appState().userLanguage = QStringLiteral("th");
        languageSelect();
    }

    void numberPad_data();
    void numberPad();
    void numberPadHandsBackItsExtra();
    void discountPad_data();
    void discountPad();
    void padInADialogClosesBeforeTheCallback();
    void keyboard_data();
    void keyboard();
    void shiftDialogKeys_data();
    void shiftDialogKeys();
    void buttonsPreferIconAndAsset();
    void screenshots();
};

// Keys pressed, what each pad shows, what confirm hands over (none when it is not pressed).
void TestKeypads::numberPad_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("asTyped");
    QTest::addColumn<QString>("handed");

    QTest::newRow("untouched confirm") << QStringList{u"confirm"_s} << u"0"_s << u""_s << u""_s;
    QTest::newRow("point five") << QStringList{u"."_s, u"5"_s, u"confirm"_s} << u"0.5"_s << u".5"_s
                                << u".5"_s;
    QTest::newRow("two points") << QStringList{u"1"_s, u"."_s, u"."_s, u"2"_s, u"confirm"_s} << u"0"_s
                                << u"1..2"_s << u"1..2"_s;
    QTest::newRow("leading zeros") << QStringList{u"0"_s, u"0"_s, u"7"_s, u"confirm"_s} << u"7"_s << u"007"_s
                                   << u"007"_s;
    QTest::newRow("trailing point") << QStringList{u"1"_s, u"."_s, u"confirm"_s} << u"1"_s << u"1."_s
                                    << u"1."_s;
    QTest::newRow("thousands") << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"confirm"_s}
                               << u"12,345"_s << u"12345"_s << u"12345"_s;
    QTest::newRow("backspace on empty")
        << QStringList{u"backspace"_s, u"backspace"_s, u"4"_s, u"confirm"_s} << u"4"_s << u"4"_s << u"4"_s;
    QTest::newRow("clear") << QStringList{u"9"_s, u"clear"_s, u"confirm"_s} << u"0"_s << u""_s << u""_s;
    QTest::newRow("cancel hands nothing")
        << QStringList{u"9"_s, u"cancel"_s} << u"9"_s << u"9"_s << QString();
}

void TestKeypads::numberPad()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, amount);
    QFETCH(QString, asTyped);
    QFETCH(QString, handed);

    for (NumberPad::Display display : {NumberPad::Display::amount, NumberPad::Display::text}) {
        QStringList calls;
        NumberPad pad({.title = language(u"qty"_s), .display = display},
                      [&](const QString &text, const std::optional<QString> &extra) {
                          QVERIFY(!extra);
                          calls.append(text);
                      });
        pad.resize(300, 400);
        pressAll(&pad, keys.mid(0, keys.size() - 1));
        QCOMPARE(pad.shownValue(), display == NumberPad::Display::amount ? amount : asTyped);
        QCOMPARE(pad.findChild<QLabel *>(u"padValue"_s)->text(), pad.shownValue());
        pressAll(&pad, keys.mid(keys.size() - 1));
        QCOMPARE(calls, handed.isNull() ? QStringList{} : QStringList{handed});
    }
}

void TestKeypads::numberPadHandsBackItsExtra()
{
    std::optional<QString> got;
    NumberPad pad({.title = language(u"qty"_s), .extra = QStringLiteral(R"([{"code":"th","name":"จาน"}])")},
                  [&](const QString &, const std::optional<QString> &extra) { got = extra; });
    pressAll(&pad, {u"2"_s, u"confirm"_s});
    QCOMPARE(got.value_or(QString()), QStringLiteral(R"([{"code":"th","name":"จาน"}])"));
}

void TestKeypads::discountPad_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("handed");

    QTest::newRow("chain") << QStringList{u"1"_s, u"0"_s, u"%"_s, u","_s, u"2"_s, u"0"_s, u"confirm"_s}
                           << QStringList{u"10%,20"_s};
    QTest::newRow("empty confirm") << QStringList{u"confirm"_s} << QStringList{u""_s};
    QTest::newRow("commas only") << QStringList{u","_s, u","_s, u"confirm"_s} << QStringList{u",,"_s};
    QTest::newRow("backspace on empty")
        << QStringList{u"backspace"_s, u"5"_s, u"confirm"_s} << QStringList{u"5"_s};
    QTest::newRow("clear then confirm")
        << QStringList{u"5"_s, u"%"_s, u"clear"_s, u"confirm"_s} << QStringList{u""_s};
    QTest::newRow("cancel") << QStringList{u"5"_s, u"cancel"_s} << QStringList{};
}

void TestKeypads::discountPad()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, handed);
    QStringList calls;
    DiscountPad pad(language(u"discount"_s), QStringLiteral("ข้าวผัด"),
                    [&](const QString &text) { calls.append(text); });
    pad.resize(400, 500);
    pressAll(&pad, keys);
    QCOMPARE(calls, handed);
}

// Confirm closes the dialog first, so a callback that opens another dialog finds none open.
void TestKeypads::padInADialogClosesBeforeTheCallback()
{
    QWidget host;
    host.show();
    bool dialogOpenAtCallback = true;
    QString handed;
    QTimer::singleShot(0, this, [] {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        pressAll(dialog, {u"8"_s, u"confirm"_s});
    });
    DiscountPad::exec(&host, QString(), QString(), [&](const QString &text) {
        handed = text;
        auto *open = QApplication::activeModalWidget();
        dialogOpenAtCallback = open && open->isVisible();
    });
    QCOMPARE(handed, QStringLiteral("8"));
    QVERIFY(!dialogOpenAtCallback);
}

namespace
{

// Types into whatever has the focus inside `window`, as a keyboard would: "\n" is Enter, "N" the
// number block's Enter, "\b" Backspace, "E" Escape. Stops once the window has closed.
void typeInto(QWidget *window, const QString &keys)
{
    for (QChar c : keys) {
        if (!window->isVisible())
            return;
        QWidget *target = window->focusWidget() ? window->focusWidget() : window;
        if (c == u'\n')
            QTest::keyClick(target, Qt::Key_Return);
        else if (c == u'N')
            QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
        else if (c == u'\b')
            QTest::keyClick(target, Qt::Key_Backspace);
        else if (c == u'E')
            QTest::keyClick(target, Qt::Key_Escape);
        else
            QTest::keyClick(target, c.toLatin1());
    }
}

} // namespace

// Keys typed on the keyboard into each pad, and what each hands over (none when it is not
// confirmed): the quantity pad, the discount pad, the shift float and the payment keypad.
void TestKeypads::keyboard_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("shift");
    QTest::addColumn<QString>("payPad");

    QTest::newRow("float and Enter") << u"1000\n"_s << u"1000"_s << u"1000"_s << u"1000"_s << u"1000"_s;
    QTest::newRow("number block Enter") << u"7N"_s << u"7"_s << u"7"_s << u"7"_s << u"7"_s;
    QTest::newRow("point") << u"2.5\n"_s << u"2.5"_s << u"2.5"_s << u"2.5"_s << u"2.5"_s;
    QTest::newRow("backspace") << u"123\b\n"_s << u"12"_s << u"12"_s << u"12"_s << u"12"_s;
    QTest::newRow("backspace on empty") << u"\b\b4\n"_s << u"4"_s << u"4"_s << u"4"_s << u"4"_s;
    QTest::newRow("Enter on nothing") << u"\n"_s << u""_s << u""_s << u""_s << u""_s;
    QTest::newRow("letters dropped") << u"5a\n"_s << u"5"_s << u"5"_s << u"5"_s << u"5"_s;
    QTest::newRow("discount chain") << u"10%,20\n"_s << u"1020"_s << u"10%,20"_s << u"1020"_s << u"1020"_s;
    QTest::newRow("Escape cancels") << u"9E"_s << QString() << QString() << QString() << QString();
}

void TestKeypads::keyboard()
{
    QFETCH(QString, keys);
    QFETCH(QString, quantity);
    QFETCH(QString, discount);
    QFETCH(QString, shift);
    QFETCH(QString, payPad);
    // Typed at a person's pace: a quick burst is a scanner's, which the pads refuse.
    std::int64_t now = 0;
    keypadClock() = [&now] { return now += 300; };
    auto restoreClock = qScopeGuard([] { keypadClock() = {}; });

    QWidget host;
    host.resize(800, 700);
    host.show();
    std::optional<QString> handed;
    auto check = [&](QDialog *dialog, const QString &expected, const char *which) {
        handed.reset();
        dialog->show();
        typeInto(dialog, keys);
        QVERIFY2(!dialog->isVisible(), which);
        QVERIFY2(expected.isNull() ? !handed : handed && *handed == expected,
                 qPrintable(QStringLiteral("%1 handed \"%2\"").arg(QLatin1String(which), handed.value_or(u"(none)"_s))));
    };

    {
        auto *pad = new NumberPad({.title = language(u"qty"_s)},
                                  [&](const QString &text, const auto &) { handed = text; });
        QDialog *dialog = padDialog(&host, pad, {420, 600});
        connect(pad, &NumberPad::closeRequested, dialog, &QDialog::accept);
        check(dialog, quantity, "quantity");
    }
    {
        auto *pad =
            new DiscountPad(language(u"discount"_s), QString(), [&](const QString &text) { handed = text; });
        QDialog *dialog = padDialog(&host, pad, {440, 500});
        connect(pad, &DiscountPad::closeRequested, dialog, &QDialog::accept);
        check(dialog, discount, "discount");
    }
    {
        auto *dialog = new ShiftDialog(1, &host);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &ShiftDialog::confirmed, &host,
                [&](const QString &typed, const QString &) { handed = typed; });
        check(dialog, shift, "shift float");
    }
    {
        auto *dialog = new PayNumberPad(language(u"cash"_s), PayNumberPad::Mode::Amount, &host);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &PayNumberPad::confirmed, &host, [&](const QString &text) { handed = text; });
        check(dialog, payPad, "payment keypad");
    }
}

// The shift dialogs as the keyboard and a scanner reach them: the counted cash goes to the
// amount wherever the focus is unless the cashier tapped into the remark; a scanned code and an
// amount past 9,999,999.99 are refused with a reason and nothing is confirmed, nor by the Enter
// after digits were cut at the bound.
void TestKeypads::shiftDialogKeys_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("tapRemark");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("slow");      // a person's pace, not a scanner's
    QTest::addColumn<QString>("handed"); // the amount confirmed; none when not confirmed
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("typedSays"); // the notice before Enter
    QTest::addColumn<QString>("enterSays"); // the notice once Enter left the dialog open
    const QString none;
    QTest::newRow("close shift count") << 2 << false << u"820\n"_s << true << u"820"_s << u""_s << none << none;
    QTest::newRow("change added") << 3 << false << u"500\n"_s << true << u"500"_s << u""_s << none << none;
    QTest::newRow("one key and a quick Enter") << 1 << false << u"5\n"_s << false << u"5"_s << u""_s << none
                                               << none;
    QTest::newRow("remark tapped") << 3 << true << u"coins 5\n"_s << true << u""_s << u"coins 5"_s << none
                                   << none;
    QTest::newRow("cut, then backspace") << 1 << false << u"12345678\b\n"_s << true << u"123456"_s << u""_s
                                         << none << none;
    for (int kind : {1, 2, 3, 4}) {
        // A scanned code of any length, from a retail barcode down to two characters.
        // A code longer than the bound's seven digits is cut on its way, and said so, before
        // its Enter shows it was a scan.
        for (const QString &scan : {u"8850001000019"_s, u"8851234"_s, u"1234"_s, u"12"_s})
            QTest::addRow("kind %d scanned %s", kind, qPrintable(scan))
                << kind << false << scan + u"\n"_s << false << none << u""_s
                << (scan.size() > 7 ? u"amount_too_large"_s : none) << u"scan_not_a_value"_s;
        // The digits past the bound are cut and said so; the Enter after them takes nothing.
        QTest::addRow("kind %d twenty digits", kind)
            << kind << false << u"12345678901234567890\n"_s << true << none << u""_s << u"amount_too_large"_s
            << u"amount_cut_not_taken"_s;
    }
}

void TestKeypads::shiftDialogKeys()
{
    QFETCH(int, kind);
    QFETCH(bool, tapRemark);
    QFETCH(QString, keys);
    QFETCH(bool, slow);
    QFETCH(QString, handed);
    QFETCH(QString, remark);
    QFETCH(QString, typedSays);
    QFETCH(QString, enterSays);
    std::int64_t now = 0;
    keypadClock() = [&now, slow] { return now += slow ? 300 : 5; };
    QWidget host;
    host.resize(800, 700);
    host.show();
    auto *dialog = new ShiftDialog(kind, &host);
    std::optional<std::pair<QString, QString>> confirmed;
    connect(dialog, &ShiftDialog::confirmed, &host,
            [&](const QString &typed, const QString &text) { confirmed.emplace(typed, text); });
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    if (tapRemark)
        QTest::mouseClick(dialog->findChild<QLineEdit *>(u"remark"_s), Qt::LeftButton);
    QString shown;
    for (QChar c : keys) {
        QWidget *target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        if (c == u'\n') {
            shown = dialog->notice(); // what the cashier read before pressing Enter
            QTest::keyClick(target, Qt::Key_Return);
        } else if (c == u'\b') {
            QTest::keyClick(target, Qt::Key_Backspace);
        } else {
            QTest::keyClick(target, c.toLatin1());
        }
    }
    keypadClock() = {};
    QCOMPARE(shown, typedSays.isNull() ? QString() : language(typedSays));
    QCOMPARE(dialog->isVisible(), !enterSays.isNull());
    if (dialog->isVisible())
        QCOMPARE(dialog->notice(), language(enterSays));
    QCOMPARE(confirmed.has_value(), !handed.isNull());
    if (confirmed) {
        QCOMPARE(confirmed->first, handed);
        QCOMPARE(confirmed->second, remark);
    }
    delete dialog;
}

void TestKeypads::buttonsPreferIconAndAsset()
{
    QPixmap picture(8, 8);
    picture.fill(Qt::red);
    NumPadButton key({.text = QStringLiteral("7"), .icon = QIcon(picture)});
    QVERIFY(key.showsIcon());
    int pressed = 0;
    NumPadButton plain({.text = QStringLiteral("7"), .onPressed = [&] { ++pressed; }});
    QVERIFY(!plain.showsIcon());
    QTest::mouseClick(&plain, Qt::LeftButton);
    QCOMPARE(pressed, 1);

    CommandButton both({.label = QStringLiteral("QR"), .assetPath = QStringLiteral("images/none.png"),
                        .networkAddress = QStringLiteral("http://127.0.0.1:1/qr.png")});
    QCOMPARE(both.pictureSource(), QStringLiteral("asset"));
    CommandButton none({.label = QStringLiteral("QR")});
    QVERIFY(!none.hasPicture());
    QCOMPARE(none.size(), QSize(100, 100));
}

void TestKeypads::screenshots()
{
    QWidget sheet;
    sheet.resize(1000, 620);
    auto *header = new QLabel(QStringLiteral("ข้าวผัดกุ้ง จำนวน 2 จาน"));
    header->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 20pt;"));
    auto *number = new NumberPad({.title = language(u"qty"_s), .header = header}, {}, &sheet);
    number->setGeometry(10, 10, 420, 600);
    pressAll(number, {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"."_s, u"5"_s});
    auto *discount = new DiscountPad(language(u"discount"_s), language(u"ส่วนลดท้ายบิล"_s), {}, &sheet);
    discount->setGeometry(450, 10, 420, 500);
    pressAll(discount, {u"1"_s, u"0"_s, u"%"_s, u","_s, u"2"_s, u"0"_s});
    auto *online = new IconStatus(QStringLiteral("internet_connect"), true, &sheet);
    online->move(900, 20);
    auto *offline = new IconStatus(QStringLiteral("thermal_printer"), false, &sheet);
    offline->move(940, 20);
    QVERIFY(!zelu::testsupport::saveScreenshot(&sheet, QStringLiteral("keypads_number_and_discount")).isEmpty());
}

QTEST_MAIN(TestKeypads)
#include "tst_keypads.moc"
