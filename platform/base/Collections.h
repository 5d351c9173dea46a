/*
 * Supplies the framework's array and list containers on top of the standard library. CArray keeps
 * its elements in a std::vector and maps the index-based calls onto it, and the typed arrays only
 * fix its element and argument types. CTypedPtrList is a hand-linked doubly linked list whose
 * POSITION cursor is the node address itself. Every insertion or removal goes through Link or
 * Unlink, which keep head, tail and count in step, and no container frees what a stored pointer
 * points to.
 */
#pragma once
// The framework's collections: CArray and its typed forms, and CObList.

#include "platform/base/String.h"

#include <algorithm>
#include <utility>
#include <vector>

// Index-addressed growing array. Out-of-range reads are caller errors, as in the framework.
template <typename TYPE, typename ARG_TYPE = const TYPE&> class CArray
{
public:
    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_v.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    BOOL IsEmpty() const { return m_v.empty(); }
    // A negative size empties the array and the growth hint is ignored. Added elements are
    // value-initialised, so SetSize(3) on an empty CUIntArray gives three zeros.
    void SetSize(INT_PTR n, INT_PTR = -1) { m_v.resize(static_cast<size_t>(std::max<INT_PTR>(n, 0))); }
    void RemoveAll() { m_v.clear(); }
    void FreeExtra() { m_v.shrink_to_fit(); }
    TYPE GetAt(INT_PTR i) const { return m_v[static_cast<size_t>(i)]; }
    TYPE& ElementAt(INT_PTR i) { return m_v[static_cast<size_t>(i)]; }
    void SetAt(INT_PTR i, ARG_TYPE v) { m_v[static_cast<size_t>(i)] = v; }
    // Grows only when needed: on a size of 3, SetAtGrow(5, v) first resizes to 6, leaving elements
    // 3 and 4 value-initialised, then stores v at 5.
    void SetAtGrow(INT_PTR i, ARG_TYPE v)
    {
        if (i >= GetSize())
            SetSize(i + 1);
        m_v[static_cast<size_t>(i)] = v;
    }
    INT_PTR Add(ARG_TYPE v)
    {
        m_v.push_back(v);
        return GetSize() - 1;
    }
    // Returns the old size, which is where the first appended element lands: appending to four
    // elements returns 4.
    INT_PTR Append(const CArray& o)
    {
        const INT_PTR at = GetSize();
        m_v.insert(m_v.end(), o.m_v.begin(), o.m_v.end());
        return at;
    }
    void Copy(const CArray& o) { m_v = o.m_v; }
    // An index past the end first pads with value-initialised elements so the insert position
    // exists: on size 2, InsertAt(5, v, 2) resizes to 5 and puts v at 5 and 6.
    void InsertAt(INT_PTR i, ARG_TYPE v, INT_PTR count = 1)
    {
        if (i > GetSize())
            SetSize(i);
        m_v.insert(m_v.begin() + i, static_cast<size_t>(count), v);
    }
    void RemoveAt(INT_PTR i, INT_PTR count = 1)
    {
        // The range is clipped at the end: on size 5, RemoveAt(3, 10) removes elements 3 and 4,
        // and a start at or past the end removes nothing.
        const INT_PTR end = std::min(GetSize(), i + count);
        if (i >= 0 && i < end)
            m_v.erase(m_v.begin() + i, m_v.begin() + end);
    }
    TYPE& operator[](INT_PTR i) { return m_v[static_cast<size_t>(i)]; }
    const TYPE& operator[](INT_PTR i) const { return m_v[static_cast<size_t>(i)]; }
    TYPE* GetData() { return m_v.data(); }
    const TYPE* GetData() const { return m_v.data(); }
    auto begin() { return m_v.begin(); }
    auto end() { return m_v.end(); }
    auto begin() const { return m_v.begin(); }
    auto end() const { return m_v.end(); }

private:
    std::vector<TYPE> m_v;
};

class CStringArray : public CArray<CString, LPCTSTR>
{
};
class CUIntArray : public CArray<UINT, UINT>
{
};
class CDWordArray : public CArray<DWORD, DWORD>
{
};
class CByteArray : public CArray<BYTE, BYTE>
{
};
class CPtrArray : public CArray<void*, void*>
{
};

// A position in a CObList: an opaque cursor, null past the end.
struct __POSITION;
// No __POSITION ever exists. A POSITION is a Node address cast, so it stays usable only while its
// node is in the list.
typedef __POSITION* POSITION;

