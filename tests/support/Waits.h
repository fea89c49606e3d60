#pragma once

// How long a test waits for what it needs: one generous limit for every wait. A wait ends as soon as
// its condition holds, so the limit costs nothing on an idle machine; it matters where a parallel run
// with a build beside it makes everything ten times slower, and there Qt's 5 s is too short.
// CITYPORTAL_TEST_WAIT_MS sets another limit.
//
// The test support target puts this header before every test's own code, so QTRY_VERIFY, QTRY_COMPARE
// and their kin take this limit. A check that something does NOT happen keeps its own short time: on a
// slow machine it only gets weaker, never red.

#include <QSignalSpy>
#include <QTest>

#include <utility>

namespace testwait {

// The limit in milliseconds (60 s unless the environment says otherwise).
int limitMs();

// Waits until `predicate` holds; false when the limit passed first.
template <typename Predicate> [[nodiscard]] bool until(Predicate&& predicate) {
    return QTest::qWaitFor(std::forward<Predicate>(predicate), limitMs());
}

// Waits for the spy's next signal.
[[nodiscard]] inline bool forSignal(QSignalSpy& spy) {
    return spy.wait(limitMs());
}

// Waits until the work already handed on has run: the calls posted to the main thread so far, the jobs
// of the shared worker pool that they or earlier code started, and the calls those jobs posted back. A
// check that something does not happen follows it: what that work would have done, it has done by then.
[[nodiscard]] bool queuedWorkRun();

} // namespace testwait

// Qt's own forms wait 5 s, and after a time-out wait twice as long again only to say whether more
// time would have helped; these wait the shared limit and fail at once when it passes.
#define CITYPORTAL_TRY(expr) (void)testwait::until([&]() -> bool { return bool(expr); })

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr)                                                                                              \
    do {                                                                                                               \
        CITYPORTAL_TRY(expr);                                                                                          \
        QVERIFY(expr);                                                                                                 \
    } while (false)

#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression)                                                                          \
    do {                                                                                                               \
        CITYPORTAL_TRY(expr);                                                                                          \
        QVERIFY2(expr, messageExpression);                                                                             \
    } while (false)

#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected)                                                                                   \
    do {                                                                                                               \
        CITYPORTAL_TRY((expr) == (expected));                                                                          \
        QCOMPARE(expr, expected);                                                                                      \
    } while (false)

#define CITYPORTAL_TRY_COMPARE_OP(left, right, op, opId)                                                               \
    do {                                                                                                               \
        CITYPORTAL_TRY((left)op(right));                                                                               \
        QCOMPARE_OP_IMPL(left, right, op, opId);                                                                       \
    } while (false)

#undef QTRY_COMPARE_EQ
#define QTRY_COMPARE_EQ(left, right) CITYPORTAL_TRY_COMPARE_OP(left, right, ==, Equal)
#undef QTRY_COMPARE_NE
#define QTRY_COMPARE_NE(left, right) CITYPORTAL_TRY_COMPARE_OP(left, right, !=, NotEqual)
#undef QTRY_COMPARE_LT
#define QTRY_COMPARE_LT(left, right) CITYPORTAL_TRY_COMPARE_OP(left, right, <, LessThan)
#undef QTRY_COMPARE_LE
#define QTRY_COMPARE_LE(left, right) CITYPORTAL_TRY_COMPARE_OP(left, right, <=, LessThanOrEqual)
#undef QTRY_COMPARE_GT
#define QTRY_COMPARE_GT(left, right) CITYPORTAL_TRY_COMPARE_OP(left, right, >, GreaterThan)
#undef QTRY_COMPARE_GE
#define QTRY_COMPARE_GE(left, right) CITYPORTAL_TRY_COMPARE_OP(left, right, >=, GreaterThanOrEqual)
