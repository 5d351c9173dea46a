#pragma once
// The script editor's code editor: a child window of the code-editor control,
// configured for the script language (C-like colouring of the language's
// keywords, the script API's names and globals), with a changed flag, error and
// warning line markers, automatic indentation, search and search highlighting,
// and the moves of the whole text to and from script files.
//
// Lines given to and returned by the wrapper count from 1; the control counts
// from 0. Texts are 8-bit (UTF-8). Every operation on a wrapper whose control
// does not exist yet does nothing and returns 0, FALSE or an empty text.

#include "platform/base/String.h"
#include "platform/codeedit/CodeEdit.h"
#include "platform/ui/Wnd.h"

#include <string>
#include <vector>

// Loads the code-editor control library once for the program and returns its
// handle (null when it is missing). The control is linked in: this registers its
// window class and never fails.
HINSTANCE LoadEditorLibrary();

class CScintillaWnd : public CWnd
{
public:
    CScintillaWnd();
    ~CScintillaWnd() override;

    virtual void SetSearchFlags(int flags) { m_nSearchFlags = flags; }
    using CWnd::Create;
    virtual BOOL Create(LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    virtual void SetText(const char* text);
    // A new buffer of the text and a zero; null when the text is too long or the
    // memory is missing. The caller frees it with delete[].
    virtual char* GetTextBuffer();
    virtual void GetText(std::string& text);
    virtual BOOL LoadFile(const CString& path);
    virtual BOOL SaveFile(const CString& path);
    // LoadFile with the reader's answer (a CScriptFile::ReadResult), so that the
    // caller can tell a refused file from a missing one.
    int LoadScriptFile(const CString& path);
    virtual int GetLineNumberDigits();
    virtual int GetLineNumberWidth();
    virtual void ShowLineNumbers(BOOL on);
    virtual void ShowSelectionMargin(BOOL on);
    virtual void ShowFoldMargin(BOOL on);
    virtual void Cut();
    virtual void Copy();
    virtual void Paste();
    virtual void Clear();
    virtual void Undo();
    virtual void Redo();
    virtual BOOL CanUndo();
    virtual BOOL CanRedo();
    virtual BOOL CanPaste();
    virtual void SelectAll();
    virtual long GetCurrentLine();
    virtual long GetCurrentColumn();
    virtual long GetCurrentPosition();
    virtual int GetCurrentStyle();
    virtual void SetFontName(int style, const char* name);
    virtual void SetFontSize(int style, int size);
    virtual void SetForeColor(int style, COLORREF color);
    virtual void SetBackColor(int style, COLORREF color);
    virtual void SetBold(int style, BOOL on);
    virtual void SetItalic(int style, BOOL on);
    virtual void SetUnderline(int style, BOOL on);
    virtual BOOL GetOvertype();
    virtual void SetOvertype(BOOL on);
    virtual void Init();
    virtual void HighlightBraces();
    virtual void OnMarginClick(int margin, long position);
    virtual void Refresh();
    virtual void AddBookmark(long line);
    virtual void RemoveBookmark(long line);
    virtual BOOL HasBookmark(long line);
    virtual void NextBookmark();
    virtual void PreviousBookmark();
    virtual void GotoLine(long line);
    virtual void GotoPosition(long position);
    virtual BOOL SearchForward(const char* text);
    virtual BOOL SearchBackward(const char* text);
    virtual void ReplaceSelection(const char* text);
    virtual void SetLexer(int lexer);
    virtual long GetSelectionStart();
    virtual long GetSelectionEnd();
    virtual std::string GetSelectedText();
    virtual int ReplaceAll(const char* find, const char* replace, BOOL inSelection);
    virtual void OnCharAdded(SCNotification* notification);

    // The control's WM_NOTIFY, passed on by the dialog; TRUE: handled.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Marks every occurrence of text with the highlight indicator; the count.
    int HighlightAll(const char* text);
    void MarkErrorLines(const std::vector<int>& lines);
    void MarkWarningLines(const std::vector<int>& lines);
    void ClearLineMarkers();
    BOOL IsModified() const { return m_bChanged; }
    void SetModified() { m_bChanged = TRUE; }
    void ClearModified() { m_bChanged = FALSE; }
    // Any editor message; the control's answer (0 without a control).
    sptr_t SendEditor(unsigned int message, uptr_t wParam = 0, sptr_t lParam = 0);

    // The text F3 searches for; set by the dialog.
    std::string m_strSearchText;

protected:
    // Initialised and alive: the direct pointer dies with the window.
    bool HasControl() const { return m_fnDirect && ::IsWindow(m_hWnd); }
    void AutoIndent(int ch);
    void SetLineIndentation(long line, int indent);
    // The highlight text's next match from position a (wrapping once); -1 for none.
    long FindHighlightText(long a, bool backward = false);

    std::string m_strKeywords0;
    std::string m_strKeywords1;
    std::string m_strKeywords3;
    SciFnDirect m_fnDirect = nullptr;
    sptr_t m_pDirect = 0;
    BOOL m_bChanged = FALSE;
    BOOL m_bLinenumbers = FALSE;
    BOOL m_bSelection = TRUE;
    BOOL m_bFolding = FALSE;
    int m_nSearchFlags = 0;
    int m_nHighlightIndicator = 8;
    std::string m_strHighlightText;
};
