#pragma once

#include "common/environment.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace zelu::cloud
{

// Settings keys of the back office's base addresses, one per environment. Missing keys fall back
// to the built-in addresses; ZELUPOS_BACKOFFICE_URL overrides both (a demo against the stand-in).
inline constexpr char kProductionUrlKey[] = "backoffice_url_production";
inline constexpr char kDevelopmentUrlKey[] = "backoffice_url_development";
inline constexpr char kBaseUrlOverrideEnv[] = "ZELUPOS_BACKOFFICE_URL";

QString defaultBaseUrl(BaseConfig config);
// The base address of a configuration: the override, else the setting, else the built-in one.
QString baseUrlFor(BaseConfig config);
// The base address of the environment in force (production until one is chosen).
QString currentBaseUrl();

// The path and query of one call. The fixed part is written by the program; every value that
// comes from elsewhere (a device id, a shop id, a search text, a bound) goes through segment() or
// query() and is percent-encoded, so it can never change what the address means.
class ApiPath
{
public:
    explicit ApiPath(const char *fixedPath);

    ApiPath &segment(const QString &value);
    ApiPath &query(const char *key, const QString &value);

    // "/path/segment?key=value&..." in its encoded form.
    QByteArray encoded() const;
    QString path() const { return QString::fromLatin1(m_path); }

private:
    QByteArray m_path;
    QList<QPair<QByteArray, QByteArray>> m_query;
};

// The base address followed by the path, with exactly one "/" between the two.
QUrl joinUrl(const QString &baseUrl, const ApiPath &path);

} // namespace zelu::cloud
