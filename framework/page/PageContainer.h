// The layout engine's drawing and resource back end: GDI fonts, text and rectangles,
// images from the program's resources, style sheets imported from them. Layout happens
// at a fixed 96 dots per inch whatever the display's setting, as the pages were drawn.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/Handle.h"
#include "framework/page/PageImage.h"
#include "litehtml.h"

// What the container reports to the window it draws for.
class IPageContainerHost {
public:
    virtual void OnPageAnchorClick(const std::string& url) = 0;

protected:
    ~IPageContainerHost() = default;
};

class CPageContainer : public litehtml::document_container {
public:
    static constexpr int kDpi = 96;
    static constexpr int kDefaultFontSize = 16;

    CPageContainer(HMODULE module, IPageContainerHost* host);
    ~CPageContainer();
    CPageContainer(const CPageContainer&) = delete;
    CPageContainer& operator=(const CPageContainer&) = delete;

    void SetClientSize(int width, int height);
    // Starts a new round of style sheets: each file can be imported once per round, so
    // sheets importing each other end instead of recursing without end.
    void ResetStyleImports() { m_importedSheets.clear(); }
    // The cursor the layout engine asked for last ("pointer", "auto", ...).
    const std::string& Cursor() const { return m_cursor; }
    // The decoded image for a page reference, loading it on first use; null when the
    // reference is refused, missing or undecodable.
    const CPageImage* GetImage(const std::string& reference);
    // How many images were decoded so far (each once).
    size_t DecodedImageCount() const;

    // litehtml::document_container
    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                   litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr font) override;
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr font,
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
    class ClipScope;
    // A font of the page and the fonts that stand in for it where it has no glyphs.
    struct Font {
        LOGFONTW logfont{};
        UniqueFont primary;
        int ascent = 0;
        std::vector<std::pair<UniqueFont, int>> fallbacks;  // (font, ascent), lazily, kFallbackFaces order
        bool fallbacksMade = false;
    };
    // The font to draw text in: the page's, or the first stand-in that has every glyph
    // of it. Its ascent comes back in ascent.
    HFONT FontFor(Font& font, const std::wstring& text, int& ascent);
    bool HasAllGlyphs(HFONT font, const std::wstring& text);
    std::wstring ResolveFace(const std::string& faceList);
    bool FaceInstalled(const std::wstring& face);
    void FillSolid(HDC dc, const RECT& rc, litehtml::web_color color) const;
    void DrawImageTiles(HDC dc, const CPageImage& image, const litehtml::background_paint& bg) const;

    HMODULE m_module;
    IPageContainerHost* m_host;
    UniqueCreatedDc m_measureDc;
    std::string m_defaultFace;
    std::map<std::string, std::unique_ptr<Font>> m_fonts;  // key: face, size, weight, style, decoration
    std::map<std::wstring, bool> m_installedFaces;
    std::map<std::wstring, std::unique_ptr<CPageImage>> m_images;  // null: tried and failed
    std::set<std::wstring> m_importedSheets;
    std::vector<RECT> m_clips;
    std::string m_cursor = "auto";
    int m_width = 0;
    int m_height = 0;
};
