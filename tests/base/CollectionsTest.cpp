/*
 * Checks the list and array containers: CObList positions walked both ways, inserted around, found
 * and removed, including removal during a walk, and CArray growth, insertion, removal past the
 * ends and copying for number, string, pointer and point elements. The lists hold pointers to
 * local ints, so Values and ValuesBackwards read them back as numbers to compare.
 */
#include "platform/base/Collections.h"
#include "platform/base/Geometry.h"

#include "tests/support/PrintCString.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Walks head to tail; GetNext returns the element at pos and moves pos on, leaving it null after
// the last.
std::vector<int> Values(CObList& list)
{
    std::vector<int> out;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        out.push_back(*static_cast<int*>(list.GetNext(pos)));
    return out;
}

// The same from the tail with GetPrev, so a broken back link shows up as a mismatch.
std::vector<int> ValuesBackwards(CObList& list)
{
    std::vector<int> out;
    for (POSITION pos = list.GetTailPosition(); pos;)
        out.push_back(*static_cast<int*>(list.GetPrev(pos)));
    return out;
}
} // namespace

TEST(CObList, PositionsInsertAndRemove)
{
    int v[6] = {0, 1, 2, 3, 4, 5};
    CObList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    const POSITION p1 = list.AddTail(&v[1]);
    const POSITION p3 = list.AddTail(&v[3]);
    list.AddHead(&v[0]);
    const POSITION p2 = list.InsertAfter(p1, &v[2]);
    // Traced: [1, 3], then 0 at the head gives [0, 1, 3], 2 after 1 gives [0, 1, 2, 3], and 5
    // before 1 gives [0, 5, 1, 2, 3].
    list.InsertBefore(p1, &v[5]);
    EXPECT_EQ(Values(list), (std::vector<int>{0, 5, 1, 2, 3}));
    EXPECT_EQ(ValuesBackwards(list), (std::vector<int>{3, 2, 1, 5, 0}));
    EXPECT_EQ(list.GetCount(), 5);

    EXPECT_EQ(list.Find(&v[2]), p2);
    EXPECT_EQ(list.Find(&v[4]), nullptr);
    // Searching from p2 on misses v[1], which lies before it.
    EXPECT_EQ(list.Find(&v[1], p2), nullptr);
    // Index 2 is the third element, v[1], so FindIndex gives p1.
    EXPECT_EQ(list.FindIndex(2), p1);
    // Index 5 equals the count and -1 is below zero, so both give null.
    EXPECT_EQ(list.FindIndex(5), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);

    // Removing in the middle, at the head and at the tail keeps both directions linked.
    list.RemoveAt(p1);
    EXPECT_EQ(*static_cast<int*>(list.RemoveHead()), 0);
    list.RemoveAt(p3);
    EXPECT_EQ(Values(list), (std::vector<int>{5, 2}));
    EXPECT_EQ(ValuesBackwards(list), (std::vector<int>{2, 5}));
    EXPECT_EQ(*static_cast<int*>(list.GetHead()), 5);
    EXPECT_EQ(*static_cast<int*>(list.GetTail()), 2);

    // A null position inserts at the ends.
    list.InsertBefore(nullptr, &v[4]);
    list.InsertAfter(nullptr, &v[3]);
    EXPECT_EQ(Values(list), (std::vector<int>{4, 5, 2, 3}));
    // SetAt replaces the 4 in place with 1.
    list.SetAt(list.GetHeadPosition(), &v[1]);
    EXPECT_EQ(*static_cast<int*>(list.RemoveTail()), 3);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 5, 2}));
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetTailPosition(), nullptr);
}

TEST(CObList, RemovingWhileIterating)
{
    int v[5] = {0, 1, 2, 3, 4};
    CObList list(10);
    for (int& x : v)
        list.AddTail(&x);
    // The usual loop: take the next position before removing the current one.
    for (POSITION pos = list.GetHeadPosition(); pos;)
    {
        // at is kept because GetNext has already moved pos past the element that may be removed.
        const POSITION at = pos;
        if (*static_cast<int*>(list.GetNext(pos)) % 2 == 0)
            list.RemoveAt(at);
    }
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
}

TEST(CArray, AddInsertRemove)
{
    CUIntArray a;
    EXPECT_EQ(a.Add(10), 0);
    EXPECT_EQ(a.Add(30), 1);
    a.InsertAt(1, 20);
    // Two 5s at index 0 turn [10, 20, 30] into [5, 5, 10, 20, 30].
    a.InsertAt(0, 5, 2);
    EXPECT_EQ(a.GetSize(), 5);
    EXPECT_EQ(std::vector<UINT>(a.begin(), a.end()), (std::vector<UINT>{5, 5, 10, 20, 30}));
    // Removes indexes 1 and 2, a 5 and the 10.
    a.RemoveAt(1, 2);
    EXPECT_EQ(std::vector<UINT>(a.begin(), a.end()), (std::vector<UINT>{5, 20, 30}));
    // A count past the end removes only what is there: from index 2 just the 30, so the upper
    // bound becomes 1.
    a.RemoveAt(2, 99);
    EXPECT_EQ(a.GetUpperBound(), 1);
    // Indexes outside the array remove nothing.
    a.RemoveAt(7);
    a.RemoveAt(-1);
    EXPECT_EQ(a.GetSize(), 2);
    // Growing to index 4 fills indexes 2 and 3 with zeros.
    a.SetAtGrow(4, 9);
    EXPECT_EQ(std::vector<UINT>(a.begin(), a.end()), (std::vector<UINT>{5, 20, 0, 0, 9}));
    // Inserting past the end grows the array to 8, with zeros at 5 and 6.
    a.InsertAt(7, 1);
    EXPECT_EQ(a.GetSize(), 8);
    EXPECT_EQ(a[7], 1u);
    a.SetSize(1);
    EXPECT_EQ(a.GetAt(0), 5u);
    a.RemoveAll();
    EXPECT_TRUE(a.IsEmpty());
}

TEST(CArray, StringAndPointerArrays)
{
    CStringArray s;
    s.Add(_T("a"));
    s.Add(CString(_T("b")));
    CStringArray t;
    t.Add(_T("c"));
    // Append returns the index where the added elements start; s held 2.
    EXPECT_EQ(s.Append(t), 2);
    EXPECT_EQ(s.GetSize(), 3);
    EXPECT_EQ(s[2], _T("c"));
    // ElementAt returns a reference, so += changes the stored string.
    s.ElementAt(0) += _T("!");
    EXPECT_EQ(s.GetAt(0), _T("a!"));

    int x = 1;
    CPtrArray p;
    p.Add(&x);
    p.Add(nullptr);
    EXPECT_EQ(p[0], &x);
    EXPECT_EQ(p.GetAt(1), nullptr);

    CArray<CPoint, CPoint> points;
    points.Add(CPoint(1, 2));
    CArray<CPoint, CPoint> copy;
    // Copy makes copy hold the same elements as points.
    copy.Copy(points);
    EXPECT_EQ(copy[0], CPoint(1, 2));
}