// A doubly linked list of pointers. The list does not own what it points to.
template <typename T = void*> class CTypedPtrList
{
    struct Node
    {
        T value;
        Node* prev;
        Node* next;
    };

public:
    CTypedPtrList() = default;
    // Copying is barred because two lists would share nodes and both destructors would delete
    // them.
    CTypedPtrList(const CTypedPtrList&) = delete;
    CTypedPtrList& operator=(const CTypedPtrList&) = delete;
    ~CTypedPtrList() { RemoveAll(); }

    INT_PTR GetCount() const { return m_count; }
    INT_PTR GetSize() const { return m_count; }
    BOOL IsEmpty() const { return m_count == 0; }
    T& GetHead() { return m_head->value; }
    T& GetTail() { return m_tail->value; }
    // Both removals read the end node before unlinking it, so the list must not be empty.
    T RemoveHead()
    {
        T v = m_head->value;
        Unlink(m_head);
        return v;
    }
    T RemoveTail()
    {
        T v = m_tail->value;
        Unlink(m_tail);
        return v;
    }
    POSITION AddHead(T v) { return Link(new Node{v, nullptr, m_head}); }
    POSITION AddTail(T v) { return Link(new Node{v, m_tail, nullptr}); }
    void RemoveAll()
    {
        while (m_head)
            Unlink(m_head);
    }
    POSITION GetHeadPosition() const { return reinterpret_cast<POSITION>(m_head); }
    POSITION GetTailPosition() const { return reinterpret_cast<POSITION>(m_tail); }
    // Returns the value at pos and moves pos to the next node, which is null after the tail, so a
    // walk loops while pos is non-null.
    T& GetNext(POSITION& pos)
    {
        Node* n = N(pos);
        pos = reinterpret_cast<POSITION>(n->next);
        return n->value;
    }
    T& GetPrev(POSITION& pos)
    {
        Node* n = N(pos);
        pos = reinterpret_cast<POSITION>(n->prev);
        return n->value;
    }
    T& GetAt(POSITION pos) { return N(pos)->value; }
    void SetAt(POSITION pos, T v) { N(pos)->value = v; }
    void RemoveAt(POSITION pos) { Unlink(N(pos)); }
    // A null position inserts at the head here and at the tail in InsertAfter.
    POSITION InsertBefore(POSITION pos, T v)
    {
        if (!pos)
            return AddHead(v);
        Node* at = N(pos);
        return Link(new Node{v, at->prev, at});
    }
    POSITION InsertAfter(POSITION pos, T v)
    {
        if (!pos)
            return AddTail(v);
        Node* at = N(pos);
        return Link(new Node{v, at, at->next});
    }
    // Starts after `after`, or at the head when it is null, and compares values with ==. Returns
    // the first match's position, or null.
    POSITION Find(T v, POSITION after = nullptr) const
    {
        for (Node* n = after ? N(after)->next : m_head; n; n = n->next)
            if (n->value == v)
                return reinterpret_cast<POSITION>(n);
        return nullptr;
    }
    // Walks index links from the head, so index 2 gives head->next->next. A negative or too-large
    // index gives null.
    POSITION FindIndex(INT_PTR index) const
    {
        if (index < 0 || index >= m_count)
            return nullptr;
        Node* n = m_head;
        while (index--)
            n = n->next;
        return reinterpret_cast<POSITION>(n);
    }

private:
    static Node* N(POSITION p) { return reinterpret_cast<Node*>(p); }
    // The new node already names its neighbours; hook them up.
    POSITION Link(Node* n)
    {
        if (n->prev)
            n->prev->next = n;
        else
            m_head = n;
        if (n->next)
            n->next->prev = n;
        else
            m_tail = n;
        ++m_count;
        return reinterpret_cast<POSITION>(n);
    }
    // Each neighbour is rewired to the other one, or head or tail takes it when the node was at
    // that end. The node is deleted but its value is not.
    void Unlink(Node* n)
    {
        (n->prev ? n->prev->next : m_head) = n->next;
        (n->next ? n->next->prev : m_tail) = n->prev;
        --m_count;
        delete n;
    }

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    INT_PTR m_count = 0;
};

// The block size of the framework's lists only tuned its allocator; it is accepted
// and has no effect here.
class CObList : public CTypedPtrList<void*>
{
public:
    explicit CObList(INT_PTR /*blockSize*/ = 10) {}
};
class CPtrList : public CTypedPtrList<void*>
{
public:
    explicit CPtrList(INT_PTR /*blockSize*/ = 10) {}
};
