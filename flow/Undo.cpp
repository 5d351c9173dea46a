/*
 * Stores each snapshot as a CMemFile filled by Serialize, newest at the head of its list.
 * Recording is skipped while m_nSuspend is above zero. Undo moves the head to the redo list and
 * loads the new head; Redo moves it back and loads it.
 */
#include "flow/Undo.h"
#include "platform/files/Archive.h"
#include "platform/files/MemFile.h"

#include <memory>

// Memory files grow by 0x8000 bytes at a time, and 10 earlier states are kept.
CUndo::CUndo() : m_nGrowSize(0x8000), m_nLevels(10), m_nSuspend(0) {}

CUndo::~CUndo()
{
    FreeSnapshots();
}

void CUndo::FreeSnapshots()
{
    while (!m_UndoList.IsEmpty())
        delete m_UndoList.RemoveHead();
    while (!m_RedoList.IsEmpty())
        delete m_RedoList.RemoveHead();
}

void CUndo::DeleteSnapshots()
{
    FreeSnapshots();
    HistoryChanged();
}

void CUndo::DropOldestBeyondLevels()
{
    // This runs before each add, so the list holds at most m_nLevels + 1 snapshots. With 10 levels
    // and 11 snapshots, one is dropped and then one is added, leaving 11.
    if (m_UndoList.GetCount() > m_nLevels)
        delete m_UndoList.RemoveTail();
}

void CUndo::TellStep()
{
    if (m_onStep)
        m_onStep();
}

void CUndo::Checkpoint()
{
    TellStep();
    RecordSnapshot();
}

void CUndo::RecordSnapshot()
{
    if (m_nSuspend > 0)
        return;
    // Owned here until it is in the list, so a failed store loses nothing.
    auto file = std::make_unique<CMemFile>(m_nGrowSize);
    Store(file.get());
    DropOldestBeyondLevels();
    m_UndoList.AddHead(file.release());
    while (!m_RedoList.IsEmpty())
        delete m_RedoList.RemoveHead();
    HistoryChanged();
}

void CUndo::RenewCheckpoint()
{
    TellStep();
    if (m_nSuspend > 0)
        return;
    if (m_UndoList.IsEmpty())
    {
        RecordSnapshot();
        return;
    }
    auto file = std::make_unique<CMemFile>(m_nGrowSize);
    Store(file.get());
    // Renewing swaps the head for a new snapshot without changing the count and without calling
    // HistoryChanged.
    delete m_UndoList.RemoveHead();
    m_UndoList.AddHead(file.release());
    while (!m_RedoList.IsEmpty())
        delete m_RedoList.RemoveHead();
}

void CUndo::StartHistory()
{
    DeleteSnapshots();
    RecordSnapshot();
}

void CUndo::Store(CMemFile* file)
{
    file->SeekToBegin();
    CArchive ar(file, CArchive::store, 4096);
    Serialize(ar, 1);
    ar.Close();
}

void CUndo::Load(CMemFile* file)
{
    file->SeekToBegin();
    CArchive ar(file, CArchive::load, 4096);
    Serialize(ar, 1);
    ar.Close();
}

void CUndo::Undo()
{
    // The head is the current state, so at least two snapshots are needed for there to be an
    // earlier one to load.
    if (m_UndoList.GetCount() <= 1)
        return;
    TellStep();
    m_RedoList.AddHead(m_UndoList.RemoveHead());
    Load(m_UndoList.GetHead());
    HistoryChanged();
}

void CUndo::Redo()
{
    if (m_RedoList.IsEmpty())
        return;
    TellStep();
    CMemFile* file = m_RedoList.RemoveHead();
    // The oldest snapshot is dropped before the add, so the level limit holds while redoing.
    DropOldestBeyondLevels();
    m_UndoList.AddHead(file);
    Load(file);
    HistoryChanged();
}
