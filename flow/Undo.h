#pragma once
// CUndo: whole-flow snapshots for undo and redo. Each snapshot is the flow body
// written by Serialize (flag 1) into a memory file. The undo list holds the
// current state at its head and at most m_nLevels earlier states behind it.

#include "platform/base/Collections.h"

#include <functional>
#include <utility>

class CArchive;
class CMemFile;

class CUndo
{
public:
    CUndo();
    virtual ~CUndo();
    CUndo(const CUndo&) = delete;
    CUndo& operator=(const CUndo&) = delete;

    // Writes (storing archive) or reads (loading archive) the whole flow.
    virtual void Serialize(CArchive& ar, int flag) = 0;

    // Told of every step the user can take back or take again: each checkpoint (a
    // renewed one too, and one that a suspension or a failed snapshot leaves
    // unrecorded: the change it stands for was made all the same), and each undo
    // and redo that has a snapshot to move. A new history is no such step: its flow
    // was made or read, not edited.
    void SetStepHandler(std::function<void()> handler) { m_onStep = std::move(handler); }

    // Records the current flow as the newest snapshot and empties the redo list.
    void Checkpoint();
    // Replaces the newest snapshot by the current flow, so that one undo step
    // takes in a further change of the same kind (a drag of the object the last
    // step moved); takes a checkpoint when there is none to replace.
    void RenewCheckpoint();
    // Forgets every snapshot and records the current flow as the only one: a
    // flow that replaced another starts its own history, so Undo can bring back
    // what is deleted from it but never the flow it replaced.
    void StartHistory();
    void Store(CMemFile* file);
    void Load(CMemFile* file);
    // Moves the current state to the redo list and loads the previous one; does
    // nothing with one snapshot or none.
    void Undo();
    // Moves the next redo snapshot back to the undo list and loads it.
    void Redo();

    CTypedPtrList<CMemFile*> m_UndoList;
    CTypedPtrList<CMemFile*> m_RedoList;
    UINT m_nGrowSize;
    int m_nLevels;
    int m_nSuspend;

protected:
    // Deletes every snapshot of both lists (a new flow starts without history).
    void DeleteSnapshots();
    // Called after every change of the lists but a renewal: a checkpoint, an undo,
    // a redo, a new history. What would have renewed the newest snapshot (a run of
    // drags of one object) ends here.
    virtual void HistoryChanged() {}

private:
    // Checkpoint's record, without telling the step handler.
    void RecordSnapshot();
    void TellStep();
    void FreeSnapshots();
    void DropOldestBeyondLevels();

    std::function<void()> m_onStep;
};
