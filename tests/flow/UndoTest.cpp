#include "flow/Undo.h"
#include "platform/files/Archive.h"
#include "platform/files/MemFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// A "flow" that is one number; snapshots hold it.
class NumberFlow : public CUndo
{
public:
    void Serialize(CArchive& ar, int flag) override
    {
        flags.push_back(flag);
        if (ar.IsStoring())
        {
            if (failStore)
                throw CMemoryException();
            ar << state;
        }
        else
        {
            ar >> state;
        }
    }
    int state = 0;
    bool failStore = false;
    std::vector<int> flags;
    int historyChanges = 0;

protected:
    void HistoryChanged() override { ++historyChanges; }
};

// The states kept in a list, head first.
std::vector<int> States(CTypedPtrList<CMemFile*>& list)
{
    std::vector<int> out;
    for (POSITION pos = list.GetHeadPosition(); pos;)
    {
        CMemFile* f = list.GetNext(pos);
        f->SeekToBegin();
        CArchive ar(f, CArchive::load);
        int v = 0;
        ar >> v;
        out.push_back(v);
    }
    return out;
}

// Checkpoints the states 1, 2, ..., last in turn.
void CheckpointStatesUpTo(NumberFlow& f, int last)
{
    for (int i = 1; i <= last; ++i)
    {
        f.state = i;
        f.Checkpoint();
    }
}

TEST(Undo, DefaultsAndSnapshotsWrittenWithFlagOne)
{
    NumberFlow f;
    EXPECT_EQ(f.m_nGrowSize, 0x8000u);
    EXPECT_EQ(f.m_nLevels, 10);
    EXPECT_EQ(f.m_nSuspend, 0);
    f.Checkpoint();
    EXPECT_EQ(f.flags, std::vector<int>{1});
}

