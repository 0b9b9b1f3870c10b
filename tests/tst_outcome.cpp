// SPDX-License-Identifier: GPL-3.0-or-later
// The one way anything says it failed: the reason travels with the answer, and a value that
// cannot be copied still comes out whole.
#include "outcome.h"

#include <QtTest>

#include <cerrno>
#include <memory>

using namespace pruvel;

namespace
{

struct Base {
    virtual ~Base() = default;
    virtual int kind() const { return 1; }
};
struct Derived : Base {
    int kind() const override { return 2; }
};

// A value with no default: a failure must not need one.
struct NoDefault {
    explicit NoDefault(int n) : n(n) {}
    int n;
};

enum class Made { Value, DerivedValue, Failure };

Result<std::unique_ptr<Base>> make(Made how)
{
    switch (how) {
    case Made::Value:
        return std::make_unique<Base>();
    case Made::DerivedValue:
        return std::make_unique<Derived>();
    case Made::Failure:
        break;
    }
    return Outcome::fromErrno(ENOSPC);
}

} // namespace

Q_DECLARE_METATYPE(Made)

class TestOutcome : public QObject
{
    Q_OBJECT
  private slots:
    void reasons_data();
    void reasons();
    void moveOnlyValues_data();
    void moveOnlyValues();
    void valuesWithoutDefault();
};

void TestOutcome::reasons_data()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("reason");
    // errno is turned into its reason where the call failed; a failure that left none is told
    // as a write that failed, never as an empty reason.
    QTest::newRow("done") << -1 << true << QString();
    QTest::newRow("errno of a full disk") << ENOSPC << false << QStringLiteral("el disc és ple");
    QTest::newRow("errno of a missing folder")
        << ENOENT << false << QStringLiteral("no s'ha trobat el fitxer o la carpeta");
    QTest::newRow("no errno left")
        << 0 << false << QStringLiteral("no s'ha pogut escriure el fitxer");
    QTest::newRow("a reason of its own") << -2 << false << notASoundReason();
}

void TestOutcome::reasons()
{
    QFETCH(int, how);
    QFETCH(bool, ok);
    QFETCH(QString, reason);
    const Outcome outcome = how == -1   ? Outcome()
                            : how == -2 ? Outcome::failure(notASoundReason())
                                        : Outcome::fromErrno(how);
    QCOMPARE(outcome.ok(), ok);
    QCOMPARE(outcome.reason(), reason);
    // Passed on through a Result as it came.
    if (!ok) {
        const Result<QString> passed = outcome;
        QVERIFY(!passed.ok());
        QCOMPARE(passed.reason(), reason);
        QCOMPARE(passed.outcome().reason(), reason);
        // Callers read a failed text's value as empty.
        QVERIFY(passed.value().isEmpty());
    }
}

void TestOutcome::moveOnlyValues_data()
{
    QTest::addColumn<Made>("how");
    QTest::addColumn<int>("kind"); // 0: no value
    QTest::newRow("a value") << Made::Value << 1;
    QTest::newRow("a derived class's value, as its base") << Made::DerivedValue << 2;
    QTest::newRow("a failure") << Made::Failure << 0;
}

void TestOutcome::moveOnlyValues()
{
    QFETCH(Made, how);
    QFETCH(int, kind);
    Result<std::unique_ptr<Base>> made = make(how);
    QCOMPARE(made.ok(), kind != 0);
    QCOMPARE(made.reason().isEmpty(), kind != 0);
    const Base *held = made.value().get();
    std::unique_ptr<Base> taken = std::move(made).value();
    // The very object, not a copy; none from a failure.
    QCOMPARE(taken.get(), held);
    QCOMPARE(taken ? taken->kind() : 0, kind);
}

void TestOutcome::valuesWithoutDefault()
{
    const Result<NoDefault> made = NoDefault(7);
    QVERIFY(made.ok());
    QCOMPARE(made.value().n, 7);
    const Result<NoDefault> failed = Outcome::failure(takeLostReason());
    QVERIFY(!failed.ok());
    QCOMPARE(failed.reason(), takeLostReason());
}

QTEST_GUILESS_MAIN(TestOutcome)
#include "tst_outcome.moc"
