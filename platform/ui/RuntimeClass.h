#pragma once
// Windows made by class description: a view class declares DECLARE_DYNCREATE and
// defines IMPLEMENT_DYNCREATE, and a splitter or frame creates it from
// RUNTIME_CLASS(view) without knowing the class.

class CWnd;

struct CRuntimeClass
{
    const char* m_lpszClassName;
    CWnd* (*m_pfnCreateObject)();
    // A new object the caller owns; null when the class cannot be created.
    CWnd* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
};

#define DECLARE_DYNCREATE(theClass)                                                                            \
public:                                                                                                        \
    static const CRuntimeClass class##theClass;                                                                \
    static CWnd* CreateObject();

#define IMPLEMENT_DYNCREATE(theClass, baseClass)                                                               \
    CWnd* theClass::CreateObject()                                                                             \
    {                                                                                                          \
        return new theClass;                                                                                   \
    }                                                                                                          \
    const CRuntimeClass theClass::class##theClass{#theClass, &theClass::CreateObject};

#define RUNTIME_CLASS(theClass) (&theClass::class##theClass)

// What a frame hands the views it creates (lpCreateParams of their WM_CREATE).
class CFrameWnd;
class CDocument;
struct CCreateContext
{
    const CRuntimeClass* m_pNewViewClass = nullptr;
    // The document the new views show; a view joins its view list as it is created.
    CDocument* m_pCurrentDoc = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};
