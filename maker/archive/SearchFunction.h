#pragma once

struct sqlite3;

// The SQL function search_has(text, word): whether the search index's MATCH of the phrase `word`
// would find this row's `text`, letters folded by the index's own trigram tokenizer. Testing the
// requests one by one with it shows exactly the rows the index lists, without listing them all.
// For words of three characters or more, as the index holds no shorter token.
inline constexpr char searchHasFunction[] = "search_has";

// Adds search_has() to the connection; false when its SQLite has no full-text search.
bool addSearchFunction(sqlite3* db);
