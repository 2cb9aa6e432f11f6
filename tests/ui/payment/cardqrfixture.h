#pragma once

// What the card and QR tab tests share: a working payment record for a bill, a tab context
// around it that counts the screen's recalculations and completions, and the card-terminal link
// pointed at a stand-in terminal.

#include "ui/payment/paymenttab.h"

#include "cardterminal/cardterminalstandin.h"
#include "common/translation.h"
#include "payment/edclink.h"
#include "platform/edcseriallink.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace zelu::testsupport
{

struct PayFixture {
    qint64 totalSatang = 10000;
    PosPayModel pay;
    int changes = 0;
    int completions = 0;

    qint64 paidSatang() const
    {
        return std::llround((pay.cash_amount + pay.sumCreditCard() + pay.sumTransfer() + pay.sumCheque() +
                             pay.sumCoupon() + pay.sumQr() + pay.credit_amount) *
                            100.0);
    }

    ui::PaymentTabContext context()
    {
        ui::PaymentTabContext ctx;
        ctx.pay = &pay;
        ctx.holdCode = QStringLiteral("0");
        ctx.amountRemaining = [this] { return double(totalSatang - paidSatang()) / 100.0; };
        ctx.changed = [this] { ++changes; };
        ctx.completeIfPaid = [this] {
            if (totalSatang - paidSatang() == 0)
                ++completions;
        };
        return ctx;
    }
};

// The top-level dialog of a class that is showing now, or nullptr.
template <class T> T *openDialog(const QString &objectName = {})
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *d = qobject_cast<T *>(w);
        if (d && d->isVisible() && (objectName.isEmpty() || d->objectName() == objectName))
            return d;
    }
    return nullptr;
}

// A logo as a shop's data gives one: a picture file of a bank or a QR provider, drawn here (tests
// fetch nothing from the network). The path of the file.
inline QString samplePicture(const QString &name, const QColor &colour, const QString &text)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    if (!QFile::exists(path)) {
        QImage picture(200, 120, QImage::Format_ARGB32);
        picture.fill(colour);
        QPainter p(&picture);
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(text.size() > 4 ? 30 : 44);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(picture.rect(), Qt::AlignCenter, text);
        p.end();
        picture.save(path);
    }
    return path;
}

inline void loadTranslations()
{
    (void)loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json"));
    languageSelect();
}

} // namespace zelu::testsupport
