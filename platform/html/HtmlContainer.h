#pragma once
// What litehtml asks of its host, answered over our device contexts: fonts through
// the drawing layer's face mapping, text, fills and lines drawn with GDI calls,
// pictures read by the imaging library (JPEG and PNG), list markers, clipping,
// local style sheets, the cursor over links and the link that was clicked.

#include "platform/base/Types.h"
#include "platform/gdi/Win32Gdi.h"

#include <litehtml.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gf::html
{
class HtmlContainer : public litehtml::document_container
{
public:
    HtmlContainer();
    ~HtmlContainer();
    HtmlContainer(const HtmlContainer&) = delete;
    HtmlContainer& operator=(const HtmlContainer&) = delete;

    // The folder relative names of the page are read from (UTF-8, no trailing '/';
    // empty: relative names name nothing).
    void SetBaseFolder(const std::string& folder) { m_baseFolder = folder; }
    const std::string& BaseFolder() const { return m_baseFolder; }
    void SetClientSize(int width, int height)
    {
        m_clientWidth = width;
        m_clientHeight = height;
    }
    // The device context that drawing calls without one of their own (clipping) use.
    void BeginDraw(HDC dc) { m_drawDC = dc; }
    void EndDraw();
    // The href of the last link clicked, once.
    std::optional<std::string> TakeClickedLink();
    // The cursor the page asks for at the mouse ("pointer" over links).
    const std::string& Cursor() const { return m_cursor; }
    void ResetCursor() { m_cursor.clear(); }
    // The pictures read so far are forgotten (a new page).
    void ClearImages() { m_images.clear(); }

    // A local file for a page's name of an image or style sheet: relative names
    // against `base` (or the page's folder); empty for web addresses and for names
    // that cannot be a local file.
    std::string LocalPath(const std::string& name, const std::string& base) const;

    // litehtml::document_container
    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                   litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr hFont) override;
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position& pos) override;
    int pt_to_px(int pt) const override;
    int get_default_font_size() const override;
    const litehtml::tchar_t* get_default_font_name() const override;
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redraw_on_ready) override;
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& draw_pos,
                      bool root) override;
    void set_caption(const litehtml::tchar_t* caption) override;
    void set_base_url(const litehtml::tchar_t* base_url) override;
    void link(const std::shared_ptr<litehtml::document>& doc, const litehtml::element::ptr& el) override;
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
    void set_cursor(const litehtml::tchar_t* cursor) override;
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override;
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius, bool valid_x,
                  bool valid_y) override;
    void del_clip() override;
    void get_client_rect(litehtml::position& client) const override;
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tag_name,
                                                      const litehtml::string_map& attributes,
                                                      const std::shared_ptr<litehtml::document>& doc) override;
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

private:
    struct Font
    {
        HFONT font = nullptr;
        TEXTMETRIC tm{};
    };
    // A picture as R, G, B, A rows (straight alpha); empty when it could not be read.
    struct Picture
    {
        int width = 0;
        int height = 0;
        bool alpha = false;
        std::vector<BYTE> rgba;
    };
    const Picture* FindPicture(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl);
    // Draws the picture scaled into (x, y, w, h), blended over what is there.
    static void DrawPicture(HDC dc, const Picture& pic, int x, int y, int w, int h);

    HDC m_measureDC = nullptr;
    HDC m_drawDC = nullptr;
    int m_clipDepth = 0;
    std::string m_baseFolder;
    std::string m_cursor;
    std::optional<std::string> m_clicked;
    std::map<std::string, Picture> m_images; // by local path; empty path: no picture
    int m_clientWidth = 0;
    int m_clientHeight = 0;
};
} // namespace gf::html
