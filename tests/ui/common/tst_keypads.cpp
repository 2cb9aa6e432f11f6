#include "ui/common/commandbutton.h"
#include "ui/common/discountpad.h"
#include "ui/common/iconstatus.h"
#include "ui/common/numberpad.h"
#include "ui/common/numpadbutton.h"
#include "ui/common/scanburst.h"
#include "ui/menu/shiftdialog.h"
#include "ui/payment/paywidgets.h"

#include "support/fitcheck.h"
#include "support/screenshot.h"
#include "support/screensize.h"

#include "common/appstate.h"
#include "common/paths.h"
#include "common/translation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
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
    void paceTellsAPersonFromAScanner_data();
    void paceOfEachKey_data();
    void paceOfEachKey();
    void paceTellsAPersonFromAScanner();
    void refusedIsNotTakenByATap_data();
    void refusedIsNotTakenByATap();
    void padKeepsItsSize_data();
    void padKeepsItsSize();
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
        else if (c.unicode() > 0x7f) // a key of another layout: its character, no Latin key
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key(c.unicode()), QString(c), Qt::NoModifier);
        else
            QTest::keyClick(target, c.toLatin1());
    }
}

// Sends one key to whatever has the focus in `window`, stamped with the moment it went down as a
// window system stamps it; a stamp of 0 leaves the pad's own clock to time it.
void sendKey(QWidget *window, QChar c, std::uint64_t stampMs)
{
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    Qt::Key key = Qt::Key(c.toUpper().unicode());
    QString text(c);
    if (c == u'\n') {
        key = Qt::Key_Return;
        text = u"\r"_s;
    }
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier, text);
        event.setTimestamp(stampMs);
        QApplication::sendEvent(target, &event);
    }
}

// Types `keys` into `window`, one key `gapMs` after the other: stamped with those moments, or,
// unstamped, really that far apart. Stops once the window has closed.
void typeAtPace(QWidget *window, const QString &keys, int gapMs, bool stamped, std::uint64_t &moment)
{
    for (QChar c : keys) {
        if (!window->isVisible())
            return;
        moment += gapMs;
        if (!stamped)
            QTest::qWait(gapMs);
        sendKey(window, c, stamped ? moment : 0);
    }
}

// One of the pads that take keyboard keys, open in a dialog over `host` as its screen opens it:
// the line quantity and price pads, the discount pad, the payment keypad and the shift dialog of
// a kind. `handed` gets what it hands on.
struct OpenPad {
    QDialog *dialog = nullptr;
    std::function<QString()> notice;
};

OpenPad openPad(const QString &which, QWidget *host, std::optional<QString> &handed)
{
    OpenPad open;
    if (which == u"quantity" || which == u"price") {
        auto *pad = new NumberPad({.title = language(which == u"quantity" ? u"qty"_s : u"price"_s),
                                   .refuse = which == u"quantity" ? refuseQuantity : refuseAmount},
                                  [&handed](const QString &text, const auto &) { handed = text; });
        open.dialog = padDialog(host, pad, {420, 600});
        QObject::connect(pad, &NumberPad::closeRequested, open.dialog, &QDialog::accept);
        open.notice = [pad] { return pad->notice(); };
    } else if (which == u"discount") {
        auto *pad = new DiscountPad(language(u"discount"_s), QString(),
                                    [&handed](const QString &text) { handed = text; });
        open.dialog = padDialog(host, pad, {440, 500});
        QObject::connect(pad, &DiscountPad::closeRequested, open.dialog, &QDialog::accept);
        open.notice = [pad] { return pad->notice(); };
    } else if (which == u"payAmount" || which == u"payDigits") {
        auto *pad = new PayNumberPad(
            language(u"cash"_s),
            which == u"payAmount" ? PayNumberPad::Mode::Amount : PayNumberPad::Mode::DigitText, host);
        pad->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(pad, &PayNumberPad::confirmed, host,
                         [&handed](const QString &text) { handed = text; });
        open.dialog = pad;
        open.notice = [pad] { return pad->notice(); };
    } else {
        auto *dialog = new ShiftDialog(which.back().digitValue(), host);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &ShiftDialog::confirmed, host,
                         [&handed](const QString &typed, const QString &) { handed = typed; });
        open.dialog = dialog;
        open.notice = [dialog] { return dialog->notice(); };
    }
    open.dialog->show();
    return open;
}

