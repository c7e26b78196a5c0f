#pragma once

// Forward declarations of the syntax crate's types, for headers that only
// name them. `Color` is a variant and comes with syntax/style.h.

namespace syntax {

struct Style;               // what a theme says for one style key: colours, underline, modifiers
class Palette;              // a theme's named colours, and the reader of its colours and styles
struct SyntaxTheme;         // a theme: its display name and its styles by key
struct ThemeSource;         // one theme file: its stem and its text
class SyntaxAssetManager;   // the files built in with the highlighter (the code font)

}  // namespace syntax
