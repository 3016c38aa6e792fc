#include "search/chargrams.h"

#include "search/sqlitedb.h"

#include <QString>
#include <sqlite3.h>

#include <algorithm>

namespace search {

namespace {

// The length in bytes of the UTF-8 sequence that starts with lead; a stray
// byte counts as one character.
int sequenceLength(unsigned char lead)
{
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return lead < 0xF8 ? 4 : 1;
}

using TokenSink = int (*)(void*, int, const char*, int, int, int);

int tokenize(Fts5Tokenizer*, void* context, int flags, const char* text, int size, TokenSink token)
{
    if (size <= 0)
        return SQLITE_OK;
    if (flags & FTS5_TOKENIZE_QUERY)
        return token(context, 0, text, size, 0, size);  // a query word: one token
    // Each character, then the pair it starts when neither is a blank.
    int at = 0;
    while (at < size) {
        const int first = std::min(sequenceLength(static_cast<unsigned char>(text[at])), size - at);
        const int next = at + first;
        if (text[at] != ' ') {
            if (const int rc = token(context, 0, text + at, first, at, next); rc != SQLITE_OK)
                return rc;
            if (next < size && text[next] != ' ') {
                const int second =
                    std::min(sequenceLength(static_cast<unsigned char>(text[next])), size - next);
                if (const int rc = token(context, 0, text + at, first + second, at, next + second);
                    rc != SQLITE_OK)
                    return rc;
            }
        }
        at = next;
    }
    return SQLITE_OK;
}

// The tokenizer keeps no state: one shared instance stands for every table.
Fts5Tokenizer* sharedInstance()
{
    static char instance;
    return reinterpret_cast<Fts5Tokenizer*>(&instance);
}

int create(void*, const char**, int, Fts5Tokenizer** out)
{
    *out = sharedInstance();
    return SQLITE_OK;
}

void destroy(Fts5Tokenizer*) {}

fts5_api* fts5Of(sqlite3* db)
{
    fts5_api* api = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(stmt, 1, &api, "fts5_api_ptr", nullptr);
        sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
    return api;
}

} // namespace

void registerCharGramTokenizer(sqlite3* db)
{
    fts5_api* api = fts5Of(db);
    if (!api)
        throw sql::Error(SQLITE_ERROR, QStringLiteral("this SQLite has no full-text search"));
    fts5_tokenizer tokenizer{create, destroy, tokenize};
    const int rc = api->xCreateTokenizer(api, kCharGramTokenizer, nullptr, &tokenizer, nullptr);
    if (rc != SQLITE_OK)
        throw sql::Error(rc, QStringLiteral("the character index cannot be registered"));
}

} // namespace search