TEST(Undo, TwelveCheckpointsKeepElevenAndDropTheOldest)
{
    NumberFlow f;
    CheckpointStatesUpTo(f, 12);
    EXPECT_EQ(States(f.m_UndoList), (std::vector<int>{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
}

TEST(Undo, UndoAfterOneCheckpointDoesNothing)
{
    NumberFlow f;
    f.Undo();
    f.state = 1;
    f.Checkpoint();
    f.state = 5; // a change not yet checkpointed
    f.Undo();
    EXPECT_EQ(f.state, 5);
    EXPECT_EQ(f.m_UndoList.GetCount(), 1);
    EXPECT_TRUE(f.m_RedoList.IsEmpty());
}

TEST(Undo, UndoThenRedoReturnsToTheLaterState)
{
    NumberFlow f;
    CheckpointStatesUpTo(f, 2);
    f.Undo();
    EXPECT_EQ(f.state, 1);
    EXPECT_EQ(States(f.m_RedoList), std::vector<int>{2});
    f.Redo();
    EXPECT_EQ(f.state, 2);
    EXPECT_TRUE(f.m_RedoList.IsEmpty());
    EXPECT_EQ(States(f.m_UndoList), (std::vector<int>{2, 1}));
    f.Redo(); // nothing left to redo
    EXPECT_EQ(f.state, 2);
}

TEST(Undo, CheckpointAfterUndoEmptiesRedo)
{
    NumberFlow f;
    CheckpointStatesUpTo(f, 3);
    f.Undo();
    f.Undo();
    EXPECT_EQ(f.m_RedoList.GetCount(), 2);
    f.state = 7;
    f.Checkpoint();
    EXPECT_TRUE(f.m_RedoList.IsEmpty());
    EXPECT_EQ(States(f.m_UndoList), (std::vector<int>{7, 1}));
}

TEST(Undo, RedoKeepsTheUndoListWithinItsLevels)
{
    NumberFlow f;
    f.m_nLevels = 2;
    CheckpointStatesUpTo(f, 3);
    f.Undo();
    // An undo list already at its limit loses its oldest file when a redo comes back.
    f.m_UndoList.AddTail(new CMemFile());
    f.Redo();
    EXPECT_EQ(f.state, 3);
    EXPECT_EQ(States(f.m_UndoList), (std::vector<int>{3, 2, 1}));
}

TEST(Undo, SuspendedCheckpointsAreSkipped)
{
    NumberFlow f;
    f.m_nSuspend = 1;
    f.Checkpoint();
    EXPECT_TRUE(f.m_UndoList.IsEmpty());
}

TEST(Undo, FailedStoreLeavesTheListsAlone)
{
    NumberFlow f;
    CheckpointStatesUpTo(f, 2);
    f.Undo();
    f.failStore = true;
    EXPECT_THROW(f.Checkpoint(), CMemoryException);
    EXPECT_EQ(States(f.m_UndoList), std::vector<int>{1});
    EXPECT_EQ(States(f.m_RedoList), std::vector<int>{2});
}
// A renewal replaces the newest snapshot in place: no step is added and nothing that
// waits on a new step (a run of drags) is told.
TEST(Undo, RenewingReplacesTheNewestSnapshotWithoutANewStep)
{
    NumberFlow f;
    f.state = 5;
    f.RenewCheckpoint(); // nothing to renew: an ordinary checkpoint
    EXPECT_EQ(States(f.m_UndoList), std::vector<int>{5});
    EXPECT_EQ(f.historyChanges, 1);

    CheckpointStatesUpTo(f, 2);
    const int changes = f.historyChanges;
    f.state = 3;
    f.RenewCheckpoint();
    f.state = 4;
    f.RenewCheckpoint();
    EXPECT_EQ(States(f.m_UndoList), (std::vector<int>{4, 1, 5}));
    EXPECT_EQ(f.historyChanges, changes);

    f.failStore = true;
    f.state = 9;
    EXPECT_THROW(f.RenewCheckpoint(), CMemoryException);
    EXPECT_EQ(States(f.m_UndoList), (std::vector<int>{4, 1, 5}));
    f.failStore = false;

    f.Undo();
    EXPECT_EQ(f.state, 1);
    f.Redo();
    EXPECT_EQ(f.state, 4);
    EXPECT_EQ(f.historyChanges, changes + 2);
    f.m_nSuspend = 1;
    f.state = 8;
    f.RenewCheckpoint();
    EXPECT_EQ(States(f.m_UndoList), (std::vector<int>{4, 1, 5}));
}

// The step handler hears each step the user can take back or take again, also one
// the history could not record; a history started anew, and an undo or redo with
// nothing to move, are no steps.
TEST(Undo, TheStepHandlerHearsEveryStepAndNoNewHistory)
{
    struct Case
    {
        const char* name;
        std::function<void(NumberFlow&)> act;
        int steps;
    };
    const std::vector<Case> cases = {
        {"checkpoint", [](NumberFlow& f) { f.Checkpoint(); }, 1},
        {"renewed checkpoint", [](NumberFlow& f) { f.RenewCheckpoint(); }, 1},
        {"suspended checkpoint",
         [](NumberFlow& f) {
             f.m_nSuspend = 1;
             f.Checkpoint();
             f.RenewCheckpoint();
         },
         2},
        {"checkpoint whose snapshot fails",
         [](NumberFlow& f) {
             f.failStore = true;
             EXPECT_THROW(f.Checkpoint(), CMemoryException);
         },
         1},
        {"undo", [](NumberFlow& f) { f.Undo(); }, 1},
        {"undo and redo",
         [](NumberFlow& f) {
             f.Undo();
             f.Redo();
         },
         2},
        {"redo with nothing undone", [](NumberFlow& f) { f.Redo(); }, 0},
        {"new history", [](NumberFlow& f) { f.StartHistory(); }, 0},
        {"undo past the new history's start",
         [](NumberFlow& f) {
             f.StartHistory();
             f.Undo();
         },
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NumberFlow f;
        CheckpointStatesUpTo(f, 2);
        int steps = 0;
        f.SetStepHandler([&steps] { ++steps; });
        f.state = 3;
        c.act(f);
        EXPECT_EQ(steps, c.steps);
    }
}
} // namespace
