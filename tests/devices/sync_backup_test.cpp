// The settings backup around a lighting-synchronisation effect, on its own:
// which steps keep a copy, which put it back and which let it go.
#include "devices/sync_backup.h"

#include <gtest/gtest.h>

#include <string>

using vx::devices::SyncBackup;

namespace {

struct Block {
    int value = 0;
};

// One call: an effect that sets `value` (or none, value ignored), committed
// or not; what begin returns and what the block and backup hold afterwards.
struct Step {
    bool hasEffect;
    bool commit;
    int effectValue;
    bool proceeds;
    int valueAfter;
    bool heldAfter;
};

// Runs `steps` from a block holding 1 and an empty backup, as the models'
// ApplySyncEffect functions do: begin, apply the effect, end.
void runSteps(const char* name, std::initializer_list<Step> steps) {
    Block current{1};
    SyncBackup<Block> backup;
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(name) + ", step " + std::to_string(n++));
        const bool proceeds = backup.begin(current, s.hasEffect, {.commit = s.commit});
        EXPECT_EQ(proceeds, s.proceeds);
        if (proceeds) {
            if (s.hasEffect) current.value = s.effectValue;
            backup.end({.commit = s.commit});
        }
        EXPECT_EQ(current.value, s.valueAfter);
        EXPECT_EQ(backup.held, s.heldAfter);
    }
}

TEST(SyncBackup, KeepsRestoresAndLetsGo) {
    runSteps("withdrawal without a copy does nothing", {
        {false, false, 0, false, 1, false},
        {false, true, 0, false, 1, false},
    });
    runSteps("a preview is undone", {
        {true, false, 7, true, 7, true},
        {false, false, 0, true, 1, false},
    });
    runSteps("a second preview keeps the first copy", {
        {true, false, 7, true, 7, true},
        {true, false, 9, true, 9, true},
        {false, false, 0, true, 1, false},
    });
    runSteps("a committed preview stays", {
        {true, false, 7, true, 7, true},
        {true, true, 8, true, 8, false},
        {false, false, 0, false, 8, false},
    });
    runSteps("a commit without a preview keeps no copy", {
        {true, true, 5, true, 5, false},
        {false, false, 0, false, 5, false},
    });
    runSteps("a preview after a commit copies the committed block", {
        {true, true, 5, true, 5, false},
        {true, false, 6, true, 6, true},
        {false, false, 0, true, 5, false},
    });
    runSteps("a committed withdrawal still restores", {
        {true, false, 7, true, 7, true},
        {false, true, 0, true, 1, false},
    });
}

}  // namespace
