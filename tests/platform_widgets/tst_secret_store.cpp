// The secret store: the in-memory store's answers (later, never inside the call), a machine without a
// keyring, the shared store, and the keyring store on a machine that has no keyring service.

#include "platform/services/SecretStore.h"

#include <QSignalSpy>
#include <QTest>

using platform::KeyringSecretStore;
using platform::MemorySecretStore;
using platform::SecretStore;

namespace {

// Collects one store's answers in the order they come.
struct Answers {
    QStringList log;

    SecretStore::Done done(const QString& name) {
        return [this, name](bool ok) { log << name + (ok ? QStringLiteral(":ok") : QStringLiteral(":failed")); };
    }
    SecretStore::Read read(const QString& name) {
        return [this, name](std::optional<QString> secret) {
            log << name + QStringLiteral(":") + (secret ? *secret : QStringLiteral("<none>"));
        };
    }
};

} // namespace

class SecretStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void memoryWriteReadRemove();
    void memoryWithoutKeyring();
    void keysAreSeparate();
    void sharedStoreCanBeReplaced();
    void keyringWithoutServiceReadsNothing();
};

void SecretStoreTest::cleanup() {
    SecretStore::setShared(nullptr);
}

void SecretStoreTest::memoryWriteReadRemove() {
    MemorySecretStore store;
    Answers answers;
    store.write(QStringLiteral("save_pass"), QStringLiteral("p@ss 密码"), answers.done("write"));
    store.read(QStringLiteral("save_pass"), answers.read("read"));
    QVERIFY(answers.log.isEmpty()); // answers come later, on the main thread
    QCOMPARE(store.peek(QStringLiteral("save_pass")), std::optional<QString>(QStringLiteral("p@ss 密码")));
    QTRY_COMPARE(answers.log, (QStringList{"write:ok", "read:p@ss 密码"}));

    store.write(QStringLiteral("save_pass"), QString(), answers.done("overwrite"));
    store.read(QStringLiteral("save_pass"), answers.read("empty"));
    store.remove(QStringLiteral("save_pass"), answers.done("remove"));
    store.read(QStringLiteral("save_pass"), answers.read("gone"));
    store.remove(QStringLiteral("save_pass"), answers.done("remove again"));
    QTRY_COMPARE(answers.log.size(), 7);
    QCOMPARE(answers.log.mid(2),
             (QStringList{"overwrite:ok", "empty:", "remove:ok", "gone:<none>", "remove again:ok"}));
    QCOMPARE(store.peek(QStringLiteral("save_pass")), std::nullopt);
}

void SecretStoreTest::memoryWithoutKeyring() {
    MemorySecretStore store;
    Answers answers;
    store.write(QStringLiteral("kept"), QStringLiteral("old"), answers.done("before"));
    store.setAvailable(false);
    store.write(QStringLiteral("kept"), QStringLiteral("new"), answers.done("write"));
    store.read(QStringLiteral("kept"), answers.read("read"));
    store.remove(QStringLiteral("kept"), answers.done("remove"));
    QTRY_COMPARE(answers.log, (QStringList{"before:ok", "write:failed", "read:<none>", "remove:failed"}));
    // Nothing changed behind the failures.
    QCOMPARE(store.peek(QStringLiteral("kept")), std::optional<QString>(QStringLiteral("old")));

    store.setAvailable(true);
    store.read(QStringLiteral("kept"), answers.read("back"));
    QTRY_COMPARE(answers.log.last(), QStringLiteral("back:old"));
}

void SecretStoreTest::keysAreSeparate() {
    MemorySecretStore store;
    Answers answers;
    store.write(QStringLiteral("a"), QStringLiteral("1"), {});
    store.write(QStringLiteral("b"), QStringLiteral("2"), {}); // no continuation: nothing to call
    store.remove(QStringLiteral("a"), {});
    store.read(QStringLiteral("a"), answers.read("a"));
    store.read(QStringLiteral("b"), answers.read("b"));
    QTRY_COMPARE(answers.log, (QStringList{"a:<none>", "b:2"}));
}

void SecretStoreTest::sharedStoreCanBeReplaced() {
    auto memory = std::make_unique<MemorySecretStore>();
    MemorySecretStore* raw = memory.get();
    SecretStore::setShared(std::move(memory));
    QCOMPARE(&SecretStore::shared(), raw);
    Answers answers;
    SecretStore::shared().write(QStringLiteral("k"), QStringLiteral("v"), answers.done("write"));
    QTRY_COMPARE(answers.log, QStringList{"write:ok"});
    QCOMPARE(raw->peek(QStringLiteral("k")), std::optional<QString>(QStringLiteral("v")));

    // Without a replacement the app's store is the keyring, made when first asked for and then kept.
    SecretStore::setShared(nullptr);
    SecretStore& keyring = SecretStore::shared();
    QVERIFY(dynamic_cast<KeyringSecretStore*>(&keyring));
    QCOMPARE(&SecretStore::shared(), &keyring);
}

void SecretStoreTest::keyringWithoutServiceReadsNothing() {
    // This machine runs no keyring service: a read answers "nothing" instead of hanging or crashing.
    KeyringSecretStore store(QStringLiteral("cityportal-test"));
    Answers answers;
    store.read(QStringLiteral("save_pass"), answers.read("read"));
    QVERIFY(answers.log.isEmpty());
    QTRY_COMPARE(answers.log, QStringList{"read:<none>"});
}

QTEST_MAIN(SecretStoreTest)
#include "tst_secret_store.moc"
