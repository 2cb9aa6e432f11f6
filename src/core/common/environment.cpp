/*
 * Keeps one process-wide Environment, built on first use; initConfig sets its configuration, which
 * stays empty until called.
 */
#include "environment.h"

namespace zelu {

Environment &Environment::instance()
{
    static Environment env;
    return env;
}

void Environment::initConfig(const QString &name)
{
    if (name == QLatin1String("PROD"))
        m_config = BaseConfig::ProdConfig;
    else if (name == QLatin1String("STAGING"))
        m_config = BaseConfig::StagingConfig;
    else
        m_config = BaseConfig::DevConfig;
}

} // namespace zelu