QAbstractButton *confirmKey(QDialog *dialog)
{
    if (auto *key = dialog->findChild<QAbstractButton *>(u"key_confirm"_s))
        return key;
    return dialog->findChild<QAbstractButton *>(u"confirm"_s);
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
    // The discount pad chains with the comma; the others take it as a decimal comma.
    QTest::newRow("discount chain") << u"10%,20\n"_s << u"10.20"_s << u"10%,20"_s << u"10.20"_s << u"10.20"_s;
    QTest::newRow("decimal comma") << u"1,5\n"_s << u"1.5"_s << u"1,5"_s << u"1.5"_s << u"1.5"_s;
    QTest::newRow("Thai digits") << u"\u0E51\u0E52\n"_s << u"12"_s << u"12"_s << u"12"_s << u"12"_s;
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
        QVERIFY2(
            expected.isNull() ? !handed : handed && *handed == expected,
            qPrintable(
                QStringLiteral("%1 handed \"%2\"").arg(QLatin1String(which), handed.value_or(u"(none)"_s))));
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
    QTest::newRow("close shift count")
        << 2 << false << u"820\n"_s << true << u"820"_s << u""_s << none << none;
    QTest::newRow("change added") << 3 << false << u"500\n"_s << true << u"500"_s << u""_s << none << none;
    QTest::newRow("one key and a quick Enter")
        << 1 << false << u"5\n"_s << false << u"5"_s << u""_s << none << none;
    QTest::newRow("remark tapped") << 3 << true << u"coins 5\n"_s << true << u""_s << u"coins 5"_s << none
                                   << none;
    // A code scanned while the remark has the focus is no remark, and its Enter closes no shift.
    for (int kind : {2, 3})
        for (const QString &scan : {u"8850001000019"_s, u"12"_s})
            QTest::addRow("kind %d remark tapped, scanned %s", kind, qPrintable(scan))
                << kind << true << scan + u"\n"_s << false << none << u""_s << u"scan_not_a_value"_s
                << u"scan_not_a_value"_s;
    QTest::newRow("cut, backspace, typed again")
        << 1 << false << u"12345678\b820\n"_s << true << u"820"_s << u""_s << none << none;
    for (int kind : {1, 2, 3, 4}) {
        // A scanned code of any length, from a retail barcode down to two characters, is found
        // out at its second character and said so at once; its Enter confirms nothing.
        for (const QString &scan : {u"8850001000019"_s, u"8851234"_s, u"1234"_s, u"12"_s})
            QTest::addRow("kind %d scanned %s", kind, qPrintable(scan))
                << kind << false << scan + u"\n"_s << false << none << u""_s << u"scan_not_a_value"_s
                << u"scan_not_a_value"_s;
        // A digit past the bound empties the amount and says so; the Enter after them takes
        // nothing.
        QTest::addRow("kind %d twenty digits", kind)
            << kind << false << u"12345678901234567890\n"_s << true << none << u""_s
            << u"amount_cut_not_taken"_s << u"amount_cut_not_taken"_s;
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
    if (auto *field = dialog->findChild<QLineEdit *>(u"remark"_s); field && !confirmed)
        QCOMPARE(field->text(), remark);
    QCOMPARE(confirmed.has_value(), !handed.isNull());
    if (confirmed) {
        QCOMPARE(confirmed->first, handed);
        QCOMPARE(confirmed->second, remark);
    }
    delete dialog;
}

// Keys with real gaps between them into each pad: a burst at a scanner's pace (1 to 20 ms a
// key) is a scan whatever its length, refused with its Enter; a person's typing is taken at any
// pace from 50 ms a key. The gaps are the moments the keys carry, as a keyboard's events do, and
// for a few rows really waited with no moment on the keys.
void TestKeypads::paceTellsAPersonFromAScanner_data()
{
    QTest::addColumn<QString>("pad");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<bool>("stamped");
    QTest::addColumn<QString>("handed"); // none when the pad stays open with the scan refused
    const QString none;
    for (const QString &pad : {u"quantity"_s, u"price"_s, u"discount"_s, u"payAmount"_s, u"shift1"_s}) {
        const QString typed = pad == u"quantity" ? u"12"_s : pad == u"price" ? u"45"_s : u"20.50"_s;
        for (int gap : {1, 3, 10, 20})
            QTest::addRow("%s at %d ms", qPrintable(pad), gap) << pad << typed << gap << true << none;
        for (int gap : {50, 60, 80, 120, 150, 190})
            QTest::addRow("%s at %d ms", qPrintable(pad), gap) << pad << typed << gap << true << typed;
        for (const QString &code : {u"12"_s, u"8851"_s, u"8851234"_s, u"8850001000019"_s})
            QTest::addRow("%s scanned %s", qPrintable(pad), qPrintable(code))
                << pad << code << 5 << true << none;
        QTest::addRow("%s 1,5", qPrintable(pad))
            << pad << u"1,5"_s << 120 << true << (pad == u"discount" ? u"1,5"_s : u"1.5"_s);
        // Digits and marks of other scripts and of full-width input are the keys they stand for.
        QTest::addRow("%s Thai digits", qPrintable(pad))
            << pad << u"\u0E51\u0E52"_s << 120 << true << u"12"_s;
        QTest::addRow("%s full-width 1,5", qPrintable(pad))
            << pad << u"\uFF11\uFF0C\uFF15"_s << 120 << true << (pad == u"discount" ? u"1,5"_s : u"1.5"_s);
        QTest::addRow("%s full-width 1.5", qPrintable(pad))
            << pad << u"\uFF11\uFF0E\uFF15"_s << 120 << true << u"1.5"_s;
        QTest::addRow("%s full-width code scanned", qPrintable(pad))
            << pad << u"\uFF18\uFF18\uFF15\uFF11"_s << 5 << true << none;
        QTest::addRow("%s really at 2 ms", qPrintable(pad)) << pad << typed << 2 << false << none;
        QTest::addRow("%s really at 120 ms", qPrintable(pad)) << pad << typed << 120 << false << typed;
    }
}

void TestKeypads::paceTellsAPersonFromAScanner()
{
    QFETCH(QString, pad);
    QFETCH(QString, keys);
    QFETCH(int, gapMs);
    QFETCH(bool, stamped);
    QFETCH(QString, handed);
    QWidget host;
    host.resize(800, 700);
    host.show();
    std::optional<QString> got;
    const OpenPad open = openPad(pad, &host, got);
    std::uint64_t moment = 1'000'000;
    typeAtPace(open.dialog, keys + u"\n"_s, gapMs, stamped, moment);
    QVERIFY2(handed.isNull() ? !got : got && *got == handed,
             qPrintable(u"handed "_s + got.value_or(u"(none)"_s)));
    QCOMPARE(open.dialog->isVisible(), handed.isNull());
    if (handed.isNull()) {
        QCOMPARE(open.notice(), language(u"scan_not_a_value"_s));
        delete open.dialog;
    }
}

// Keys whose gaps differ one from the next: a person's quickest pair of keys (two fingers
// rolling over, 30 ms apart) within typing at a person's pace is still typing, and a scanner
// whose gaps the keyboard port's polling stretched, or whose keys' stamps go back, is still a
// scanner.
void TestKeypads::paceOfEachKey_data()
{
    QTest::addColumn<QString>("pad");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QList<int>>("gaps"); // before each key; the last repeats
    QTest::addColumn<QString>("handed");  // none when the pad stays open with the scan refused
    const QString none;
    for (const QString &pad : {u"quantity"_s, u"price"_s, u"discount"_s, u"payAmount"_s, u"shift1"_s}) {
        QTest::addRow("%s quick pair inside", qPrintable(pad))
            << pad << u"2050\n"_s << QList<int>{120, 120, 30, 120} << u"2050"_s;
        QTest::addRow("%s quick pair first", qPrintable(pad))
            << pad << u"2050\n"_s << QList<int>{300, 30, 150} << u"2050"_s;
        QTest::addRow("%s quick pair last", qPrintable(pad))
            << pad << u"2050\n"_s << QList<int>{50, 80, 60, 30, 200} << u"2050"_s;
        QTest::addRow("%s scanner at 20 ms", qPrintable(pad))
            << pad << u"8851234\n"_s << QList<int>{400, 20} << none;
        // A scanner's 20 ms a key, each gap stretched or shortened to the port's 8 ms polling.
        QTest::addRow("%s scanner at 20 ms, polled", qPrintable(pad))
            << pad << u"8851234\n"_s << QList<int>{400, 16, 24, 28, 12, 28, 20, 28} << none;
        QTest::addRow("%s scanner whose stamps go back", qPrintable(pad))
            << pad << u"8851234\n"_s << QList<int>{400, -5} << none;
        QTest::addRow("%s scanner of 2 whose stamps go back", qPrintable(pad))
            << pad << u"12\n"_s << QList<int>{400, -3} << none;
    }
}

void TestKeypads::paceOfEachKey()
{
    QFETCH(QString, pad);
    QFETCH(QString, keys);
    QFETCH(QList<int>, gaps);
    QFETCH(QString, handed);
    QWidget host;
    host.resize(800, 700);
    host.show();
    std::optional<QString> got;
    const OpenPad open = openPad(pad, &host, got);
    std::uint64_t moment = 1'000'000;
    for (qsizetype i = 0; i < keys.size() && open.dialog->isVisible(); ++i) {
        moment += gaps.value(i, gaps.last());
        sendKey(open.dialog, keys[i], moment);
    }
    QVERIFY2(handed.isNull() ? !got : got && *got == handed,
             qPrintable(u"handed "_s + got.value_or(u"(none)"_s)));
    QCOMPARE(open.dialog->isVisible(), handed.isNull());
    if (handed.isNull()) {
        QCOMPARE(open.notice(), language(u"scan_not_a_value"_s));
        delete open.dialog;
    }
}

// What a pad says it did not take, no key and no tap takes: twenty digits typed leave the pad
// open with its confirm key disabled, and a tap on it hands nothing on; a scan without Enter
// leaves the pad as it was before the scan, and a tap on confirm hands that on, not the code.
void TestKeypads::refusedIsNotTakenByATap_data()
{
    QTest::addColumn<QString>("pad");
    QTest::addColumn<QString>("typed");   // at a person's pace
    QTest::addColumn<QString>("scanned"); // then at a scanner's pace, no Enter
    QTest::addColumn<QString>("handed");  // by the tap on confirm; none when nothing
    QTest::addColumn<QString>("notice");
    const QString none;
    for (const QString &pad : {u"quantity"_s, u"price"_s, u"discount"_s, u"payAmount"_s, u"shift1"_s,
                               u"shift2"_s, u"shift3"_s, u"shift4"_s}) {
        const QString past = pad == u"quantity"                                ? u"quantity_too_large"_s
                             : pad.startsWith(u"shift") || pad == u"payAmount" ? u"amount_cut_not_taken"_s
                                                                               : u"amount_too_large"_s;
        QTest::addRow("%s twenty digits", qPrintable(pad))
            << pad << u"12345678901234567890"_s << QString() << none << past;
        QTest::addRow("%s scan without Enter", qPrintable(pad))
            << pad << u"20"_s << u"8850001000019"_s << u"20"_s << u"scan_not_a_value"_s;
    }
}

void TestKeypads::refusedIsNotTakenByATap()
{
    QFETCH(QString, pad);
    QFETCH(QString, typed);
    QFETCH(QString, scanned);
    QFETCH(QString, handed);
    QFETCH(QString, notice);
    QWidget host;
    host.resize(800, 700);
    host.show();
    std::optional<QString> got;
    const OpenPad open = openPad(pad, &host, got);
    std::uint64_t moment = 1'000'000;
    typeAtPace(open.dialog, typed, 150, true, moment);
    moment += 1000;
    typeAtPace(open.dialog, scanned, 3, true, moment);
    QCOMPARE(open.notice(), language(notice));
    QAbstractButton *confirm = confirmKey(open.dialog);
    QVERIFY(confirm);
    QCOMPARE(confirm->isEnabled(), !handed.isNull());
    QTest::mouseClick(confirm, Qt::LeftButton);
    QVERIFY2(handed.isNull() ? !got : got && *got == handed,
             qPrintable(u"handed "_s + got.value_or(u"(none)"_s)));
    QCOMPARE(open.dialog->isVisible(), handed.isNull());
    if (handed.isNull()) {
        // Nor does Enter take it.
        typeAtPace(open.dialog, u"\n"_s, 150, true, moment);
        QVERIFY(!got);
        delete open.dialog;
    }
}

// However many digits are typed, a pad keeps its size: it stays inside the screen with its
// confirm key whole and tappable.
void TestKeypads::padKeepsItsSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("pad");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("lang");
    for (const QString &lang : {u"th"_s, u"en"_s})
        for (const QSize size : {QSize(1024, 768), QSize(1366, 768), QSize(1920, 1080)})
            for (const QString &pad :
                 {u"quantity"_s, u"price"_s, u"discount"_s, u"payAmount"_s, u"payDigits"_s, u"shift2"_s})
                for (int digits : {20, 60})
                    QTest::addRow("%s %dx%d %s %d digits", qPrintable(lang), size.width(), size.height(),
                                  qPrintable(pad), digits)
                        << size << pad << digits << lang;
}

