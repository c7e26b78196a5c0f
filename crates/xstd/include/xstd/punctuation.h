#pragma once

// Punctuation as Unicode's general categories define it, for the text code
// that splits words or runs of delimiters.

namespace xstd {

// A punctuation mark (Pc, Pd, Ps, Pe, Pi, Pf, Po) or a symbol (Sm, Sc, Sk,
// So): what Markdown's emphasis rules count as punctuation, and what the fuzzy
// matcher takes for a break between words.
bool is_punctuation_or_symbol(char32_t c);

}  // namespace xstd
