#pragma once

// Compares a rendered picture with a reviewed reference picture kept beside the tests. With
// ZELU_UPDATE_REFERENCES=1 in the environment the reference is written instead (see
// scripts/update-print-references), so a changed form is reviewed as a new picture.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>

namespace zelu::testsupport {

struct PictureDiff {
    bool sameSize = false;
    qint64 differing = 0;
    qint64 total = 0;
    QString message;
};

// Black-or-white dots that differ; pictures of other sizes are a difference as a whole.
inline PictureDiff comparePictures(const QImage &actual, const QImage &expected)
{
    PictureDiff d;
    const QImage a = actual.convertToFormat(QImage::Format_Grayscale8);
    const QImage e = expected.convertToFormat(QImage::Format_Grayscale8);
    d.total = qint64(e.width()) * e.height();
    d.sameSize = a.size() == e.size();
    if (!d.sameSize) {
        d.message = QStringLiteral("size %1x%2, reference %3x%4").arg(a.width()).arg(a.height()).arg(e.width()).arg(e.height());
        return d;
    }
    for (int y = 0; y < e.height(); ++y) {
        const uchar *la = a.constScanLine(y);
        const uchar *le = e.constScanLine(y);
        for (int x = 0; x < e.width(); ++x)
            if ((la[x] < 128) != (le[x] < 128))
                ++d.differing;
    }
    d.message = QStringLiteral("%1 of %2 dots differ").arg(d.differing).arg(d.total);
    return d;
}

inline bool updatingReferences() { return qEnvironmentVariableIntValue("ZELU_UPDATE_REFERENCES") == 1; }

// Empty when the picture matches the reference in `dataDir`/`name`.png within `tolerance` (a
// share of the dots, for font hinting changes); otherwise what differs. The actual picture is
// saved under <build>/pictures for review either way.
inline QString matchesReference(const QImage &actual, const QString &dataDir, const QString &name, double tolerance = 0.004)
{
    const QString outDir = QStringLiteral(ZELU_BINARY_DIR "/pictures");
    QDir().mkpath(outDir);
    actual.save(outDir + QLatin1Char('/') + name + QStringLiteral(".png"));
    const QString ref = dataDir + QLatin1Char('/') + name + QStringLiteral(".png");
    if (updatingReferences()) {
        QDir().mkpath(dataDir);
        return actual.save(ref) ? QString() : QStringLiteral("cannot write ") + ref;
    }
    QImage expected;
    if (!expected.load(ref))
        return QStringLiteral("no reference picture ") + ref + QStringLiteral(" (run scripts/update-print-references)");
    const PictureDiff d = comparePictures(actual, expected);
    if (!d.sameSize || double(d.differing) > tolerance * double(d.total))
        return name + QStringLiteral(": ") + d.message;
    return {};
}

} // namespace zelu::testsupport
