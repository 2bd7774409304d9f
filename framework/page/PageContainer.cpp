#include "framework/page/PageContainer.h"

#include <algorithm>
#include <cwctype>

#include "framework/Strings.h"
#include "framework/page/PageResources.h"

namespace {

// The face for text no style names, and the stand-in for faces the system lacks. It is
// on every Windows version and in every Wine prefix.
const char kFallbackFace[] = "Tahoma";

// Faces tried, in order, for text the page's font has no glyphs for (Greek, Hebrew and
// the East Asian scripts in Tahoma, for one): the system's own linking does not reach
// measuring, so the stand-in is chosen here, the same for measuring and drawing.
const wchar_t* const kFallbackFaces[] = {L"Segoe UI",  L"Arial",    L"Microsoft Sans Serif", L"Arial Unicode MS",
                                         L"MS UI Gothic", L"MS Gothic", L"SimSun", L"Gulim",
                                         L"PMingLiU",  L"Nirmala UI", L"Leelawadee UI", L"DejaVu Sans"};

// Text every page font draws itself: Latin, with its extensions, and punctuation.
bool NeedsNoFallback(const std::wstring& text) {
    for (wchar_t ch : text) {
        if (ch >= 0x0250 && !(ch >= 0x2000 && ch <= 0x206F)) return false;
    }
    return true;
}

int AscentOf(HDC dc, HFONT font) {
    SelectObjectScope select(dc, font);
    TEXTMETRICW tm{};
    ::GetTextMetricsW(dc, &tm);
    return tm.tmAscent;
}

COLORREF ToColorRef(litehtml::web_color c) { return RGB(c.red, c.green, c.blue); }

std::string TrimFace(std::string face) {
    const char* strip = " \t\r\n\"'";
    const size_t b = face.find_first_not_of(strip);
    if (b == std::string::npos) return std::string();
    const size_t e = face.find_last_not_of(strip);
    return face.substr(b, e - b + 1);
}

int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

}  // namespace

// Applies the clip boxes the layout engine set to one drawing call.
class CPageContainer::ClipScope {
public:
    ClipScope(HDC dc, const std::vector<RECT>& clips) : m_dc(dc), m_saved(::SaveDC(dc)) {
        for (const RECT& rc : clips) ::IntersectClipRect(dc, rc.left, rc.top, rc.right, rc.bottom);
    }
    ~ClipScope() {
        if (m_saved != 0) ::RestoreDC(m_dc, m_saved);
    }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    HDC m_dc;
    int m_saved;
};

CPageContainer::CPageContainer(HMODULE module, IPageContainerHost* host)
    : m_module(module), m_host(host), m_measureDc(::CreateCompatibleDC(nullptr)), m_defaultFace(kFallbackFace) {}

CPageContainer::~CPageContainer() = default;

void CPageContainer::SetClientSize(int width, int height) {
    m_width = width;
    m_height = height;
}

bool CPageContainer::FaceInstalled(const std::wstring& face) {
    const std::wstring key = ToUpper(face);
    auto it = m_installedFaces.find(key);
    if (it != m_installedFaces.end()) return it->second;
    bool found = false;
    if (!face.empty() && face.size() < LF_FACESIZE && m_measureDc) {
        LOGFONTW lf{};
        lf.lfCharSet = DEFAULT_CHARSET;
        face.copy(lf.lfFaceName, face.size());
        ::EnumFontFamiliesExW(m_measureDc.Get(), &lf, &FaceFound, reinterpret_cast<LPARAM>(&found), 0);
    }
    m_installedFaces[key] = found;
    return found;
}

