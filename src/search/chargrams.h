#pragma once
// The character-level index beside the trigram index: an FTS5 tokenizer that
// turns a text into every single character and every pair of neighbouring
// characters (code points; the blank and pairs holding it left out), so that
// words of one or two characters, too short for trigrams, are found through
// an index. A query word is one token as it stands.
struct sqlite3;

namespace search {

// The tokenizer's name in the FTS5 table's definition.
inline constexpr const char* kCharGramTokenizer = "tessaline_chargrams";

// Registers the tokenizer on a connection; needed before any statement that
// reads or writes a table using it. Throws sql::Error.
void registerCharGramTokenizer(sqlite3* db);

} // namespace search
