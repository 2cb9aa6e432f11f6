/*
 * Resolves the back office's base address for an environment and builds encoded request addresses
 * from ApiPath's fixed path, segments and query pairs.
 */
#include "backofficeaddress.h"

#include "common/appstate.h"

namespace zelu::cloud
{

QString defaultBaseUrl(BaseConfig config)
{
    // Production and staging share one address; development, and any value outside the listed
    // ones, falls through to the development address.
    switch (config) {
    case BaseConfig::ProdConfig:
    case BaseConfig::StagingConfig:
        return QStringLiteral("https://api.zelupos.com");
    case BaseConfig::DevConfig:
        break;
    }
    return QStringLiteral("https://api-dev.zelupos.com");
}

QString baseUrlFor(BaseConfig config)
{
    const QString forced = qEnvironmentVariable(kBaseUrlOverrideEnv).trimmed();
    if (!forced.isEmpty())
        return forced;
    // Staging reads the production key; only development has its own.
    const char *key = config == BaseConfig::DevConfig ? kDevelopmentUrlKey : kProductionUrlKey;
    if (const auto &settings = appState().appStorage) {
        const QString stored = settings->text(QString::fromLatin1(key)).value_or(QString()).trimmed();
        if (!stored.isEmpty())
            return stored;
    }
    return defaultBaseUrl(config);
}

QString currentBaseUrl()
{
    return baseUrlFor(Environment::instance().config().value_or(BaseConfig::ProdConfig));
}

ApiPath::ApiPath(const char *fixedPath) : m_path(fixedPath) {}

ApiPath &ApiPath::segment(const QString &value)
{
    // Adds a separator only when needed, so ApiPath("/a").segment("b") and
    // ApiPath("/a/").segment("b") both give "/a/b".
    if (!m_path.endsWith('/'))
        m_path += '/';
    m_path += QUrl::toPercentEncoding(value);
    return *this;
}

ApiPath &ApiPath::query(const char *key, const QString &value)
{
    m_query.append({QByteArray(key), QUrl::toPercentEncoding(value)});
    return *this;
}

QByteArray ApiPath::encoded() const
{
    QByteArray out = m_path;
    // Pairs keep their insertion order and keys are used unencoded; the first pair takes "?" and
    // the rest take "&".
    for (qsizetype i = 0; i < m_query.size(); ++i) {
        out += i == 0 ? '?' : '&';
        out += m_query[i].first + '=' + m_query[i].second;
    }
    return out;
}

QUrl joinUrl(const QString &baseUrl, const ApiPath &path)
{
    QByteArray base = QUrl(baseUrl).toEncoded();
    // Trailing slashes of the base are removed and one leading slash is ensured on the path, so a
    // base ending in "/" joined with "/login" has a single slash between them.
    while (base.endsWith('/'))
        base.chop(1);
    QByteArray tail = path.encoded();
    if (!tail.startsWith('/'))
        tail.prepend('/');
    return QUrl::fromEncoded(base + tail, QUrl::StrictMode);
}

} // namespace zelu::cloud
