/*
 * Keeps secrets by key behind one asynchronous interface. KeyringSecretStore starts one QtKeychain
 * job per call and answers from the job's finished signal. MemorySecretStore changes its map at
 * once and defers the callback to a later event-loop turn, so callers never get an answer before
 * the call returns. shared() creates the keyring store on first use unless setShared installed
 * another store, which the function-local static then owns.
 */
#include "platform/services/SecretStore.h"

#include "platform/services/Log.h"

#include <QCoreApplication>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace platform {

namespace {

std::unique_ptr<SecretStore>& sharedStore() {
    static std::unique_ptr<SecretStore> store;
    return store;
}

// Answers on the next turn of the main event loop, as the keyring does.
void later(std::function<void()> answer) {
    // The timer's context is the application instance, so the answer runs on the application's
    // thread after the current event is handled.
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(answer));
}

void logFailure(const char* what, const QString& key, const QKeychain::Job* job) {
    // The key names the entry; the secret itself never reaches the log.
    log::line(
        QStringLiteral("secret store: %1 of \"%2\" failed: %3").arg(QLatin1String(what), key, job->errorString()));
}

} // namespace

SecretStore& SecretStore::shared() {
    auto& store = sharedStore();
    // setShared destroys the previous store, so references obtained from earlier shared() calls
    // must not be used after it.
    if (!store)
        store = std::make_unique<KeyringSecretStore>();
    return *store;
}

void SecretStore::setShared(std::unique_ptr<SecretStore> store) {
    sharedStore() = std::move(store);
}

KeyringSecretStore::KeyringSecretStore(QString service)
    : m_service(std::move(service)) {}

void KeyringSecretStore::write(const QString& key, const QString& secret, Done done) {
    auto* job = new QKeychain::WritePasswordJob(m_service);
    // Auto-delete frees the job after finished has been emitted, so no code here keeps or deletes
    // it.
    job->setAutoDelete(true);
    // Never in a plain file when the keyring is missing.
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(secret);
    // The job is the connection's context, so the handler goes away with the job; key and done are
    // captured by value because the job outlives this call.
    QObject::connect(job, &QKeychain::Job::finished, job, [key, done = std::move(done)](QKeychain::Job* finished) {
        const bool ok = finished->error() == QKeychain::NoError;
        if (!ok)
            logFailure("write", key, finished);
        if (done)
            done(ok);
    });
    job->start();
}

void KeyringSecretStore::read(const QString& key, Read done) {
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, job, [key, done = std::move(done)](QKeychain::Job* finished) {
        // The secret stays nullopt both for a missing entry and for any failure; only failures
        // other than EntryNotFound are logged.
        std::optional<QString> secret;
        if (finished->error() == QKeychain::NoError) {
            secret = static_cast<QKeychain::ReadPasswordJob*>(finished)->textData();
        } else if (finished->error() != QKeychain::EntryNotFound) {
            logFailure("read", key, finished);
        }
        if (done)
            done(secret);
    });
    job->start();
}

void KeyringSecretStore::remove(const QString& key, Done done) {
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, job, [key, done = std::move(done)](QKeychain::Job* finished) {
        // Removing an entry that is not there leaves the wanted state: no entry.
        const bool ok = finished->error() == QKeychain::NoError || finished->error() == QKeychain::EntryNotFound;
        if (!ok)
            logFailure("remove", key, finished);
        if (done)
            done(ok);
    });
    job->start();
}

void MemorySecretStore::write(const QString& key, const QString& secret, Done done) {
    // Availability is read when the call is made, not when the answer runs: a setAvailable between
    // the two does not change the answer.
    const bool ok = m_available;
    if (ok)
        m_secrets[key] = secret;
    later([ok, done = std::move(done)] {
        if (done)
            done(ok);
    });
}

void MemorySecretStore::read(const QString& key, Read done) {
    // The secret is copied now, so a write or remove made before the deferred answer runs does not
    // change what this read reports.
    std::optional<QString> secret = m_available ? peek(key) : std::nullopt;
    later([secret = std::move(secret), done = std::move(done)] {
        if (done)
            done(secret);
    });
}

void MemorySecretStore::remove(const QString& key, Done done) {
    const bool ok = m_available;
    if (ok)
        m_secrets.erase(key);
    later([ok, done = std::move(done)] {
        if (done)
            done(ok);
    });
}

// Synchronous and blind to availability: it reads the map even while the store plays a machine
// with no keyring.
std::optional<QString> MemorySecretStore::peek(const QString& key) const {
    const auto it = m_secrets.find(key);
    if (it == m_secrets.end())
        return std::nullopt;
    return it->second;
}

} // namespace platform
