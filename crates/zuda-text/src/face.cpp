/*
 * Opens font faces from bytes in memory and answers questions about their glyphs. FreeType reads
 * the names, style, boxes and pixels, while HarfBuzz, set up over the same bytes, gives the
 * advances. Listing a face and opening it both go through open_freetype_face and read_info;
 * listing then closes the face and keeps only the bytes and what was read. The calls that load a
 * glyph overwrite the FreeType face's one glyph slot and may change its selected size, so they
 * hold lock_ until the result is copied out.
 */
#include "face.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include FT_BBOX_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <utf8proc.h>

namespace zuda_text {
namespace {

using geometry::DevicePixels;

constexpr FT_UShort kFullNameId = 4;
constexpr FT_UShort kTypographicFamilyId = 16;
constexpr FT_UShort kFamilyId = 1;

// Joins surrogate pairs before encoding: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
// An odd last byte is ignored.
std::string utf16be_to_utf8(const FT_Byte* bytes, FT_UInt length) {
  std::string out;
  // Written as i + 1 < length because length is unsigned: length - 1 would wrap round for an empty
  // name.
  for (FT_UInt i = 0; i + 1 < length; i += 2) {
    char32_t c = static_cast<char32_t>(bytes[i] << 8 | bytes[i + 1]);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < length) {
      const char32_t low = static_cast<char32_t>(bytes[i + 2] << 8 | bytes[i + 3]);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    utf8proc_uint8_t encoded[4];
    const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), encoded);
    out.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(n));
  }
  return out;
}

// A name from the face's name table: the Windows entry in US English when
// there is one, else any Windows Unicode entry, else the Macintosh Roman one.
std::string sfnt_name(FT_Face face, FT_UShort name_id) {
  // A name seen earlier in the table cannot win over a US English one found later, so the other
  // candidates are held back until the loop ends. A face without a name table has a count of 0 and
  // gives an empty string.
  std::string windows_any;
  std::string mac;
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != name_id) continue;
    if (name.platform_id == TT_PLATFORM_MICROSOFT &&
        (name.encoding_id == TT_MS_ID_UNICODE_CS || name.encoding_id == TT_MS_ID_UCS_4)) {
      if (name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES) return utf16be_to_utf8(name.string, name.string_len);
      if (windows_any.empty()) windows_any = utf16be_to_utf8(name.string, name.string_len);
    } else if (name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN && mac.empty()) {
      for (FT_UInt j = 0; j < name.string_len; ++j) {
        // Only the ASCII half of Mac Roman means the same in UTF-8; higher bytes are dropped, so
        // an accented letter disappears from the name.
        if (name.string[j] < 0x80) mac.push_back(static_cast<char>(name.string[j]));
      }
    }
  }
  return !windows_any.empty() ? windows_any : mac;
}

FaceInfo read_info(FT_Face face) {
  FaceInfo info;
  info.family = sfnt_name(face, kTypographicFamilyId);
  // Id 1 often holds a name with the weight in it, so it serves only when the face has no id 16.
  if (info.family.empty()) info.family = sfnt_name(face, kFamilyId);
  if (info.family.empty() && face->family_name != nullptr) info.family = face->family_name;
  if (const char* name = FT_Get_Postscript_Name(face); name != nullptr) info.postscript_name = name;
  info.display_name = sfnt_name(face, kFullNameId);
  if (info.display_name.empty()) {
    info.display_name = info.family;
    if (face->style_name != nullptr) info.display_name += fmt::format(" {}", face->style_name);
  }
  // Must follow the display name. The text system finds loaded fonts by PostScript name, so faces
  // without one would otherwise all share the empty key.
  if (info.postscript_name.empty()) info.postscript_name = info.display_name;

  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks a missing OS/2 table with version 0xFFFF, so a non-null pointer alone does not
  // prove the table is there.
  const bool has_os2 = os2 != nullptr && os2->version != 0xFFFF;
  info.weight = has_os2 && os2->usWeightClass != 0              ? static_cast<float>(os2->usWeightClass)
                : (face->style_flags & FT_STYLE_FLAG_BOLD) != 0 ? 700.0f
                                                                : 400.0f;
  // Bit 9 is oblique and bit 0 italic. Oblique is tested first, so a face that sets both (0x201)
  // counts as oblique.
  if (has_os2 && (os2->fsSelection & (1u << 9)) != 0) {
    info.style = zuda::font::FontStyle::Oblique;
  } else if ((has_os2 && (os2->fsSelection & 1u) != 0) || (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0) {
    info.style = zuda::font::FontStyle::Italic;
  }
  info.has_color = FT_HAS_COLOR(face);
  info.has_m = FT_Get_Char_Index(face, U'm') != 0;
  info.fixed_pitch = FT_IS_FIXED_WIDTH(face);
  info.drawable = FT_IS_SFNT(face) && (FT_IS_SCALABLE(face) || FT_HAS_COLOR(face));
  return info;
}

// FT_Error_String gives null unless FreeType was built with its error strings, hence the numeric
// message.
std::string freetype_error(FT_Error error) {
  const char* text = FT_Error_String(error);
  return text != nullptr ? text : fmt::format("FreeType error {}", error);
}

// FreeType does not copy the bytes: they must stay in place until the caller, who owns the
// returned face, passes it to FT_Done_Face.
xstd::Result<FT_Face> open_freetype_face(FT_Library library, std::span<const std::uint8_t> bytes, long index) {
  FT_Face face = nullptr;
  if (const FT_Error error =
          FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), index, &face);
      error != 0) {
    return xstd::fail("could not open the font face: {}", freetype_error(error));
  }
  return face;
}

}  // namespace

