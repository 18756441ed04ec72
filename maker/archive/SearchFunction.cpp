#include "maker/archive/SearchFunction.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The trigram tokenizer as the search index was made with it: letters folded to lower case.
struct Trigram {
    fts5_tokenizer methods{};
    Fts5Tokenizer* tokenizer = nullptr;
    // Which characters of the Basic Multilingual Plane beyond ASCII the tokenizer folds to
    // another, learnt from it once when first needed.
    std::vector<bool> folds;

    Trigram() = default;
    Trigram(const Trigram&) = delete;
    Trigram& operator=(const Trigram&) = delete;
    ~Trigram() {
        if (tokenizer)
            methods.xDelete(tokenizer);
    }
};

fts5_api* fts5Of(sqlite3* db) {
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    return api;
}

int utf8Length(char lead) {
    const auto byte = static_cast<unsigned char>(lead);
    return byte < 0xc0 ? 1 : byte < 0xe0 ? 2 : byte < 0xf0 ? 3 : 4;
}

// The tokenizer gives one token of three folded characters for each character but the last two:
// the first character of every token and the rest of the last one spell the folded text.
struct Spelling {
    std::string text;
    std::string last;
};

int spellToken(void* context, int, const char* token, int size, int, int) {
    auto* spelling = static_cast<Spelling*>(context);
    spelling->text.append(token, std::size_t(std::min(size, utf8Length(token[0]))));
    spelling->last.assign(token, std::size_t(size));
    return SQLITE_OK;
}

std::string folded(const Trigram& trigram, std::string_view text, int purpose) {
    Spelling spelling;
    trigram.methods.xTokenize(trigram.tokenizer, &spelling, purpose, text.data(), int(text.size()),
                              spellToken);
    if (!spelling.last.empty())
        spelling.text.append(spelling.last, std::size_t(utf8Length(spelling.last[0])));
    return spelling.text;
}

// The code point starting at `at`, and `at` moved past it. The text is SQLite's UTF-8.
char32_t nextCharacter(std::string_view text, std::size_t& at) {
    const int length = utf8Length(text[at]);
    char32_t code = length == 1 ? char32_t(static_cast<unsigned char>(text[at]))
                                : char32_t(static_cast<unsigned char>(text[at]) & (0x7f >> length));
    for (int i = 1; i < length && at + std::size_t(i) < text.size(); ++i)
        code = (code << 6) | char32_t(static_cast<unsigned char>(text[at + std::size_t(i)]) & 0x3f);
    at += std::size_t(length);
    return code;
}

void appendUtf8(std::string& text, char32_t code) {
    if (code < 0x800) {
        text += char(0xc0 | (code >> 6));
    } else {
        text += char(0xe0 | (code >> 12));
        text += char(0x80 | ((code >> 6) & 0x3f));
    }
    text += char(0x80 | (code & 0x3f));
}

void learnFolds(Trigram& trigram) {
    std::string every;
    for (char32_t code = 0x80; code <= 0xffff; ++code)
        if (code < 0xd800 || code > 0xdfff)
            appendUtf8(every, code);
    const std::string folded = ::folded(trigram, every, FTS5_TOKENIZE_DOCUMENT);
    trigram.folds.assign(0x10000, false);
    for (std::size_t at = 0, foldedAt = 0; at < every.size() && foldedAt < folded.size();) {
        const char32_t code = nextCharacter(every, at);
        trigram.folds[code] = nextCharacter(folded, foldedAt) != code;
    }
}

// Whether the tokenizer would read `text` other than as it is: a character it folds, or one
// beyond the Basic Multilingual Plane, which is not looked into. (ASCII letters are in lower
// case in the index's text already.)
bool foldsAny(Trigram& trigram, std::string_view text) {
    if (trigram.folds.empty())
        learnFolds(trigram);
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const char32_t code = nextCharacter(text, at);
        if (code > 0xffff || trigram.folds[code])
            return true;
    }
    return false;
}

// The index stops reading a text at a NUL character.
std::string_view textOf(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (!text)
        return {};
    return {text, strnlen(text, std::size_t(sqlite3_value_bytes(value)))};
}

// A word as the function compares it, made once per statement.
struct Word {
    std::string lowered; // ASCII letters in lower case, as the index's text holds them
    std::string folded;  // as the tokenizer folds it; empty when the index holds no token of it
};

void searchHas(sqlite3_context* context, int, sqlite3_value** arguments) {
    auto& trigram = *static_cast<Trigram*>(sqlite3_user_data(context));
    const auto* word = static_cast<const Word*>(sqlite3_get_auxdata(context, 1));
    std::unique_ptr<Word> made;
    if (!word) {
        made = std::make_unique<Word>();
        made->lowered = textOf(arguments[1]);
        std::transform(made->lowered.begin(), made->lowered.end(), made->lowered.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        made->folded = folded(trigram, made->lowered, FTS5_TOKENIZE_QUERY);
        word = made.get();
    }
    const std::string_view text = textOf(arguments[0]);
    // The word as it is: the index finds it too. Otherwise a letter folded beyond ASCII (Ä for
    // ä, a full-width Ａ for ａ) may still make it found: in the word, or in a text that has one.
    bool found = !word->folded.empty() && text.find(word->lowered) != std::string_view::npos;
    if (!found && !word->folded.empty())
        found = foldsAny(trigram, text)
                    ? folded(trigram, text, FTS5_TOKENIZE_DOCUMENT).find(word->folded) !=
                          std::string::npos
                    : text.find(word->folded) != std::string_view::npos;
    sqlite3_result_int(context, found ? 1 : 0);
    if (made)
        sqlite3_set_auxdata(context, 1, made.release(),
                            [](void* kept) { delete static_cast<Word*>(kept); });
}

} // namespace

bool addSearchFunction(sqlite3* db) {
    fts5_api* api = fts5Of(db);
    if (!api)
        return false;
    auto trigram = std::make_unique<Trigram>();
    void* userData = nullptr;
    if (api->xFindTokenizer(api, "trigram", &userData, &trigram->methods) != SQLITE_OK ||
        trigram->methods.xCreate(userData, nullptr, 0, &trigram->tokenizer) != SQLITE_OK)
        return false;
    // SQLite deletes the tokenizer with the connection, or at once when the function is refused.
    return sqlite3_create_function_v2(
               db, searchHasFunction, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
               trigram.release(), searchHas, nullptr, nullptr,
               [](void* kept) { delete static_cast<Trigram*>(kept); }) == SQLITE_OK;
}
