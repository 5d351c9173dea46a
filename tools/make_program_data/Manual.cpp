// The manual, tonequilt.pdf: a short guide to the window and to building a flow,
// then every kind the Objects pane lists, in its two lists and in the pane's
// order, each with its picture and its description.

#include "tools/make_program_data/Generated.h"
#include "tools/make_program_data/Pictures.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <cstring>

namespace datagen
{
namespace
{
constexpr double kPageW = 595, kPageH = 842; // A4 in points
constexpr double kMargin = 56;
constexpr const char* kFace = "Liberation Sans";

// cairo's write callback for the PDF stream. closure is the output string given to the Writer,
// each chunk is appended to it, and the callback never reports an error.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The description's text without its HTML: line breaks become spaces, other tags go.
std::string PlainText(const std::string& html)
{
    // In the first pass, a '<' starts a tag and leaves a space in its place, and everything up to
    // the next '>' is dropped. So "a<br>b" becomes "a b".
    std::string out;
    bool inTag = false;
    for (char c : html)
    {
        if (c == '<')
        {
            inTag = true;
            out += ' ';
        }
        else if (c == '>')
            inTag = false;
        else if (!inTag)
            out += c;
    }
    // The second pass collapses runs of spaces to one and drops leading spaces. Only ' ' counts,
    // not tabs or newlines.
    std::string squeezed;
    for (char c : out)
        if (!(c == ' ' && (squeezed.empty() || squeezed.back() == ' ')))
            squeezed += c;
    while (!squeezed.empty() && squeezed.back() == ' ')
        squeezed.pop_back();
    return squeezed;
}

// A display name as the program shows it: "&&" is one ampersand.
std::string ShownName(std::string name)
{
    // The search resumes one past the kept '&', so "&&&&" becomes "&&" rather than "&". Erasing at
    // 0 leaves "&&&", then the pair at 1 is found and one more '&' is removed.
    for (size_t at = name.find("&&"); at != std::string::npos; at = name.find("&&", at + 1))
        name.erase(at, 1);
    return name;
}

// Lays the manual out as one PDF stream, with m_y as the top of the next free space on the page.
// Content-adding methods check the space left through Need and start a new page themselves.
class Writer
{
public:
    explicit Writer(std::string* out) : m_out(out)
    {
        m_surface = cairo_pdf_surface_create_for_stream(Append, out, kPageW, kPageH);
        // Fixed dates, so that the same program makes the same file.
        cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_CREATE_DATE, "2026-01-01T00:00:00");
        cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_TITLE, "GlowFurnace Manual");
        m_cr = cairo_create(m_surface);
        m_y = kMargin;
    }
    // Finishing the surface writes the PDF's remaining data through Append, so the output string
    // is complete only once the Writer is destroyed. The context goes first because it refers to
    // the surface.
    ~Writer()
    {
        cairo_destroy(m_cr);
        cairo_surface_finish(m_surface);
        cairo_surface_destroy(m_surface);
    }

