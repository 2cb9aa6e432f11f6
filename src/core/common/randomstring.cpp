/*
 * Builds five-character random strings, drawing each character uniformly from a 62-character
 * alphabet through the system generator.
 */
#include "randomstring.h"

#include <QRandomGenerator>

namespace zelu
{

QString generateRandomString()
{
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString out;
    out.reserve(5);
    for (int i = 0; i < 5; ++i)
        out += alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size())));
    return out;
}

} // namespace zelu
