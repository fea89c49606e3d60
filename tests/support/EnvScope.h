#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

// Sets (or, with nullopt, unsets) one environment variable for one scope, and restores it after.
class EnvScope {
public:
    EnvScope(const char* name, const std::optional<QString>& value)
        : m_name(name)
        , m_wasSet(qEnvironmentVariableIsSet(name))
        , m_saved(qgetenv(name)) {
        if (value)
            qputenv(name, QFile::encodeName(*value));
        else
            qunsetenv(name);
    }
    ~EnvScope() {
        if (m_wasSet)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    const char* m_name;
    bool m_wasSet;
    QByteArray m_saved;
};
