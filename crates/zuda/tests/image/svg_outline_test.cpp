// Icons (SvgRenderer::render) that keep to the part of SVG icon sets use are
// drawn without the SVG library; SVG images (render_pixmap) always use it. So
// each document here is drawn both ways and the masks compared: close for the
// supported part, identical for everything else (which must reach the library).

#include <gtest/gtest.h>

#include <cstdlib>

#include "image_fixtures.h"
#include "zuda/svg/svg_renderer.h"

namespace zuda::svg {
namespace {

using geometry::DevicePixels;
using image::testing::bytes_of;

struct MaskPair {
  SvgMask icon;
  std::vector<std::uint8_t> library_alpha;
};

MaskPair render_both(std::string_view document, int size) {
  const image::testing::Bytes bytes = bytes_of(document);
  const SvgRenderer renderer(std::make_shared<image::testing::MapAssetManager>(
      std::map<std::string, image::testing::Bytes, std::less<>>{{"icon.svg", bytes}}));
  const geometry::Size<DevicePixels> raster{DevicePixels(size), DevicePixels(size)};
  auto icon = renderer.render({xstd::SharedString("icon.svg"), raster});
  auto library = renderer.render_pixmap(bytes, SvgTargetSize::size(raster));
  EXPECT_TRUE(icon && icon->has_value() && library) << document;
  if (!icon || !icon->has_value() || !library) return {};
  MaskPair pair{std::move(**icon), {}};
  for (std::size_t i = 3; i < library->premultiplied_bgra.size(); i += 4) {
    pair.library_alpha.push_back(library->premultiplied_bgra[i]);
  }
  return pair;
}

// An icon row per line, library | ours, for a failure message.
std::string side_by_side(const MaskPair& pair) {
  const auto width = std::size_t(pair.icon.size.width.value);
  std::string text;
  for (std::size_t y = 0; y * width < pair.icon.alpha.size(); ++y) {
    for (const auto* alpha : {&pair.library_alpha, &pair.icon.alpha}) {
      for (std::size_t x = 0; x < width; ++x) text += fmt::format("{:4}", (*alpha)[y * width + x]);
      text += " |";
    }
    text += '\n';
  }
  return text;
}

constexpr std::string_view kTablerRoot =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">)svg";

std::string tabler(std::string_view body) { return fmt::format("{}{}</svg>", kTablerRoot, body); }
std::string filled(std::string_view body) {
  return fmt::format(R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">{}</svg>)svg",
                     body);
}

// The library follows curves and round joins within a tenth of a pixel, from
// the inside, so its curved strokes come out a little thinner than these
// (which keep within a thirty-second): edge pixels differ by up to a couple
// dozen levels at icon sizes. A pixel either one leaves empty or full the
// other leaves within a dozen levels of the same.
TEST(SvgOutline, DrawsTheSupportedPartCloseToTheLibrary) {
  const std::vector<std::pair<std::string_view, std::string>> documents = {
      {"stroked tabler icon: settings", tabler(R"svg(<path stroke="none" d="M0 0h24v24H0z" fill="none"/><path d="M10.325 4.317c.426 -1.756 2.924 -1.756 3.35 0a1.724 1.724 0 0 0 2.573 1.066c1.543 -.94 3.31 .826 2.37 2.37a1.724 1.724 0 0 0 1.065 2.572c1.756 .426 1.756 2.924 0 3.35a1.724 1.724 0 0 0 -1.066 2.573c.94 1.543 -.826 3.31 -2.37 2.37a1.724 1.724 0 0 0 -2.572 1.065c-.426 1.756 -2.924 1.756 -3.35 0a1.724 1.724 0 0 0 -2.573 -1.066c-1.543 .94 -3.31 -.826 -2.37 -2.37a1.724 1.724 0 0 0 -1.065 -2.572c-1.756 -.426 -1.756 -2.924 0 -3.35a1.724 1.724 0 0 0 1.066 -2.573c-.94 -1.543 .826 -3.31 2.37 -2.37c1 .608 2.296 .07 2.572 -1.065z" /><path d="M9 12a3 3 0 1 0 6 0a3 3 0 0 0 -6 0" />)svg")},
      {"stroked tabler icon: square-rounded-plus with smooth curves", tabler(R"svg(<path d="M12 3c7.2 0 9 1.8 9 9s-1.8 9 -9 9s-9 -1.8 -9 -9s1.8 -9 9 -9z" /><path d="M15 12h-6" /><path d="M12 9v6" />)svg")},
      {"overlapping subpaths and dots", tabler(R"svg(<path d="M17 21v-6m2 0v-1.5m0 9v-1.5m-2 -3h3m-1 0h.5a1.5 1.5 0 0 1 0 3h-3.5m3 -3h.5a1.5 1.5 0 0 0 0 -3h-3.5" /><path d="M3 12h1m8 -9v1m8 8h1m-9 8v1m-6.4 -15.4l.7 .7m12.1 -.7l-.7 .7m0 11.4l.7 .7m-12.1 -.7l-.7 .7" /><path d="M7 7h.01" />)svg")},
      {"caps and joins", tabler(R"svg(<path stroke-linecap="butt" stroke-linejoin="miter" d="M3 20l4 -14l4 14" /><path stroke-linecap="square" stroke-linejoin="bevel" d="M13 20l4 -14l4 14" /><path stroke-width="1" stroke-linejoin="miter" stroke-miterlimit="1.5" d="M3 3l18 1l-18 1" />)svg")},
      {"arcs, large and small, both sweeps, rotated", tabler(R"svg(<path d="M4 12a8 4 30 1 0 16 0" /><path d="M6 6a3 5 -20 0 1 6 6" /><path d="M14 4a4 4 0 1 1 4 4" />)svg")},
      {"quadratics, smooth quadratics and relative lines", tabler(R"svg(<path d="M3 12q4.5 -9 9 0t9 0" /><path d="m3 18 4.5 2l4.5 -2h3v2H21V18z" />)svg")},
      {"basic shapes", tabler(R"svg(<rect x="3" y="3" width="8" height="6" rx="2" /><rect x="13" y="3" width="8" height="6" ry="1" fill="currentColor" /><circle cx="7" cy="16" r="4" /><ellipse cx="17" cy="16" rx="4" ry="2.5" /><line x1="3" y1="22" x2="21" y2="21" /><polyline points="3,11 8,12 13,11" /><polygon points="15 10 21 10 18 13" fill="#000" />)svg")},
      {"even-odd and nonzero fills", filled(R"svg(<path fill-rule="evenodd" d="M2 2h20v20H2zM6 6h12v12H6z M8 8h8v8H8z" /><path d="M4 4h4v4H4zM5 5h2v2H5z" transform="translate(14 14)" />)svg")},
      {"transforms and a reflected stroke", tabler(R"svg(<g transform="translate(12 12) rotate(30) scale(1.5)"><rect x="-4" y="-3" width="8" height="6" rx="1" /></g><path transform="matrix(-1 0 0 1 24 0)" d="M3 21l6 -6" /><rect transform="skewX(20)" x="2" y="2" width="4" height="4" fill="currentColor" stroke="none" /><rect transform="matrix(0 1 1 0 5 13)" width="2" height="6" rx="1" fill="#000" stroke="none" />)svg")},
      {"opacity of groups, shapes, fills and strokes", filled(R"svg(<g opacity="0.5"><rect x="2" y="2" width="12" height="12" /><rect x="8" y="8" width="12" height="12" /></g><circle cx="17" cy="6" r="4" fill-opacity="0.3" /><path d="M3 21h18" stroke="#fff" stroke-width="2" stroke-opacity="0.6" opacity="0.8" />)svg")},
      {"radix-like filled icon with a view box at another size",
       R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="15" height="15" viewBox="0 0 15 15" fill="none"><path fill="currentColor" fill-rule="evenodd" clip-rule="evenodd" d="M7.5.877a6.623 6.623 0 1 1 0 13.246A6.623 6.623 0 0 1 7.5.877m0 .95a5.674 5.674 0 1 0 0 11.343a5.674 5.674 0 0 0-.002-11.345"/><title>Circle</title></svg>)svg"},
  };
  for (const auto& [name, document] : documents) {
    for (const int size : {16, 24, 32}) {
      const MaskPair pair = render_both(document, size);
      ASSERT_EQ(pair.icon.alpha.size(), pair.library_alpha.size()) << name;
      int largest = 0;
      int total = 0;
      bool whole_pixels_agree = true;
      for (std::size_t i = 0; i < pair.icon.alpha.size(); ++i) {
        const int ours = pair.icon.alpha[i];
        const int library = pair.library_alpha[i];
        const int difference = std::abs(ours - library);
        largest = std::max(largest, difference);
        total += difference;
        if ((library == 0 || library == 255 || ours == 0 || ours == 255) && difference > 12) whole_pixels_agree = false;
      }
      const double mean = double(total) / double(pair.icon.alpha.size());
      EXPECT_TRUE(whole_pixels_agree && largest <= 24 && mean < 4)
          << name << " at " << size << ": largest difference " << largest << ", mean " << mean << "\n"
          << side_by_side(pair);
    }
  }
}

// A stroke covers everything within half its width of the path, also where
// the inside of a curve turns over: a dot drawn as a circle of radius 0.5
// stroked 2 wide is a solid disc of radius 1.5. (The library leaves its
// middle pixels at 210.)
TEST(SvgOutline, AStrokeCoversTheInsideOfATightCurve) {
  const MaskPair pair = render_both(tabler(R"svg(<circle cx="12" cy="12" r=".5" />)svg"), 24);
  ASSERT_EQ(pair.icon.alpha.size(), 24u * 24u);
  for (const std::size_t y : {11u, 12u}) {
    for (const std::size_t x : {11u, 12u}) EXPECT_EQ(pair.icon.alpha[y * 24 + x], 255) << x << "," << y;
  }
  EXPECT_EQ(pair.icon.alpha[12 * 24 + 14], 0);
}

// Anything else reaches the library: the icon is the library's own mask,
// byte for byte. Each document would come out differently if the feature
// were skipped. (Text and entities are left out: the library's font set-up
// and its XML parser keep allocations that the leak checker reports.)
TEST(SvgOutline, HandsEverythingElseToTheLibrary) {
  const std::vector<std::pair<std::string_view, std::string>> documents = {
      {"gradient", filled(R"svg(<defs><linearGradient id="g"><stop offset="0" stop-color="#000"/><stop offset="1" stop-color="#000" stop-opacity="0"/></linearGradient></defs><rect width="24" height="24" fill="url(#g)"/>)svg")},
      {"clip path", filled(R"svg(<clipPath id="c"><rect width="12" height="24"/></clipPath><rect width="24" height="24" clip-path="url(#c)"/>)svg")},
      {"use", filled(R"svg(<defs><rect id="r" width="8" height="8"/></defs><use href="#r" x="8" y="8"/>)svg")},
      {"style attribute", filled(R"svg(<rect width="24" height="24" style="fill:none;stroke:#000"/>)svg")},
      {"style sheet", filled(R"svg(<style>rect { fill-opacity: 0.25 }</style><rect width="24" height="24"/>)svg")},
      {"dashes", tabler(R"svg(<path stroke-dasharray="2 2" d="M2 12h20"/>)svg")},
      {"a skewed stroke", tabler(R"svg(<path transform="skewX(30)" d="M2 6v12"/>)svg")},
      {"em units", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="1em" height="1em" viewBox="0 0 24 24"><circle cx="12" cy="12" r="10"/></svg>)svg"},
      {"percentages", filled(R"svg(<rect width="50%" height="100%"/>)svg")},
      {"aspect ratio", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 12 24" preserveAspectRatio="none"><rect width="12" height="12"/></svg>)svg"},
      {"an element outside the SVG namespace", R"svg(<s:svg xmlns:s="http://www.w3.org/2000/svg" width="24" height="24"><s:rect width="12" height="24"/><rect width="24" height="24"/></s:svg>)svg"},
      {"no SVG namespace", R"svg(<svg width="24" height="24"><rect width="12" height="24"/></svg>)svg"},
      {"coordinates a transform takes out of range", filled(R"svg(<path transform="scale(1e300)" d="M0 0h1v1H0z"/><rect width="4" height="4"/>)svg")},
      {"a path syntax error", tabler(R"svg(<path d="M2 12h10 L"/><path d="M2 2h20"/>)svg")},
  };
  for (const auto& [name, document] : documents) {
    const MaskPair pair = render_both(document, 24);
    EXPECT_EQ(pair.icon.alpha, pair.library_alpha) << name << "\n" << side_by_side(pair);
  }
}

}  // namespace
}  // namespace zuda::svg