void TestKeypads::padKeepsItsSize()
{
    QFETCH(QSize, size);
    QFETCH(QString, pad);
    QFETCH(int, digits);
    QFETCH(QString, lang);
    ZELU_ON_SCREEN_OF(size);
    appState().userLanguage = lang;
    languageSelect();
    auto thai = qScopeGuard([] {
        appState().userLanguage = QStringLiteral("th");
        languageSelect();
    });
    QWidget host; // the till's screen, edge to edge
    host.setWindowFlag(Qt::FramelessWindowHint);
    host.setGeometry(QRect(QPoint(0, 0), size));
    host.show();
    std::optional<QString> got;
    const OpenPad open = openPad(pad, &host, got);
    QVERIFY(QTest::qWaitForWindowExposed(open.dialog));
    const QSize before = open.dialog->size();
    QString keys;
    for (int i = 0; i < digits; ++i)
        keys += QChar(u'1' + i % 9);
    std::uint64_t moment = 1'000'000;
    typeAtPace(open.dialog, keys, 150, true, moment);
    for (int round = 0; round < 5; ++round)
        QCoreApplication::sendPostedEvents();
    QTest::qWait(20);
    QCOMPARE(open.dialog->size(), before);
    const QStringList off = zelu::testsupport::windowsOffScreen();
    QVERIFY2(off.isEmpty(), qPrintable(off.join(u"; "_s)));
    const QString why = zelu::testsupport::cashierReaches(confirmKey(open.dialog));
    QVERIFY2(why.isEmpty(), qPrintable(why));
    zelu::testsupport::saveScreenshot(
        open.dialog, u"pad_%1_%2_digits_%3x%4_%5"_s.arg(pad).arg(digits).arg(size.width()).arg(size.height()).arg(lang));
    delete open.dialog;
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

    CommandButton both({.label = QStringLiteral("QR"),
                        .assetPath = QStringLiteral("images/none.png"),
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
    QVERIFY(
        !zelu::testsupport::saveScreenshot(&sheet, QStringLiteral("keypads_number_and_discount")).isEmpty());
}

QTEST_MAIN(TestKeypads)
#include "tst_keypads.moc"
