#pragma once

#include <QString>

#include <optional>

namespace zelu {

// Which back office the request layer addresses. Prod and Staging use the production back
// office, Dev the development one.
enum class BaseConfig { ProdConfig, StagingConfig, DevConfig };

class Environment
{
public:
    static Environment &instance();

    // "PROD" and "STAGING" select those; any other text selects Dev. Exact, case-sensitive.
    void initConfig(const QString &name);
    std::optional<BaseConfig> config() const { return m_config; }
    bool isDev() const { return m_config == BaseConfig::DevConfig; }

private:
    std::optional<BaseConfig> m_config;
};

} // namespace zelu