xstd::Result<long> Face::count_faces(FT_Library library, std::span<const std::uint8_t> bytes) {
  FT_Face face = nullptr;
  // Index -1 asks FreeType only to recognise the format and fill in num_faces; the face it returns
  // still has to be closed.
  if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), -1, &face) != 0) {
    return xstd::fail("not a font file");
  }
  const long count = face->num_faces;
  FT_Done_Face(face);
  return count;
}

xstd::Result<std::unique_ptr<Face>> Face::open(FT_Library library, FontBytes bytes, long index) {
  auto face = open_freetype_face(library, bytes.bytes, index);
  if (!face) return std::unexpected(std::move(face.error()));
  // The new Face takes over the FreeType face. Moving `bytes` moves only the owner and the span,
  // not the data, so the pointers FreeType holds stay good.
  return std::unique_ptr<Face>(new Face(library, std::move(bytes), *face));
}

Face::Face(FT_Library library, FontBytes bytes, FT_Face face)
    : library_(library), bytes_(std::move(bytes)), face_(face) {
  // The blob borrows the bytes and has no destroy callback; bytes_ keeps them alive until after
  // the destructor has released both libraries' objects.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes_.bytes.data()),
                                   static_cast<unsigned>(bytes_.bytes.size()), HB_MEMORY_MODE_READONLY, nullptr,
                                   nullptr);
  // The low 16 bits are the face and the high 16 the named instance, counted from 1 with 0 for
  // none, while HarfBuzz counts instances from 0. So 0x00020001 is face 1 with HarfBuzz instance
  // 1.
  const auto index = static_cast<unsigned long>(face->face_index);
  hb_face_t* hb_face = hb_face_create(blob, static_cast<unsigned>(index & 0xFFFF));
  // The HarfBuzz face holds its own reference to the blob, as the font below does to the face, so
  // dropping ours here frees nothing still in use.
  hb_blob_destroy(blob);
  // No scale is set, so HarfBuzz's default, the face's units per em, applies and its positions
  // come out in design units.
  hb_font_ = hb_font_create(hb_face);
  hb_face_destroy(hb_face);
  if (const unsigned instance = static_cast<unsigned>(index >> 16); instance > 0) {
    hb_font_set_var_named_instance(hb_font_, instance - 1);
  }
  // Setters are ignored from here on, so the named instance has to be chosen before this call.
  hb_font_make_immutable(hb_font_);

  info_ = read_info(face);
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const bool has_os2 = os2 != nullptr && os2->version != 0xFFFF;
  // Needs info_ filled in first. A colour face with bitmap strikes is drawn from them even if it
  // is scalable too; a colour face without strikes keeps its outlines.
  outlines_ = FT_IS_SCALABLE(face) && !(info_.has_color && FT_HAS_FIXED_SIZES(face));

  // A face of colour bitmaps only has no scalable metrics in FreeType's
  // record; its tables have them all the same.
  auto& m = metrics_;
  const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  if (face->units_per_EM == 0 && head != nullptr && hhea != nullptr) {
    m.units_per_em = head->Units_Per_EM;
    m.ascent = static_cast<float>(hhea->Ascender);
    m.descent = static_cast<float>(hhea->Descender);
    m.line_gap = static_cast<float>(hhea->Line_Gap);
    m.bounding_box = {{static_cast<float>(head->xMin), static_cast<float>(head->yMin)},
                      {static_cast<float>(head->xMax - head->xMin), static_cast<float>(head->yMax - head->yMin)}};
  } else {
    m.units_per_em = face->units_per_EM;
    m.ascent = static_cast<float>(face->ascender);
    m.descent = static_cast<float>(face->descender);
    // FreeType's height is the distance between baselines, so the gap is what remains beyond
    // ascent and descent, the descender being negative: 1200 - 900 + (-200) = 100.
    m.line_gap = static_cast<float>(face->height - face->ascender + face->descender);
    m.underline_position = static_cast<float>(face->underline_position);
    m.underline_thickness = static_cast<float>(face->underline_thickness);
    m.bounding_box = {{static_cast<float>(face->bbox.xMin), static_cast<float>(face->bbox.yMin)},
                      {static_cast<float>(face->bbox.xMax - face->bbox.xMin),
                       static_cast<float>(face->bbox.yMax - face->bbox.yMin)}};
  }
  // These two fields exist from OS/2 version 2 on. has_os2 is still needed, as the 0xFFFF of a
  // missing table would pass the version test.
  if (has_os2 && os2->version >= 2) {
    m.cap_height = static_cast<float>(os2->sCapHeight);
    m.x_height = static_cast<float>(os2->sxHeight);
  }
}

