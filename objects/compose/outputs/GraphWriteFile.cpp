/*
 * Writes the Write File object's input as a secondary image, but only in full-size runs.
 * OnSizeInfo records whether the last size broadcast was at full size, and Process uses that flag
 * to decide whether to write. When the document reports an export in progress, the file goes next
 * to the export with the export's extension; otherwise it becomes a PNG in the documents folder.
 * ComposeFileName builds the name from the name, suffix and number rows, and advances the number
 * only for writes beside an export. GetTagText builds a similar name for the tag drawn under the
 * box.
 */
#include "objects/compose/outputs/GraphWriteFile.h"

#include "flow/DrawTools.h"
#include "flow/GraphMaster.h"
#include "imaging/ISImageEx.h"
#include "objects/common/UserData.h"
#include "objects/compose/outputs/OutputHosts.h"
#include "platform/files/Paths.h"

#include <algorithm>
#include <vector>

GF_REGISTER_NODE(NODE_WRITEFILE, CGraphWriteFile)

namespace
{
// These are the characters CleanFileName drops from the name and suffix rows; the search length
// leaves out the terminating zero.
constexpr char16_t kRemoved[] = u"#%;/\\\"'><.?:,&*@|[]()-+=";
constexpr COLORREF kTagFill = 0x00AFE3;
constexpr int kJpegQuality = 92;

CString FormatNumber(int n)
{
    CString s;
    // Pads to four digits: 7 gives 0007, and 4000 gives 4000.
    s.Format(u"%04d", n);
    return s;
}

CString FormatId(int id)
{
    CString s;
    // For example, id 12 gives _ID12.
    s.Format(u"_ID%d", id);
    return s;
}
} // namespace

namespace
{
constexpr NodeFrame kWriteFileFrame{
    .category = CATEGORY_BUILDINGBLOCK, .outputs = 0, .width = 70, .box = 0xFF6633, .text = 0x000000};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kWriteFileRows[] = {
    {u"File Name", TYPE_LABEL, 0, 0, 1},
    {u"Name", TYPE_CHECKBOX, 0, 0, 1, 3},
    {u"MyFile", TYPE_EDIT, 0, 0, 1},
    {u"Suffix", TYPE_CHECKBOX, 1, 0, 1, 5},
    {u"_thumb", TYPE_EDIT, 0, 0, 1},
    {u"Add Number", TYPE_CHECKBOX, 1, 0, 1, 7},
    {u"Start Number", TYPE_INTEGER, 1, 0, 4000},
    {u"This works only during final Export. The file will be written to the folder where you save the "
     u"Full Output",
     TYPE_TEXT, 0, 0, 1},
};
} // namespace

CGraphWriteFile::CGraphWriteFile()
    : CGraphNode(u"Write File",
                 u"Write a secondary file with alternative name. Good for example for Thumbnails when you combine "
                 u"it with Scale tool.",
                 u"write")
{
    ApplyFrame(*this, kWriteFileFrame);
    AddRows(*this, kWriteFileRows);
}

void CGraphWriteFile::ResetParams()
{
    // The name and suffix texts keep their values; only the three switches and the start number
    // are reset.
    ResetToDefaults(*this, kWriteFileRows, {kRowUseName, kRowUseSuffix, kRowAddNumber, kRowNumber});
}

CString CGraphWriteFile::CleanFileName(const CString& text)
{
    CString out;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const char16_t c = text[i];
        if (!std::char_traits<char16_t>::find(kRemoved, std::size(kRemoved) - 1, c))
            out += c;
    }
    return out;
}

CString CGraphWriteFile::ComposeFileName(const CString* exportedName, bool advance)
{
    // If nothing would be used except the export's own name, _ID plus the object id is appended,
    // so the file cannot take the export's path: photo.jpg becomes photo_ID5.jpg. In the documents
    // case with every row off, the name stays empty.
    const bool useName = GetParamIsTRUE(kRowUseName), useSuffix = GetParamIsTRUE(kRowUseSuffix),
               addNumber = GetParamIsTRUE(kRowAddNumber);
    CString name;
    if (useName)
        name = CleanFileName(GetParamLabel(kRowName));
    else if (exportedName)
        name = *exportedName;
    if (useSuffix)
        name += CleanFileName(GetParamLabel(kRowSuffix));
    if (exportedName && !useName && !useSuffix && !addNumber)
        name += FormatId(m_nID);
    if (addNumber)
    {
        const int n = static_cast<int>(GetParamValue(kRowNumber));
        name += FormatNumber(n);
        if (advance)
            SetParamValue(kRowNumber, std::min(n + 1, 4000));
    }
    return name;
}