std::wstring CPageContainer::ResolveFace(const std::string& faceList) {
    size_t pos = 0;
    while (pos <= faceList.size()) {
        size_t comma = faceList.find(',', pos);
        if (comma == std::string::npos) comma = faceList.size();
        const std::wstring face = Utf8ToWide(TrimFace(faceList.substr(pos, comma - pos)));
        pos = comma + 1;
        if (face.empty()) continue;
        if (EqualsNoCase(face, L"sans-serif")) return Utf8ToWide(m_defaultFace);
        if (EqualsNoCase(face, L"serif")) {
            if (FaceInstalled(L"Times New Roman")) return L"Times New Roman";
            return Utf8ToWide(m_defaultFace);
        }
        if (EqualsNoCase(face, L"monospace")) {
            if (FaceInstalled(L"Courier New")) return L"Courier New";
            return L"Courier";
        }
        if (FaceInstalled(face)) return face;
    }
    return Utf8ToWide(m_defaultFace);
}

litehtml::uint_ptr CPageContainer::create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                               litehtml::font_style italic, unsigned int decoration,
                                               litehtml::font_metrics* fm) {
    const std::wstring face = ResolveFace(faceName != nullptr ? faceName : "");
    std::string key = WideToUtf8(face) + ":" + std::to_string(size) + ":" + std::to_string(weight) + ":" +
                      std::to_string(static_cast<int>(italic)) + ":" + std::to_string(decoration);
    auto it = m_fonts.find(key);
    if (it == m_fonts.end()) {
        auto entry = std::make_unique<Font>();
        LOGFONTW& lf = entry->logfont;
        lf.lfHeight = -std::max(1, size);
        lf.lfWeight = weight;
        lf.lfItalic = italic == litehtml::fontStyleItalic ? TRUE : FALSE;
        lf.lfUnderline = (decoration & litehtml::font_decoration_underline) != 0 ? TRUE : FALSE;
        lf.lfStrikeOut = (decoration & litehtml::font_decoration_linethrough) != 0 ? TRUE : FALSE;
        // Any script: the system's font linking finds glyphs for all the languages.
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfOutPrecision = OUT_TT_PRECIS;
        lf.lfQuality = DEFAULT_QUALITY;
        face.copy(lf.lfFaceName, std::min<size_t>(face.size(), LF_FACESIZE - 1));
        entry->primary.Reset(::CreateFontIndirectW(&lf));
        if (m_measureDc) entry->ascent = AscentOf(m_measureDc.Get(), entry->primary.Get());
        it = m_fonts.emplace(key, std::move(entry)).first;
    }
    HFONT font = it->second->primary.Get();
    if (fm != nullptr && m_measureDc) {
        SelectObjectScope select(m_measureDc.Get(), font);
        TEXTMETRICW tm{};
        ::GetTextMetricsW(m_measureDc.Get(), &tm);
        fm->ascent = tm.tmAscent;
        fm->descent = tm.tmDescent;
        fm->height = tm.tmHeight;
        fm->x_height = tm.tmAscent / 2;
        GLYPHMETRICS gm{};
        const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
        if (::GetGlyphOutlineW(m_measureDc.Get(), L'x', GGO_METRICS, &gm, 0, nullptr, &identity) != GDI_ERROR &&
            gm.gmBlackBoxY > 0) {
            fm->x_height = static_cast<int>(gm.gmBlackBoxY);
        }
        fm->draw_spaces = (decoration != 0);
    }
    return reinterpret_cast<litehtml::uint_ptr>(it->second.get());
}