xstd::Result<std::shared_ptr<FaceSlot>> FaceSlot::list(FT_Library library, FontBytes bytes, long index) {
  auto face = open_freetype_face(library, bytes.bytes, index);
  if (!face) return std::unexpected(std::move(face.error()));
  FaceInfo info = read_info(*face);
  // `info` holds its own copies of the strings, so it outlives the FreeType face closed here.
  FT_Done_Face(*face);
  return std::shared_ptr<FaceSlot>(new FaceSlot(std::move(bytes), index, std::move(info)));
}

// The Face gets a copy of bytes_, sharing the owner. A failed open leaves face_ null, so the next
// call tries again; the returned pointer lasts as long as the slot.
xstd::Result<Face*> FaceSlot::open(FT_Library library) {
  if (face_ == nullptr) {
    auto face = Face::open(library, bytes_, index_);
    if (!face) return std::unexpected(std::move(face.error()));
    face_ = std::move(*face);
  }
  return face_.get();
}

Face::~Face() {
  hb_font_destroy(hb_font_);
  FT_Done_Face(face_);
}

// Looks `c` up in the Unicode character map FreeType selects when it opens a face; nothing here
// selects another.
std::uint32_t Face::glyph_index(char32_t c) {
  std::lock_guard lock(lock_);
  return FT_Get_Char_Index(face_, c);
}

// The caller holds lock_, and the face must have at least one strike, since entry 0 is the
// starting choice. y_ppem is in 1/64 pixel. With strikes of 20, 64 and 128, a request for 50 picks
// 64 and one for 200 picks 128.
float Face::select_strike(float pixels) {
  int best = 0;
  for (int i = 0; i < face_->num_fixed_sizes; ++i) {
    const float size = static_cast<float>(face_->available_sizes[i].y_ppem) / 64.0f;
    const float best_size = static_cast<float>(face_->available_sizes[best].y_ppem) / 64.0f;
    // The smallest strike at least as large, else the largest.
    if ((size >= pixels && (best_size < pixels || size < best_size)) || (best_size < pixels && size > best_size)) {
      best = i;
    }
  }
  // Sets the size on the face, so the FT_Load_Glyph that follows loads from this strike.
  FT_Select_Size(face_, best);
  return static_cast<float>(face_->available_sizes[best].y_ppem) / 64.0f;
}