CString CGraphWriteFile::GetTagText() const
{
    const bool useName = GetParamIsTRUE(kRowUseName), useSuffix = GetParamIsTRUE(kRowUseSuffix),
               addNumber = GetParamIsTRUE(kRowAddNumber);
    CString text;
    if (useName)
        text = CleanFileName(GetParamLabel(kRowName));
    // Unlike ComposeFileName, the tag shows _ID whenever the suffix, the name and the number are
    // all off, whether or not there is an export.
    if (useSuffix)
        text += CleanFileName(GetParamLabel(kRowSuffix));
    else if (!useName && !addNumber)
        text += FormatId(m_nID);
    if (addNumber)
        text += FormatNumber(static_cast<int>(GetParamValue(kRowNumber)));
    return text;
}

int CGraphWriteFile::OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double r0, double r1,
                                double r2, double r3, double scale)
{
    if (!m_Size.Store(refWidth, refHeight, imageWidth, imageHeight, r0, r1, r2, r3, scale))
        return 0;
    // The flag is set only when Store accepts the broadcast, and only when the reference and image
    // sizes match exactly; scaled previews leave it 0, so Process writes nothing.
    m_bFullSize = refWidth == imageWidth && refHeight == imageHeight ? 1 : 0;
    return 1;
}

int CGraphWriteFile::Process(CQuickBitmap* input)
{
    if (!CheckInput(*this, input))
        return 0;
    // Preview runs and objects outside a flow write nothing, but still return 1.
    if (!m_bFullSize || !m_pMaster)
        return 1;
    const CString exportPath = GetFlowExportPath(m_pMaster);
    const int failed = exportPath.IsEmpty() ? WriteToDocuments(*input) : WriteBesideExport(*input, exportPath);
    m_nStatus = failed ? STATUS_ERROR : STATUS_OK;
    return 1;
}

int CGraphWriteFile::WriteBesideExport(const CQuickBitmap& image, const CString& exportPath)
{
    // Example: for C:/out/photo.jpg, slash is 6 and dot is 12, which gives folder C:/out/, name
    // photo and extension jpg. With no dot after the last slash, the name runs to the end of the
    // path.
    const int dot = exportPath.ReverseFind(u'.');
    const int slash = gf::LastPathSeparator(exportPath);
    const CString extension = dot >= 0 ? exportPath.Mid(dot + 1) : CString();
    const CString folder = exportPath.Left(slash + 1);
    const int nameEnd = dot > slash ? dot : exportPath.GetLength();
    const CString exportedName = exportPath.Mid(slash + 1, nameEnd - slash - 1);
    const CString path = folder + ComposeFileName(&exportedName, true) + u"." + extension;

    const int w = image.GetWidth(), h = image.GetHeight();
    CISImageEx file;
    // A nonzero result from Create counts as failure. The file is built from the image as 24-bit
    // RGB.
    if (file.Create(w, h, 24) != 0)
        return 1;
    image.ToRGB24(file.GetBits(), w, h);
    // The flow engine's DPI is written as both the horizontal and vertical resolution; unit 2 is
    // inches.
    const int dpi = m_pMaster->m_nDpi;
    file.m_dSaveResX = dpi;
    file.m_dSaveResY = dpi;
    file.m_nSaveResUnit = 2; // inches
    file.m_nJpegQuality = kJpegQuality;
    // Returns 1 on failure and 0 on success, the same as WriteToDocuments.
    return file.Save(path, IMAGEFILE_AUTO) != 0 ? 1 : 0;
}

int CGraphWriteFile::WriteToDocuments(const CQuickBitmap& image)
{
    CString folder = CUserData::GetDocumentsFolder();
    // Adds a separator when the folder does not already end with one.
    if (folder.IsEmpty() || gf::LastPathSeparator(folder) != folder.GetLength() - 1)
        folder += u"/";
    // Because advance is false, repeated runs without an export leave the number unchanged and
    // write to the same file.
    CString name = ComposeFileName(nullptr, false);
    if (name.IsEmpty())
        name = u"temp";
    const CString path = folder + name + u".png";
    return CISImageEx::WriteBGRAasPNG(path, image.GetBits(), image.GetWidth(), image.GetHeight()) ? 0 : 1;
}

void CGraphWriteFile::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawStandard(dc, sx, sy, selectedId, z);
    // Places the tag a tenth of the scaled box height below the top, converted back to unscaled
    // units by dividing by z.
    const int dy = sy + static_cast<int>(static_cast<float>(flowdraw::Scaled(m_nHeight, z) / 10) / z);
    DrawTag(dc, GetTagText(), sx, dy, kTagFill, RGB(0, 0, 0), z);
}
