/*
 * Checks the hold-to-talk phase machine and the key-change filter that feeds it. A press moves
 * HoldToTalkState from idle to preparing, a started recording moves it to recording, and a release
 * moves it to finishing. Only reset brings it back to idle. The table test runs each of the four
 * operations from each of the four phases, comparing both the new phase and what the operation
 * answered. ShortcutKeyState passes on only changes of its down flag, so repeated events of a key
 * already down or up are dropped.
 */
#include "core/HoldToTalkState.h"

#include "core/ShortcutKeyState.h"

#include <QList>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <variant>

using Phase = HoldToTalkState::Phase;
using ReleaseAction = HoldToTalkState::ReleaseAction;

// These PrintTo overloads let gtest print phases and actions by name in failures and traces. The
// arrays are indexed by enumerator value, so their order must follow the enumerations, and a new
// enumerator needs a name at the same position.
void PrintTo(Phase phase, std::ostream* os)
{
    static const char* const names[] = { "idle", "preparing", "recording", "finishing" };
    *os << names[static_cast<int>(phase)];
}

void PrintTo(ReleaseAction action, std::ostream* os)
{
    static const char* const names[] = { "none", "cancelPreparation", "finish" };
    *os << names[static_cast<int>(action)];
}

namespace {

// What one operation answers: press() and recordingStarted() a truth value,
// release() an action, reset() nothing.
using Answer = std::variant<std::monostate, bool, ReleaseAction>;

// Pairs a printable name with a call on the state, so one table row can hold any operation and the
// loop can trace it by name.
struct Operation {
    const char* name;
    std::function<Answer(HoldToTalkState&)> run;
};

const Operation press { "press", [](HoldToTalkState& s) -> Answer { return s.press(); } };
const Operation recordingStarted { "recordingStarted",
    [](HoldToTalkState& s) -> Answer { return s.recordingStarted(); } };
const Operation release { "release", [](HoldToTalkState& s) -> Answer { return s.release(); } };
// reset answers the empty monostate, which matches the empty braces in the table.
const Operation reset { "reset", [](HoldToTalkState& s) -> Answer {
                           s.reset();
                           return {};
                       } };

} // namespace

TEST(HoldToTalkStateTest, StartsIdleAndNotHeld)
{
    const HoldToTalkState state;
    EXPECT_EQ(state.phase, Phase::idle);
    EXPECT_FALSE(state.isHeld());
    EXPECT_EQ(state, HoldToTalkState(Phase::idle));
    EXPECT_NE(state, HoldToTalkState(Phase::finishing));
}

TEST(HoldToTalkStateTest, EveryOperationInEveryPhase)
{
    struct Case {
        Phase from;
        const Operation& operation;
        Phase to;
        Answer answer;
    };
    // One row per phase and operation, 4 times 4. For example, release from preparing returns to
    // idle and answers cancelPreparation, while release from finishing stays in finishing and
    // answers none.
    const Case cases[] = {
        { Phase::idle, press, Phase::preparing, true },
        { Phase::idle, recordingStarted, Phase::idle, false },
        { Phase::idle, release, Phase::idle, ReleaseAction::none },
        { Phase::idle, reset, Phase::idle, {} },
        { Phase::preparing, press, Phase::preparing, false },
        { Phase::preparing, recordingStarted, Phase::recording, true },
        { Phase::preparing, release, Phase::idle, ReleaseAction::cancelPreparation },
        { Phase::preparing, reset, Phase::idle, {} },
        { Phase::recording, press, Phase::recording, false },
        { Phase::recording, recordingStarted, Phase::recording, false },
        { Phase::recording, release, Phase::finishing, ReleaseAction::finish },
        { Phase::recording, reset, Phase::idle, {} },
        { Phase::finishing, press, Phase::finishing, false },
        { Phase::finishing, recordingStarted, Phase::finishing, false },
        { Phase::finishing, release, Phase::finishing, ReleaseAction::none },
        { Phase::finishing, reset, Phase::idle, {} },
    };
    for (const Case& c : cases) {
        // Each row starts from a state built directly in its phase, so the rows do not depend on
        // one another.
        HoldToTalkState state(c.from);
        const Answer answer = c.operation.run(state);
        // The trace names the starting phase and the operation, so either failing check below
        // shows which row it came from.
        SCOPED_TRACE(testing::PrintToString(c.from) + " " + c.operation.name);
        EXPECT_EQ(state.phase, c.to);
        EXPECT_EQ(answer, c.answer);
    }
}

TEST(HoldToTalkStateTest, IsHeldOnlyWhileTheKeyIsDown)
{
    EXPECT_FALSE(HoldToTalkState(Phase::idle).isHeld());
    EXPECT_TRUE(HoldToTalkState(Phase::preparing).isHeld());
    EXPECT_TRUE(HoldToTalkState(Phase::recording).isHeld());
    EXPECT_FALSE(HoldToTalkState(Phase::finishing).isHeld()); // released, although still finishing
}

// A release while preparing cancels, so the recordingStarted that arrives afterwards finds idle,
// answers false and leaves the state idle.
TEST(HoldToTalkStateTest, ReleaseDuringPreparationMakesTheLateStartFail)
{
    HoldToTalkState state;
    ASSERT_TRUE(state.press());
    EXPECT_EQ(state.release(), ReleaseAction::cancelPreparation);
    EXPECT_EQ(state.phase, Phase::idle);
    EXPECT_FALSE(state.recordingStarted());
    EXPECT_EQ(state.phase, Phase::idle);
}

TEST(HoldToTalkStateTest, AWholeHoldAndANewOneOnlyAfterReset)
{
    HoldToTalkState state;
    ASSERT_TRUE(state.press());
    ASSERT_TRUE(state.recordingStarted());
    EXPECT_EQ(state.release(), ReleaseAction::finish);
    // A second release while finishing is ignored and answers none, so a repeated key-up cannot
    // finish twice.
    EXPECT_EQ(state.release(), ReleaseAction::none);
    EXPECT_FALSE(state.press()); // no new hold while the last one finishes
    EXPECT_EQ(state.phase, Phase::finishing);
    // Only reset leaves finishing; after it, a press starts a new hold.
    state.reset();
    EXPECT_EQ(state.phase, Phase::idle);
    EXPECT_TRUE(state.press());
}

TEST(ShortcutKeyStateTest, OnlyChangesOfTheKeyGetThrough)
{
    struct Case {
        bool isDown;
        bool to;
        bool answer;
    };
    // Every pairing of previous and new key state: transition answers true exactly when the state
    // changes, and it always stores the new state.
    const Case cases[] = {
        { false, true, true },
        { false, false, false },
        { true, true, false },
        { true, false, true },
    };
    for (const Case& c : cases) {
        ShortcutKeyState state { c.isDown };
        EXPECT_EQ(state.transition(c.to), c.answer) << c.isDown << " -> " << c.to;
        EXPECT_EQ(state.isDown, c.to);
    }
}

TEST(ShortcutKeyStateTest, RepeatedEventsOfAHeldKeyAreDropped)
{
    ShortcutKeyState state;
    QList<bool> answers;
    // Three downs, two ups, then a down: only the first event of each run gets through.
    for (bool down : { true, true, true, false, false, true })
        answers.append(state.transition(down));
    EXPECT_EQ(answers, QList<bool>({ true, false, false, true, false, true }));
    state = ShortcutKeyState(); // unregistering forgets a held key
    EXPECT_TRUE(state.transition(true));
}
