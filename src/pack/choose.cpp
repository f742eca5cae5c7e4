#include "pack/choose.h"

#include <cstddef>

static const std::vector<std::string>* includes;
static const std::vector<std::string>* excludes;
static std::string matched;  // a byte for each -i pattern: 1 once it matched

void choose_entries(const std::vector<std::string>& include,
                    const std::vector<std::string>& exclude) {
    includes = &include;
    excludes = &exclude;
    matched.assign(include.size(), '\0');
}

bool choosing() {
    return includes != nullptr && (!includes->empty() || !excludes->empty());
}

static char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

static bool is_separator(char c) { return c == '\\' || c == '/'; }

// The classic one-star backtrack: a star that fails to match from one
// place is tried again one byte further, never more than once for each
// byte of the name, so a pattern of many stars stays linear in practice.
static bool glob(const char* pat, const char* pend, const char* name, const char* nend) {
    const char* star = nullptr;
    const char* resume = name;
    while (name < nend) {
        if (pat < pend && *pat == '*') {
            star = ++pat;
            resume = name;
        } else if (pat < pend &&
                   (*pat == '?' || folded(*pat) == folded(*name) ||
                    (is_separator(*pat) && is_separator(*name)))) {
            pat++;
            name++;
        } else if (star != nullptr) {
            pat = star;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (pat < pend && *pat == '*')
        pat++;
    return pat == pend;
}

static bool matches(const std::string& pattern, const std::string& stored) {
    const char* pat = pattern.data();
    const char* pend = pat + pattern.size();
    const char* name = stored.data();
    const char* nend = name + stored.size();
    // The last part of the name, and whether that has a dot.
    const char* last = name;
    bool dot = false;
    for (const char* c = name; c < nend; c++) {
        if (is_separator(*c)) {
            last = c + 1;
            dot = false;
        } else if (*c == '.') {
            dot = true;
        }
    }
    bool whole = false;
    for (const char* c = pat; c < pend; c++)
        whole = whole || is_separator(*c);
    const char* from = whole ? name : last;
    if (glob(pat, pend, from, nend))
        return true;
    // "NAME.*" takes "NAME" too, where that part has no dot.
    return pend - pat >= 2 && pend[-2] == '.' && pend[-1] == '*' && !dot &&
           glob(pat, pend - 2, from, nend);
}

bool entry_chosen(const std::string& stored) {
    if (!choosing())
        return true;
    bool in = includes->empty();
    for (size_t i = 0; i < includes->size(); i++)
        if (matches((*includes)[i], stored)) {
            in = true;
            matched[i] = 1;
        }
    if (!in)
        return false;
    for (const std::string& x : *excludes)
        if (matches(x, stored))
            return false;
    return true;
}

std::vector<std::string> unmatched_includes() {
    std::vector<std::string> left;
    for (size_t i = 0; includes != nullptr && i < includes->size(); i++)
        if (matched[i] == 0)
            left.push_back((*includes)[i]);
    return left;
}
