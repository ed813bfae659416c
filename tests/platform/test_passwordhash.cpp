// Stored passwords: salted hashes that ignore letter case, the empty password kept as
// "no password", and stored texts that are no hash never matching.
#include "platform/PasswordHash.h"

#include <QTest>

using namespace tessarin;

class TestPasswordHash : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The rows pair a password as set with an entry typed later. Latin letter case is ignored,
    // also in a mixed Chinese and Latin password, but one extra trailing blank is enough to fail.
    void matching_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same text") << "secret"
                                   << "secret" << true;
        QTest::newRow("other letter case") << "SeCrEt"
                                           << "sEcReT" << true;
        QTest::newRow("chinese and latin") << QStringLiteral("密码Ab1") << QStringLiteral("密码aB1") << true;
        QTest::newRow("wrong") << "secret"
                               << "secret " << false;
        QTest::newRow("empty entry for a password") << "secret"
                                                    << "" << false;
        // No password is matched by an empty entry only.
        QTest::newRow("no password, empty entry") << ""
                                                  << "" << true;
        QTest::newRow("no password, something typed") << ""
                                                      << "x" << false;
    }
    void matching()
    {
        QFETCH(QString, password);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        // hash must give a value for every row, the empty password included.
        const std::optional<QString> stored = PasswordHash::hash(password);
        QVERIFY(stored);
        QCOMPARE(PasswordHash::matches(*stored, typed), matches);
    }

    void hashesAreSaltedAndNeverPlain()
    {
        const QString a = *PasswordHash::hash(QStringLiteral("secret"));
        const QString b = *PasswordHash::hash(QStringLiteral("secret"));
        // Two hashes of the same text differ, as the salting requires. Neither holds the plain
        // text, and each must fit in maxLength.
        QVERIFY(a != b);
        QVERIFY(!a.contains(QStringLiteral("secret")));
        QVERIFY(a.size() <= PasswordHash::maxLength);
        // No password is stored as an empty string rather than as a hash.
        QVERIFY(PasswordHash::hash(QString())->isEmpty());
    }

    // A value written by hand or by an older program is not taken as the password itself.
    void plainStoredTextMatchesNothing()
    {
        // A plain password stored as is, or a value with a hash-like prefix but no valid body,
        // matches nothing, not even its own text.
        QVERIFY(!PasswordHash::matches(QStringLiteral("secret"), QStringLiteral("secret")));
        QVERIFY(!PasswordHash::matches(QStringLiteral("$argon2id$broken"), QStringLiteral("broken")));
    }
};

QTEST_GUILESS_MAIN(TestPasswordHash)
#include "test_passwordhash.moc"