    void NewPage()
    {
        cairo_show_page(m_cr);
        m_y = kMargin;
    }
    void Need(double height)
    {
        // With a margin of 56, the usable bottom is 786. At m_y = 780, a 14.2-point line does not
        // fit and starts a new page.
        if (m_y + height > kPageH - kMargin)
            NewPage();
    }
    void Font(double size, bool bold, double grey = 0.12)
    {
        cairo_select_font_face(m_cr, kFace, CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(m_cr, size);
        // Blue is 0.1 above red and green, giving a slight cool tint. m_size is kept for
        // Paragraph's line height and baseline.
        cairo_set_source_rgb(m_cr, grey, grey, grey + 0.1);
        m_size = size;
    }
    // Text wrapped to the width from x, starting on the current line.
    void Paragraph(const std::string& text, double x = kMargin, double width = kPageW - 2 * kMargin,
                   double after = 6)
    {
        // 10.5-point text gives 14.175-point lines. Each line's baseline sits m_size below its
        // top, at m_y + m_size.
        const double lineHeight = m_size * 1.35;
        std::string line;
        size_t at = 0;
        auto flush = [&]() {
            Need(lineHeight);
            cairo_move_to(m_cr, x, m_y + m_size);
            cairo_show_text(m_cr, line.c_str());
            m_y += lineHeight;
            line.clear();
        };
        while (at < text.size())
        {
            // Words split at single spaces and fill each line greedily. A word is added while the
            // line's advance stays within width; otherwise the line is written and the word starts
            // the next one. A word wider than width still gets its own line, because a line is
            // flushed only when it is not empty.
            size_t end = text.find(' ', at);
            if (end == std::string::npos)
                end = text.size();
            const std::string word = text.substr(at, end - at);
            const std::string tried = line.empty() ? word : line + " " + word;
            cairo_text_extents_t e;
            cairo_text_extents(m_cr, tried.c_str(), &e);
            if (e.x_advance > width && !line.empty())
            {
                flush();
                line = word;
            }
            else
                line = tried;
            // At the last word, end equals text.size(), so at moves past the end and the loop
            // stops.
            at = end + 1;
        }
        if (!line.empty())
            flush();
        // This space is added even for empty text, so an empty paragraph still takes its trailing
        // space.
        m_y += after;
    }
    void Heading(const std::string& text, double size)
    {
        // Asking for three heading heights keeps a heading from landing at the foot of a page with
        // no room for the text under it. A 15-point heading needs 45 points.
        Need(size * 3);
        m_y += size * 0.6;
        Font(size, true, 0.16);
        Paragraph(text, kMargin, kPageW - 2 * kMargin, size * 0.3);
    }
    void Rule()
    {
        cairo_set_source_rgb(m_cr, 0.7, 0.72, 0.76);
        cairo_set_line_width(m_cr, 0.5);
        cairo_move_to(m_cr, kMargin, m_y);
        cairo_line_to(m_cr, kPageW - kMargin, m_y);
        cairo_stroke(m_cr);
        m_y += 6;
    }
    // One kind: its picture on the left, name and description beside it.
    void KindEntry(const Kind& kind)
    {
        constexpr double kPicW = 60, kPicH = 37.5;
        // 45.5 points keep the whole picture on one page. The name and description can still break
        // onto the next page inside Paragraph.
        Need(kPicH + 8);
        const double top = m_y;
        cairo_surface_t* picture = DrawKindPicture(kind.keyword);
        cairo_save(m_cr);
        cairo_translate(m_cr, kMargin, top);
        // Scales the thumbnail from its own size, kThumbWidth by kThumbHeight, to 60 by 37.5
        // points. save and restore keep the scale from reaching the text drawn after it.
        cairo_scale(m_cr, kPicW / kThumbWidth, kPicH / kThumbHeight);
        cairo_set_source_surface(m_cr, picture, 0, 0);
        cairo_paint(m_cr);
        cairo_restore(m_cr);
        // The surface from DrawKindPicture is released here, after painting.
        cairo_surface_destroy(picture);
        // The text column starts at 56 + 60 + 12 = 128 and runs 411 points, up to the right
        // margin.
        const double textX = kMargin + kPicW + 12, textW = kPageW - kMargin - textX;
        Font(10.5, true, 0.1);
        Paragraph(ShownName(kind.name), textX, textW, 1);
        Font(9, false, 0.25);
        const std::string text = PlainText(kind.description);
        // A description made only of tags and spaces strips to empty and is shown as "(no
        // description)".
        Paragraph(text.empty() ? "(no description)" : text, textX, textW, 0);
        // The entry ends below whichever is lower, the text or the picture, plus 8 points of
        // spacing.
        m_y = std::max(m_y, top + kPicH) + 8;
    }

private:
    std::string* m_out;
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
    double m_y = 0;
    double m_size = 10;
};

void Guide(Writer& w)
{
    // The title, a subtitle and a rule come first, then sections with 15-point headings and
    // 10.5-point body text.
    w.Font(26, true, 0.12);
    w.Paragraph("GlowFurnace", kMargin, kPageW - 2 * kMargin, 2);
    w.Font(13, false, 0.35);
    w.Paragraph("Manual: the window, flows, and every object", kMargin, kPageW - 2 * kMargin, 10);
    w.Rule();

    w.Heading("What GlowFurnace does", 15);
    w.Font(10.5, false);
    w.Paragraph("GlowFurnace edits pictures with flows. A flow starts at the Main Image object, which holds the "
                "picture you opened, and ends at the Output object, whose result you see in the preview and export "
                "at full size. Between the two you place objects, each doing one thing to the image that reaches "
                "it, and wire the output of one to the input of the next. Change any setting and everything after "
                "it follows.");

    w.Heading("The window", 15);
    w.Font(10.5, false);
    w.Paragraph("The preview at the top shows the monitored object on the left and the final output on the right. "
                "Below it is the workspace, where the flow is built. The Objects pane lists the kinds of objects "
                "you can add: \"Image Processing\" holds the filters and adjustments, \"Building Blocks\" the "
                "generators, blends, controls and helpers, and \"User Library\" the components you saved. The "
                "Adjustment pane edits the settings of the selected object; the Quick Help pane explains it. The "
                "Browser pane at the bottom gives quick access to the pictures of a folder.");

    w.Heading("Building a flow", 15);
    w.Font(10.5, false);
    const char* steps[] = {
        "1. Open a picture with \"Open Main Image\" from the File menu, or drop one on the preview.",
        "2. Drag an object from the Objects pane onto the workspace (or double-click it).",
        "3. Drag from the output on the right of the Main Image to the input on the left of the new object, "
        "then from the object's output to the input of the Output object.",
        "4. Select the object and move its sliders in the Adjustment pane; the preview follows.",
        "5. Choose \"Export Output Image...\" from the File menu to write the result at full size, or save the "
        "project to keep the flow and its settings.",
    };
    // Each step is indented 10 points from the margin, with 3 points after it.
    for (const char* step : steps)
        w.Paragraph(step, kMargin + 10, kPageW - 2 * kMargin - 10, 3);

    w.Heading("Settings and your own data", 15);
    w.Font(10.5, false);
    w.Paragraph("Window layout and preferences are kept in ~/.config/Brightmoor/GlowFurnace. Library components, "
                "virtual effects, textures and scripts of your own live in the GlowFurnace folder of your "
                "Documents folder. Remove the settings folder to start with the default layout again.");

    w.Heading("Examples and help", 15);
    w.Font(10.5, false);
    w.Paragraph("The welcome page opens two example projects, and the quick tutorial walks through a first flow "
                "in a few pages. Click any object, in the Objects pane or on the workspace, and the Quick Help "
                "pane shows what it does and what its flow still lacks.");
}

void Catalogue(Writer& w, const std::vector<Kind>& kinds)
{
    // The pane's order: by name, comparing code units exactly.
    std::vector<Kind> sorted = kinds;
    // std::string comparison is bytewise, so capitals sort before lowercase letters, and names are
    // compared with their "&&" still in place. stable_sort keeps kinds with equal names in input
    // order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Kind& a, const Kind& b) { return a.name < b.name; });
    const char* titles[2] = {"Image Processing", "Building Blocks"};
    // Category 0 goes to "Image Processing" and every other category to "Building Blocks". Each
    // list walks the whole sorted vector and starts on a new page, which also ends the guide's
    // last page.
    for (int list = 0; list < 2; ++list)
    {
        w.NewPage();
        w.Heading(titles[list], 18);
        w.Font(10.5, false, 0.3);
        w.Paragraph(list == 0 ? "Objects that change the picture: tone, colour, detail, blur, geometry and effects."
                              : "Objects that make, combine, route and control images: generators, blends, masks, "
                                "colour models, controls, monitors and helpers.");
        w.Rule();
        for (const Kind& kind : sorted)
            if ((kind.category == 0) == (list == 0))
                w.KindEntry(kind);
    }
}
} // namespace

std::string Manual(const std::vector<Kind>& kinds)
{
    std::string out;
    {
        // The Writer sits in its own block so that its destructor finishes the PDF into out before
        // out is returned.
        Writer w(&out);
        Guide(w);
        Catalogue(w, kinds);
    }
    return out;
}

int PdfPageCount(const std::string& pdf)
{
    // The page tree: "/Type /Pages" ... "/Count n".
    const size_t pages = pdf.find("/Type /Pages");
    if (pages == std::string::npos)
        return 0;
    // Takes the first "/Count" after the first "/Type /Pages", and returns 0 if either is missing.
    const size_t count = pdf.find("/Count", pages);
    if (count == std::string::npos)
        return 0;
    // atoi skips the spaces after the 6 characters of "/Count" and reads the digits that follow;
    // if there are no digits, the result is 0.
    return std::atoi(pdf.c_str() + count + 6);
}
} // namespace datagen