xstd::Result<geometry::Bounds<float>> Face::glyph_box(std::uint32_t glyph) {
  std::lock_guard lock(lock_);
  if (glyph >= static_cast<std::uint32_t>(face_->num_glyphs)) return xstd::fail("no glyph {} in the font", glyph);
  if (outlines_) {
    // FT_LOAD_NO_SCALE leaves the points in design units, whatever size an earlier rasterize left
    // on the face.
    if (const FT_Error error = FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
        error != 0) {
      return xstd::fail("could not load glyph {}: {}", glyph, freetype_error(error));
    }
    FT_BBox box;
    // Measures the curves themselves, not their control points. A glyph without contours, such as
    // a space, gives an empty box.
    FT_Outline_Get_BBox(&face_->glyph->outline, &box);
    return geometry::Bounds<float>{{static_cast<float>(box.xMin), static_cast<float>(box.yMin)},
                                   {static_cast<float>(box.xMax - box.xMin), static_cast<float>(box.yMax - box.yMin)}};
  }
  // A colour bitmap: its strike metrics, back in design units.
  const float strike = select_strike(static_cast<float>(metrics_.units_per_em));
  if (const FT_Error error = FT_Load_Glyph(face_, glyph, FT_LOAD_COLOR); error != 0) {
    return xstd::fail("could not load glyph {}: {}", glyph, freetype_error(error));
  }
  const FT_Glyph_Metrics& metrics = face_->glyph->metrics;
  // Glyph metrics are in 1/64 pixel of the strike. With 2048 units per em and a strike of 128 this
  // is 0.25, so a width of 136 pixels (8704) becomes 2176 units.
  const float units = static_cast<float>(metrics_.units_per_em) / strike / 64.0f;
  // horiBearingY is the top edge above the baseline; taking off the height gives the bottom edge,
  // the box's origin with y up.
  return geometry::Bounds<float>{
      {static_cast<float>(metrics.horiBearingX) * units,
       static_cast<float>(metrics.horiBearingY - metrics.height) * units},
      {static_cast<float>(metrics.width) * units, static_cast<float>(metrics.height) * units}};
}

xstd::Result<geometry::Size<float>> Face::advance(std::uint32_t glyph) {
  std::lock_guard lock(lock_);
  if (glyph >= static_cast<std::uint32_t>(face_->num_glyphs)) return xstd::fail("no glyph {} in the font", glyph);
  // HarfBuzz reads the advance from the metrics tables, for outlines and
  // colour bitmaps alike, in design units.
  return geometry::Size<float>{static_cast<float>(hb_font_get_glyph_h_advance(hb_font_, glyph)), 0.0f};
}