bool CPageContainer::HasAllGlyphs(HFONT font, const std::wstring& text) {
    SelectObjectScope select(m_measureDc.Get(), font);
    std::vector<WORD> glyphs(text.size());
    if (::GetGlyphIndicesW(m_measureDc.Get(), text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                           GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) {
        return true;  // nothing better to be known: keep the font
    }
    for (size_t i = 0; i < glyphs.size(); ++i) {
        if (glyphs[i] == 0xFFFF && !std::iswspace(text[i])) return false;
    }
    return true;
}

HFONT CPageContainer::FontFor(Font& font, const std::wstring& text, int& ascent) {
    ascent = font.ascent;
    if (NeedsNoFallback(text) || !m_measureDc || HasAllGlyphs(font.primary.Get(), text)) return font.primary.Get();
    if (!font.fallbacksMade) {
        font.fallbacksMade = true;
        for (const wchar_t* face : kFallbackFaces) {
            LOGFONTW lf = font.logfont;
            lf.lfFaceName[0] = L'\0';
            wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
            UniqueFont stand(::CreateFontIndirectW(&lf));
            if (!stand) continue;
            const int standAscent = AscentOf(m_measureDc.Get(), stand.Get());
            font.fallbacks.emplace_back(std::move(stand), standAscent);
        }
    }
    for (const auto& stand : font.fallbacks) {
        if (HasAllGlyphs(stand.first.Get(), text)) {
            ascent = stand.second;
            return stand.first.Get();
        }
    }
    return font.primary.Get();
}

void CPageContainer::delete_font(litehtml::uint_ptr) {
    // Fonts are shared by every layout of the page and freed with the container.
}

int CPageContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) {
    if (text == nullptr || font == 0 || !m_measureDc) return 0;
    const std::wstring wide = Utf8ToWide(text);
    int ascent = 0;
    SelectObjectScope select(m_measureDc.Get(), FontFor(*reinterpret_cast<Font*>(font), wide, ascent));
    SIZE sz{};
    ::GetTextExtentPoint32W(m_measureDc.Get(), wide.c_str(), static_cast<int>(wide.size()), &sz);
    return sz.cx;
}

void CPageContainer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr font,
                               litehtml::web_color color, const litehtml::position& pos) {
    if (text == nullptr || font == 0 || color.alpha == 0) return;
    HDC dc = reinterpret_cast<HDC>(hdc);
    ClipScope clip(dc, m_clips);
    const std::wstring wide = Utf8ToWide(text);
    Font& pageFont = *reinterpret_cast<Font*>(font);
    int ascent = 0;
    SelectObjectScope select(dc, FontFor(pageFont, wide, ascent));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ToColorRef(color));
    ::SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    // A stand-in font sits on the page font's base line.
    const int y = pos.y + pageFont.ascent - ascent;
    const int count = static_cast<int>(wide.size());
    if (NeedsNoFallback(wide) && count > 0) {
        // Glyphs go exactly where the layout measured them: some renderers advance by
        // less than the widths they report, which opens gaps between words.
        std::vector<int> partial(wide.size());
        SIZE size{};
        if (::GetTextExtentExPointW(dc, wide.c_str(), count, 0, nullptr, partial.data(), &size)) {
            std::vector<int> dx(wide.size());
            for (int i = 0; i < count; ++i) dx[i] = partial[i] - (i > 0 ? partial[i - 1] : 0);
            ::ExtTextOutW(dc, pos.x, y, 0, nullptr, wide.c_str(), static_cast<UINT>(count), dx.data());
            return;
        }
    }
    ::TextOutW(dc, pos.x, y, wide.c_str(), count);
}

int CPageContainer::pt_to_px(int pt) const { return ::MulDiv(pt, kDpi, 72); }

int CPageContainer::get_default_font_size() const { return kDefaultFontSize; }

const litehtml::tchar_t* CPageContainer::get_default_font_name() const { return m_defaultFace.c_str(); }

void CPageContainer::FillSolid(HDC dc, const RECT& rc, litehtml::web_color color) const {
    UniqueBrush brush(::CreateSolidBrush(ToColorRef(color)));
    ::FillRect(dc, &rc, brush.Get());
}

void CPageContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
    HDC dc = reinterpret_cast<HDC>(hdc);
    ClipScope clip(dc, m_clips);
    if (!marker.image.empty()) {
        const CPageImage* image = GetImage(marker.image);
        if (image != nullptr) image->Draw(dc, marker.pos.x, marker.pos.y, image->Width(), image->Height());
        return;
    }
    const RECT rc{marker.pos.x, marker.pos.y, marker.pos.x + marker.pos.width, marker.pos.y + marker.pos.height};
    switch (marker.marker_type) {
        case litehtml::list_style_type_square:
            FillSolid(dc, rc, marker.color);
            break;
        case litehtml::list_style_type_circle:
        case litehtml::list_style_type_disc: {
            UniquePen pen(::CreatePen(PS_SOLID, 1, ToColorRef(marker.color)));
            UniqueBrush brush(::CreateSolidBrush(ToColorRef(marker.color)));
            SelectObjectScope selectPen(dc, pen.Get());
            SelectObjectScope selectBrush(
                dc, marker.marker_type == litehtml::list_style_type_disc ? brush.Get() : ::GetStockObject(NULL_BRUSH));
            ::Ellipse(dc, rc.left, rc.top, rc.right, rc.bottom);
            break;
        }
        default:
            break;  // numbered lists are not used by the pages
    }
}

const CPageImage* CPageContainer::GetImage(const std::string& reference) {
    const std::wstring name = PageFileResourceName(reference);
    if (name.empty()) return nullptr;
    auto it = m_images.find(name);
    if (it == m_images.end()) {
        std::string bytes;
        std::unique_ptr<CPageImage> image;
        if (LoadPageFile(m_module, reference, bytes)) image = CPageImage::Decode(bytes);
        it = m_images.emplace(name, std::move(image)).first;
    }
    return it->second.get();
}

size_t CPageContainer::DecodedImageCount() const {
    return static_cast<size_t>(
        std::count_if(m_images.begin(), m_images.end(), [](const auto& entry) { return entry.second != nullptr; }));
}

void CPageContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t*, bool) {
    // Decoded at once: resources are at hand, and the page counts as loaded only
    // when its images are.
    if (src != nullptr) GetImage(src);
}

void CPageContainer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t*, litehtml::size& sz) {
    const CPageImage* image = src != nullptr ? GetImage(src) : nullptr;
    sz.width = image != nullptr ? image->Width() : 0;
    sz.height = image != nullptr ? image->Height() : 0;
}

void CPageContainer::DrawImageTiles(HDC dc, const CPageImage& image, const litehtml::background_paint& bg) const {
    int cx = bg.image_size.width > 0 ? bg.image_size.width : image.Width();
    int cy = bg.image_size.height > 0 ? bg.image_size.height : image.Height();
    if (cx <= 0 || cy <= 0) return;
    const litehtml::position& box = bg.clip_box;
    int startX = bg.position_x;
    int startY = bg.position_y;
    int endX = startX + cx;
    int endY = startY + cy;
    const bool repeatX = bg.repeat == litehtml::background_repeat_repeat ||
                         bg.repeat == litehtml::background_repeat_repeat_x;
    const bool repeatY = bg.repeat == litehtml::background_repeat_repeat ||
                         bg.repeat == litehtml::background_repeat_repeat_y;
    if (repeatX) {
        while (startX > box.x) startX -= cx;
        endX = box.x + box.width;
    }
    if (repeatY) {
        while (startY > box.y) startY -= cy;
        endY = box.y + box.height;
    }
    for (int y = startY; y < endY; y += cy) {
        for (int x = startX; x < endX; x += cx) image.Draw(dc, x, y, cx, cy);
    }
}

void CPageContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
    HDC dc = reinterpret_cast<HDC>(hdc);
    ClipScope clip(dc, m_clips);
    const RECT box{bg.clip_box.x, bg.clip_box.y, bg.clip_box.x + bg.clip_box.width,
                   bg.clip_box.y + bg.clip_box.height};
    ::IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
    if (bg.color.alpha != 0) FillSolid(dc, box, bg.color);
    if (!bg.image.empty()) {
        const CPageImage* image = GetImage(bg.image);
        if (image != nullptr) DrawImageTiles(dc, *image, bg);
    }
}

void CPageContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                                  const litehtml::position& pos, bool) {
    HDC dc = reinterpret_cast<HDC>(hdc);
    ClipScope clip(dc, m_clips);
    auto visible = [](const litehtml::border& b) {
        return b.width > 0 && b.style != litehtml::border_style_none && b.style != litehtml::border_style_hidden;
    };
    const int l = pos.x, t = pos.y, r = pos.x + pos.width, b = pos.y + pos.height;
    if (visible(borders.top)) FillSolid(dc, RECT{l, t, r, t + borders.top.width}, borders.top.color);
    if (visible(borders.bottom)) FillSolid(dc, RECT{l, b - borders.bottom.width, r, b}, borders.bottom.color);
    if (visible(borders.left)) FillSolid(dc, RECT{l, t, l + borders.left.width, b}, borders.left.color);
    if (visible(borders.right)) FillSolid(dc, RECT{r - borders.right.width, t, r, b}, borders.right.color);
}

void CPageContainer::set_caption(const litehtml::tchar_t*) {}

void CPageContainer::set_base_url(const litehtml::tchar_t*) {}

void CPageContainer::link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) {}

void CPageContainer::on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&) {
    if (m_host != nullptr && url != nullptr) m_host->OnPageAnchorClick(url);
}

void CPageContainer::set_cursor(const litehtml::tchar_t* cursor) { m_cursor = cursor != nullptr ? cursor : "auto"; }

void CPageContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
    std::wstring wide = Utf8ToWide(text);
    switch (tt) {
        case litehtml::text_transform_uppercase:
            MakeUpper(wide);
            break;
        case litehtml::text_transform_lowercase:
            MakeLower(wide);
            break;
        case litehtml::text_transform_capitalize: {
            bool start = true;
            for (wchar_t& ch : wide) {
                if (start && ::IsCharAlphaW(ch)) {
                    std::wstring one(1, ch);
                    MakeUpper(one);
                    ch = one[0];
                }
                start = ::IsCharAlphaNumericW(ch) == FALSE;
            }
            break;
        }
        default:
            return;
    }
    text = WideToUtf8(wide);
}

void CPageContainer::import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring&) {
    // The layout engine hands the plain string form of @import over with its quotes.
    std::string reference = url;
    if (reference.size() >= 2 && (reference.front() == '"' || reference.front() == '\'') &&
        reference.back() == reference.front()) {
        reference = reference.substr(1, reference.size() - 2);
    }
    const std::wstring name = PageFileResourceName(reference);
    if (name.empty() || !m_importedSheets.insert(name).second) return;
    std::string bytes;
    if (LoadPageFile(m_module, reference, bytes)) text = PageTextToUtf8(bytes);
}

void CPageContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool valid_x,
                              bool valid_y) {
    RECT rc{pos.x, pos.y, pos.x + pos.width, pos.y + pos.height};
    if (!valid_x) {
        rc.left = -0x3fffffff;
        rc.right = 0x3fffffff;
    }
    if (!valid_y) {
        rc.top = -0x3fffffff;
        rc.bottom = 0x3fffffff;
    }
    m_clips.push_back(rc);
}

void CPageContainer::del_clip() {
    if (!m_clips.empty()) m_clips.pop_back();
}

void CPageContainer::get_client_rect(litehtml::position& client) const {
    client = litehtml::position(0, 0, m_width, m_height);
}

std::shared_ptr<litehtml::element> CPageContainer::create_element(const litehtml::tchar_t*,
                                                                  const litehtml::string_map&,
                                                                  const std::shared_ptr<litehtml::document>&) {
    return nullptr;
}

void CPageContainer::get_media_features(litehtml::media_features& media) const {
    media.type = litehtml::media_type_screen;
    media.width = m_width;
    media.height = m_height;
    media.device_width = ::GetSystemMetrics(SM_CXSCREEN);
    media.device_height = ::GetSystemMetrics(SM_CYSCREEN);
    media.color = 8;
    media.color_index = 0;
    media.monochrome = 0;
    media.resolution = kDpi;
}

void CPageContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
    language = "en";
    culture.clear();
}
