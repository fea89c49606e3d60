#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace platform {

// Where secrets live (the remembered password): the system keyring, never the settings file.
// Every operation answers later, on the main thread.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    using Done = std::function<void(bool ok)>;
    using Read = std::function<void(std::optional<QString> secret)>; // nullopt: absent or unavailable

    virtual void write(const QString& key, const QString& secret, Done done) = 0;
    virtual void read(const QString& key, Read done) = 0;
    virtual void remove(const QString& key, Done done) = 0;

    // The app's store: the keyring by default; tests put an in-memory one in its place.
    static SecretStore& shared();
    static void setShared(std::unique_ptr<SecretStore> store);
};

// The system keyring through QtKeychain, under the service name "cityportal".
class KeyringSecretStore : public SecretStore {
public:
    explicit KeyringSecretStore(QString service = QStringLiteral("cityportal"));
    void write(const QString& key, const QString& secret, Done done) override;
    void read(const QString& key, Read done) override;
    void remove(const QString& key, Done done) override;

private:
    QString m_service;
};

// Secrets in memory only (tests); can play a machine with no keyring service.
class MemorySecretStore : public SecretStore {
public:
    void write(const QString& key, const QString& secret, Done done) override;
    void read(const QString& key, Read done) override;
    void remove(const QString& key, Done done) override;

    void setAvailable(bool available) { m_available = available; }
    std::optional<QString> peek(const QString& key) const;

private:
    bool m_available = true;
    std::map<QString, QString> m_secrets;
};

} // namespace platform