// Draws into a box given in device pixels with y down, relative to the glyph's origin. The bitmap
// has four bytes a pixel when is_emoji is set and one otherwise, and may be a pixel larger than
// the box each way, so callers must use the size returned with it.
xstd::Result<zuda::platform::AtlasBitmap> Face::rasterize(const zuda::gplyph::RenderGlyphParams& params,
                                                          geometry::Bounds<DevicePixels> bounds) {
  const std::int32_t box_width = bounds.size.width.value;
  const std::int32_t box_height = bounds.size.height.value;
  if (box_width <= 0 || box_height <= 0) return xstd::fail("glyph bounds are empty");
  // A glyph shifted by a fraction of a pixel may reach one pixel further.
  const std::int32_t width = box_width + (params.subpixel_variant.x != 0 ? 1 : 0);
  const std::int32_t height = box_height + (params.subpixel_variant.y != 0 ? 1 : 0);
  const std::uint32_t glyph = params.glyph_id.value;
  const float pixels = params.font_size.value * params.scale_factor;
  const geometry::Size<DevicePixels> size{DevicePixels(width), DevicePixels(height)};

  std::lock_guard lock(lock_);
  if (glyph >= static_cast<std::uint32_t>(face_->num_glyphs)) return xstd::fail("no glyph {} in the font", glyph);

  // The subpixel variant does not move a strike's bitmap; the extra column or row it adds stays
  // transparent.
  if (params.is_emoji && !outlines_) {
    select_strike(pixels);
    if (const FT_Error error = FT_Load_Glyph(face_, glyph, FT_LOAD_COLOR); error != 0) {
      return xstd::fail("could not load glyph {}: {}", glyph, freetype_error(error));
    }
    const FT_Bitmap& source = face_->glyph->bitmap;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // A glyph with no colour pixels gives a fully transparent bitmap, not an error.
    if (source.pixel_mode != FT_PIXEL_MODE_BGRA || source.width == 0 || source.rows == 0) {
      return zuda::platform::AtlasBitmap{size, std::move(out)};
    }
    // The strike's bitmap scaled to the glyph's box, each pixel the average
    // of the premultiplied pixels it covers, then made straight.
    const double scale_x = static_cast<double>(source.width) / box_width;
    const double scale_y = static_cast<double>(source.rows) / box_height;
    for (std::int32_t y = 0; y < box_height; ++y) {
      const auto y0 = static_cast<unsigned>(y * scale_y);
      const auto y1 = std::clamp(static_cast<unsigned>(std::ceil((y + 1) * scale_y)), y0 + 1, source.rows);
      for (std::int32_t x = 0; x < box_width; ++x) {
        const auto x0 = static_cast<unsigned>(x * scale_x);
        // At a scale of 6.8, pixel 0 covers columns 0 to 6 and pixel 1 columns 6 to 13, sharing
        // the one on the border. When enlarging, the lower limit x0 + 1 keeps at least one source
        // pixel, so `count` is never 0; the upper one stays inside the bitmap.
        const auto x1 = std::clamp(static_cast<unsigned>(std::ceil((x + 1) * scale_x)), x0 + 1, source.width);
        unsigned sum[4] = {0, 0, 0, 0};
        for (unsigned sy = y0; sy < y1; ++sy) {
          const FT_Byte* row = source.buffer + static_cast<std::ptrdiff_t>(sy) * source.pitch;
          for (unsigned sx = x0; sx < x1; ++sx) {
            for (int c = 0; c < 4; ++c) sum[c] += row[sx * 4 + static_cast<unsigned>(c)];
          }
        }
        const unsigned count = (y1 - y0) * (x1 - x0);
        // Rows are `width` apart, not box_width, which is one less for a glyph shifted sideways.
        std::uint8_t* pixel = &out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(x)) * 4];
        // Adding half of `count` rounds the average to the nearest value.
        const unsigned alpha = (sum[3] + count / 2) / count;
        pixel[3] = static_cast<std::uint8_t>(alpha);
        for (int c = 0; c < 3; ++c) {
          const unsigned premultiplied = (sum[c] + count / 2) / count;
          // Colour 64 at alpha 128 becomes 64 * 255 / 128 = 127. Alpha 0 would divide by zero, and
          // the cap stops a colour greater than its alpha from wrapping in the byte.
          pixel[c] = alpha == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, premultiplied * 255 / alpha));
        }
      }
    }
    return zuda::platform::AtlasBitmap{size, std::move(out)};
  }

  if (!outlines_) return xstd::fail("glyph {} has no outline", glyph);
  const std::size_t bytes_per_pixel = params.is_emoji ? 4 : 1;
  // At 72 dpi a point is a pixel, so the size is just pixels in 1/64 units: 13 at a scale factor
  // of 1.5 is 19.5 pixels, or 1248.
  if (const FT_Error error = FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(std::lround(pixels * 64.0f)), 72, 72);
      error != 0) {
    return xstd::fail("could not size the font: {}", freetype_error(error));
  }
  // Unhinted, as in glyph_box, so the outline fits bounds worked out from that box.
  if (const FT_Error error = FT_Load_Glyph(face_, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP); error != 0) {
    return xstd::fail("could not load glyph {}: {}", glyph, freetype_error(error));
  }
  // The box's bottom left corner to the bitmap's origin, then the
  // quarter-pixel variant (y up, in 26.6 units).
  FT_Outline& outline = face_->glyph->outline;
  // With origin (-1, -10) and height 12 the box ends 2 pixels below the baseline, so the outline
  // moves right by 64 and up by 128. A variant step is 16, a quarter of 64.
  FT_Outline_Translate(&outline, -bounds.origin.x.value * 64 + params.subpixel_variant.x * 16,
                       (bounds.origin.y.value + box_height) * 64 + params.subpixel_variant.y * 16);
  // Starts at zero because FreeType draws into the bitmap it is given without clearing it.
  std::vector<std::uint8_t> coverage(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  FT_Bitmap target;
  FT_Bitmap_Init(&target);
  target.rows = static_cast<unsigned>(height);
  target.width = static_cast<unsigned>(width);
  // A positive pitch puts the top row first, which turns the y-up outline into a y-down bitmap.
  target.pitch = width;
  // `target` only borrows this buffer, so it needs no FT_Bitmap_Done.
  target.buffer = coverage.data();
  target.num_grays = 256;
  target.pixel_mode = FT_PIXEL_MODE_GRAY;
  if (const FT_Error error = FT_Outline_Get_Bitmap(library_, &outline, &target); error != 0) {
    return xstd::fail("could not rasterise glyph {}: {}", glyph, freetype_error(error));
  }
  if (bytes_per_pixel == 1) return zuda::platform::AtlasBitmap{size, std::move(coverage)};
  // An outline glyph asked for as an emoji: black, with the coverage as alpha.
  std::vector<std::uint8_t> bgra(coverage.size() * 4);
  for (std::size_t i = 0; i < coverage.size(); ++i) bgra[i * 4 + 3] = coverage[i];
  return zuda::platform::AtlasBitmap{size, std::move(bgra)};
}

}  // namespace zuda_text
